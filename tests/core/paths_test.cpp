#include "base/paths.h"

#include <gtest/gtest.h>

#include <utility>

namespace {
// A path of exactly `units` units: `head`, then folders of 'd', then `tail`.
std::u16string pathOf(std::u16string head, size_t units, std::u16string tail = u"\\f.001") {
    std::u16string path = head;
    while (path.size() + tail.size() < units)
        path += path.size() + tail.size() + 1 < units ? u"\\d" : u"d";
    return path + tail;
}
} // namespace

TEST(LongPath, ExtendedFormOnlyWhereItMeansTheSameFile) {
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
    EXPECT_EQ(drive259.size(), 259u);
    EXPECT_EQ(drive260.size(), 260u);
}

TEST(Paths, StreamHostIsThePathUpToTheLastNamesColon) {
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
