#include "app/long_path.h"

namespace {

bool isDriveLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Every component after `from` is a plain name: not empty (so no doubled backslashes), not
// "." or "..", not ending in a dot or a space; and no forward slash anywhere.
bool plainComponents(std::u16string_view path, size_t from) {
    size_t start = from;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        const std::u16string_view name = path.substr(start, end - start);
        if (name.empty())
            return end == path.size(); // only a trailing backslash may leave the last one empty
        if (name.find(u'/') != std::u16string_view::npos || name.back() == u'.' ||
            name.back() == u' ')
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::u16string extendedLengthPath(std::u16string_view path) {
    if (!isLongPath(path))
        return std::u16string(path);
    if (path.size() >= 3 && isDriveLetter(path[0]) && path[1] == u':' && path[2] == u'\\' &&
        plainComponents(path, 3))
        return u"\\\\?\\" + std::u16string(path);
    // \\server\share\...: the server and share names must both be there.
    if (path.starts_with(u"\\\\") && path[2] != u'?' && plainComponents(path, 2)) {
        const size_t share = path.find(u'\\', 2);
        if (share != std::u16string_view::npos && share + 1 < path.size())
            return u"\\\\?\\UNC\\" + std::u16string(path.substr(2));
    }
    return std::u16string(path);
}
