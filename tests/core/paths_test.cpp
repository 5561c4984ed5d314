/*
 * Checks the path functions as pure text work: strings go in and strings are compared, and no file
 * has to exist. A path given by the user is first resolved against a folder, and the result may
 * then take the extended prefix when it is too long for the normal form. Other tests take that
 * prefix off again and cut a stream name from its file. A path that would name another file after
 * the change has to come back as it was.
 */
#include "base/paths.h"

#include <gtest/gtest.h>

#include <utility>

namespace {
// A path of exactly `units` units: `head`, then folders of 'd', then `tail`.
std::u16string pathOf(std::u16string head, size_t units, std::u16string tail = u"\\f.001") {
    // Adds a one-letter folder, two units, while at least two units are free, and a single 'd'
    // when only one is left, which lengthens the last folder. For "C:" and 259 units, 251 are to
    // be filled: 125 folders and one more 'd'. The head and tail together must not be longer than
    // `units`, or the result is too long.
    std::u16string path = head;
    while (path.size() + tail.size() < units)
        path += path.size() + tail.size() + 1 < units ? u"\\d" : u"d";
    return path + tail;
}
} // namespace

TEST(LongPath, ExtendedFormOnlyWhereItMeansTheSameFile) {
    // MAX_PATH is 260 with the terminating null, so 259 units is the longest path that fits the
    // normal form.
    const std::u16string drive259 = pathOf(u"C:", 259), drive260 = pathOf(u"C:", 260);
    const std::u16string unc = pathOf(u"\\\\server\\share", 300);
    struct Row {
        const char* name;
        std::u16string in, out;
    } rows[] = {
        {"short path", u"C:\\in\\movie.avi.001", u"C:\\in\\movie.avi.001"},
        {"259 units stay", drive259, drive259},
        {"260 units take the prefix", drive260, u"\\\\?\\" + drive260},
        {"lower-case drive", pathOf(u"d:", 270), u"\\\\?\\" + pathOf(u"d:", 270)},
        {"folder with its backslash", pathOf(u"C:", 280, u"\\"),
         u"\\\\?\\" + pathOf(u"C:", 280, u"\\")},
        {"search pattern", pathOf(u"C:", 280, u"\\*"), u"\\\\?\\" + pathOf(u"C:", 280, u"\\*")},
        {"series pattern", pathOf(u"C:", 280, u"\\f.???"),
         u"\\\\?\\" + pathOf(u"C:", 280, u"\\f.???")},
        {"network path", unc, u"\\\\?\\UNC\\" + unc.substr(2)},
        {"short network path", u"\\\\server\\share\\f.001", u"\\\\server\\share\\f.001"},
        {"already extended", u"\\\\?\\" + drive260, u"\\\\?\\" + drive260},
        {"already extended network", u"\\\\?\\UNC\\" + unc.substr(2),
         u"\\\\?\\UNC\\" + unc.substr(2)},
        {"device path", pathOf(u"\\\\.\\C:", 270), pathOf(u"\\\\.\\C:", 270)},
        {"native form", pathOf(u"\\??\\C:", 270), pathOf(u"\\??\\C:", 270)},
        {"relative", pathOf(u"in", 270), pathOf(u"in", 270)},
        {"drive-relative", pathOf(u"C:in", 270), pathOf(u"C:in", 270)},
        {"rooted without drive", pathOf(u"\\in", 270), pathOf(u"\\in", 270)},
        {"forward slashes", pathOf(u"C:/in", 270), pathOf(u"C:/in", 270)},
        {"dot component", pathOf(u"C:\\.", 270), pathOf(u"C:\\.", 270)},
        {"dot-dot component", pathOf(u"C:\\a\\..", 270), pathOf(u"C:\\a\\..", 270)},
        {"name ending in a dot", pathOf(u"C:", 270, u"\\f.001."), pathOf(u"C:", 270, u"\\f.001.")},
        {"name ending in a space", pathOf(u"C:\\a ", 270), pathOf(u"C:\\a ", 270)},
        {"doubled backslash", pathOf(u"C:\\a\\", 270), pathOf(u"C:\\a\\", 270)},
        {"server without share", u"\\\\" + std::u16string(300, u's'),
         u"\\\\" + std::u16string(300, u's')},
        {"empty server", pathOf(u"\\\\\\share", 270), pathOf(u"\\\\\\share", 270)},
        {"empty", u"", u""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(extendedLengthPath(r.in), r.out);
    }
    // The boundary rows prove something only if the built paths have exactly these lengths.
    EXPECT_EQ(drive259.size(), 259u);
    EXPECT_EQ(drive260.size(), 260u);
}

// Read in the folder of a first part, as Windows would read them there, without the process's
// current directory.
TEST(Paths, FullPathInAFolder) {
    // A path with the folder's own drive letter and no backslash, like D:joined.avi, is read in
    // the folder; with another letter it starts at that drive's root. For a network folder the
    // root is \\srv\share, which ".." cannot climb above. Trailing dots and spaces go from the
    // last name only, so "..." leaves just the folder.
    struct Row {
        std::u16string_view folder, path, full;
    } rows[] = {
        {u"D:\\in\\", u"joined.avi", u"D:\\in\\joined.avi"},
        {u"D:\\in\\", u"sub\\joined.avi", u"D:\\in\\sub\\joined.avi"},
        {u"D:\\in\\", u"sub/joined.avi", u"D:\\in\\sub\\joined.avi"},
        {u"D:\\in\\", u".\\sub\\\\joined.avi", u"D:\\in\\sub\\joined.avi"},
        {u"D:\\in\\", u"..\\joined.avi", u"D:\\joined.avi"},
        {u"D:\\in\\", u"..\\..\\..\\joined.avi", u"D:\\joined.avi"}, // not above the root
        {u"D:\\in\\", u"\\joined.avi", u"D:\\joined.avi"},
        {u"D:\\in\\", u"/x/../joined.avi", u"D:\\joined.avi"},
        {u"D:\\in\\", u"D:joined.avi", u"D:\\in\\joined.avi"},
        {u"D:\\in\\", u"d:..\\joined.avi", u"D:\\joined.avi"},
        {u"D:\\in\\", u"E:joined.avi", u"E:\\joined.avi"},
        {u"D:\\in\\", u"E:\\out\\..\\joined.avi", u"E:\\joined.avi"},
        {u"D:\\in\\", u"E:\\out\\joined.avi", u"E:\\out\\joined.avi"},
        {u"D:\\in\\", u"joined.avi. .", u"D:\\in\\joined.avi"},
        {u"D:\\in\\", u"E:\\out\\joined.avi  ", u"E:\\out\\joined.avi"},
        {u"D:\\in\\", u"sub. \\", u"D:\\in\\sub. \\"}, // a folder keeps its name
        {u"D:\\in\\", u"sub\\", u"D:\\in\\sub\\"},
        {u"D:\\in\\", u"sub\\..", u"D:\\in"},
        {u"D:\\in\\", u"\\", u"D:\\"},
        {u"D:\\in\\", u"...", u"D:\\in\\"},
        {u"\\\\srv\\share\\in\\", u"joined.avi", u"\\\\srv\\share\\in\\joined.avi"},
        {u"\\\\srv\\share\\in\\", u"\\joined.avi", u"\\\\srv\\share\\joined.avi"},
        {u"\\\\srv\\share\\in\\", u"..\\..\\joined.avi", u"\\\\srv\\share\\joined.avi"},
        {u"\\\\srv\\share\\in\\", u"D:joined.avi", u"D:\\joined.avi"},
        {u"\\\\srv\\share\\in\\", u"//other/s/../joined.avi", u"\\\\other\\s\\joined.avi"},
        {u"\\\\?\\D:\\in\\", u"..\\joined.avi", u"\\\\?\\D:\\joined.avi"},
        {u"\\\\?\\D:\\in\\", u"D:joined.avi", u"\\\\?\\D:\\in\\joined.avi"},
        {u"\\\\?\\UNC\\srv\\share\\in\\", u"\\joined.avi", u"\\\\?\\UNC\\srv\\share\\joined.avi"},
        {u"D:\\in\\", u"\\\\?\\E:\\a\\..\\b.", u"\\\\?\\E:\\a\\..\\b."}, // taken as it stands
        {u"D:\\in\\", u"\\\\.\\NUL", u"\\\\.\\NUL"},
        {u"D:\\in\\", u"", u""},
        {u"", u"joined.avi", u"joined.avi"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.path.begin(), r.path.end()));
        EXPECT_EQ(fullPathIn(r.folder, r.path), r.full);
    }
    // Past MAX_PATH, resolved into the form that the extended form reads alike.
    const std::u16string deep = pathOf(u"D:", 300, u"\\");
    // The "a\.." cancels out and the trailing space is trimmed, which leaves 310 units.
    // Unresolved, either of them would have kept extendedLengthPath from adding the prefix.
    const std::u16string full = fullPathIn(deep, u"a\\..\\joined.avi ");
    EXPECT_EQ(full, deep + u"joined.avi");
    EXPECT_EQ(extendedLengthPath(full), u"\\\\?\\" + full);
}

