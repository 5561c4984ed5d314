/*
 * Tests how the path of the joined file follows from the first part's path, either beside the part
 * or in a folder the user chose. The part's last extension is dropped, and a name without one gets
 * a suffix so that it differs from the part.
 */
#include "join/output_path.h"

#include <gtest/gtest.h>

namespace {
PartItem part(std::u16string path) {
    return makePartItem(std::move(path), 1, 1, StatusOk);
}
// The folder length counts the terminator: E:\out has 6 characters and is passed as 7.
int lengthOf(std::u16string_view s) {
    return int(s.size()) + 1;
}
} // namespace

TEST(OutputPath, Examples) {
    const PartItem movie = part(u"D:\\in\\movie.avi.001");
    // The dot here is in the folder's name and must not be taken for an extension.
    const PartItem data = part(u"D:\\old.set\\data");
    EXPECT_EQ(defaultOutputPath(movie, u"-output"), u"D:\\in\\movie.avi");
    EXPECT_EQ(defaultOutputPath(data, u"-output"), u"D:\\old.set\\data-output");
    EXPECT_EQ(defaultOutputPath(part(u"D:\\in\\data"), u"-Ausgabe"), u"D:\\in\\data-Ausgabe");
    // The whole name is the extension, so just the folder remains.
    EXPECT_EQ(defaultOutputPath(part(u"D:\\in\\.001"), u"-output"), u"D:\\in\\");
    for (std::u16string folder : {u"E:\\out", u"E:\\out\\"}) {
        EXPECT_EQ(customOutputPathFor(movie, folder, lengthOf(folder), u"-output"),
                  u"E:\\out\\movie.avi");
    }
    EXPECT_EQ(customOutputPathFor(movie, u"E:\\", 4, u"-output"), u"E:\\movie.avi");
    EXPECT_EQ(customOutputPathFor(movie, u"E:\\out\\\\", 10, u"-output"), u"E:\\out\\\\movie.avi");
    EXPECT_EQ(customOutputPathFor(data, u"E:\\out", 7, u"-output"), u"E:\\out\\data-output");
    // Even an empty folder gets a separator after it.
    EXPECT_EQ(customOutputPathFor(movie, u"", 0, u"-output"), u"\\movie.avi");
    // A part path without a folder gives no result.
    EXPECT_EQ(customOutputPathFor(part(u"movie.avi.001"), u"E:\\out", 7, u"-output"), std::nullopt);
}
