/*
 * Checks how two files are judged to be the same and how a folder walk notices one it has already
 * met. Either a shared known id or a shared path is enough, so places without usable ids still
 * work by path. Each walk test keeps its own SeenFiles, which firstSight fills as it goes, so the
 * order of the calls matters.
 */
#include "base/file_identity.h"

#include <gtest/gtest.h>

namespace {

// Zero in both halves stands for an unknown id: two of these don't match by id, although their
// first field agrees.
const FileId noId{7, 0, 0};
const FileId idA{7, 0, 42};
const FileId idB{7, 0, 43};
const FileId idAOnOtherVolume{8, 0, 42};
const FileId wideId{7, 1, 42}; // differs from idA only in the upper half, as on ReFS

TEST(FileIdentity, SameFileByIdOrElseByPath) {
    struct Row {
        const char* name;
        FileIdentity a, b;
        bool same;
    };
    const Row rows[] = {
        {"one id, two names (a link)", {idA, u"C:\\A"}, {idA, u"C:\\B"}, true},
        {"two ids", {idA, u"C:\\A"}, {idB, u"C:\\B"}, false},
        {"one id on two volumes", {idA, u"C:\\A"}, {idAOnOtherVolume, u"D:\\A"}, false},
        {"ids that differ in the upper half", {idA, u"C:\\A"}, {wideId, u"C:\\B"}, false},
        {"no ids, two paths", {noId, u"X:\\A"}, {noId, u"X:\\B"}, false},
        {"no ids, one path", {noId, u"X:\\A"}, {noId, u"X:\\A"}, true},
        {"one id unknown, one path", {noId, u"X:\\A"}, {idA, u"X:\\A"}, true},
        {"one id unknown, two paths", {noId, u"X:\\A"}, {idA, u"X:\\B"}, false},
        // An id that changes from one look to the next still leaves the path.
        {"two ids, one path", {idA, u"X:\\A"}, {idB, u"X:\\A"}, true},
        {"no paths", {noId, u""}, {noId, u""}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(sameFile(row.a, row.b), row.same) << row.name;
        // The answer must not depend on which file comes first.
        EXPECT_EQ(sameFile(row.b, row.a), row.same) << row.name;
    }
}

TEST(FileIdentity, AWalkWithoutIdsTellsFoldersApartByPath) {
    SeenFiles seen;
    EXPECT_TRUE(firstSight(seen, {noId, u"X:\\TOP"}));
    EXPECT_TRUE(firstSight(seen, {noId, u"X:\\TOP\\SUB"}));
    // Only the whole path counts; a known parent doesn't make its subfolder known.
    EXPECT_TRUE(firstSight(seen, {noId, u"X:\\TOP\\SUB\\DEEPER"}));
    EXPECT_FALSE(firstSight(seen, {noId, u"X:\\TOP\\SUB"}));
}

TEST(FileIdentity, AWalkMeetsAFolderAgainByIdUnderAnotherName) {
    SeenFiles seen;
    EXPECT_TRUE(firstSight(seen, {idA, u"C:\\TOP"}));
    EXPECT_TRUE(firstSight(seen, {idB, u"C:\\TOP\\SUB"}));
    // The path is new, but idA was recorded with the top folder, so a walk can use this to avoid
    // going round in a loop.
    EXPECT_FALSE(firstSight(seen, {idA, u"C:\\TOP\\SUB\\MOUNT"}));
}

} // namespace