// The shell is given the normal form of a path that came in with the extended prefix, whatever
// its length, but only where that form names the same file.
TEST(Paths, NormalFormOfAnExtendedPath) {
    const std::u16string drive = pathOf(u"C:", 280, u"\\f.001");
    const std::u16string unc = pathOf(u"\\\\server\\share", 280);
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"\\\\?\\C:\\in\\f.001", u"C:\\in\\f.001"},
        {u"\\\\?\\C:\\", u"C:\\"},
        {u"\\\\?\\" + drive, drive},
        {u"\\\\?\\UNC\\server\\share\\f.001", u"\\\\server\\share\\f.001"},
        {u"\\\\?\\UNC\\" + unc.substr(2), unc},
        {u"C:\\in\\f.001", u"C:\\in\\f.001"},
        {u"\\\\server\\share\\f.001", u"\\\\server\\share\\f.001"},
        // The normal form would trim, resolve or split these: they stay as they are.
        {u"\\\\?\\C:\\in\\f.001.", u"\\\\?\\C:\\in\\f.001."},
        {u"\\\\?\\C:\\in\\..\\f.001", u"\\\\?\\C:\\in\\..\\f.001"},
        {u"\\\\?\\C:\\in\\a/b", u"\\\\?\\C:\\in\\a/b"},
        {u"\\\\?\\UNC\\server", u"\\\\?\\UNC\\server"},
        {u"\\\\?\\Volume{1}\\f.001", u"\\\\?\\Volume{1}\\f.001"},
        {u"\\\\.\\C:\\f.001", u"\\\\.\\C:\\f.001"},
    };
    for (const auto& [in, out] : rows) {
        SCOPED_TRACE(std::string(in.begin(), in.end()));
        EXPECT_EQ(normalLengthPath(in), out);
    }
}

TEST(Paths, StreamHostIsThePathUpToTheLastNamesColon) {
    // The cut is at the first colon after the last slash or backslash, so "a.001::$DATA" gives
    // "a.001". In "D:a:x" there is no separator to tell a drive's colon from a stream's.
    const std::pair<std::u16string_view, std::u16string_view> rows[] = {
        {u"D:\\in\\a.001:x", u"D:\\in\\a.001"},
        {u"D:\\in\\a.001::$DATA", u"D:\\in\\a.001"},
        {u"\\\\?\\D:\\in\\a.001:x:$DATA", u"\\\\?\\D:\\in\\a.001"},
        {u"D:/in/a.001:x", u"D:/in/a.001"},
        {u"D:\\in\\a.001", u"D:\\in\\a.001"}, // the drive's colon is no stream's
        {u"\\\\?\\D:\\a", u"\\\\?\\D:\\a"},
        {u"D:a:x", u"D:a:x"}, // no folder: left as it is
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(streamHostOf(in), out) << std::string(in.begin(), in.end());
}
