#include "base/paths.h"

#include "base/text.h"

#include <algorithm>
#include <vector>

namespace {

bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The root a path starting with a separator stands on: "C:" or "\\server\share"; for an
// extended path, "\\?\C:" or "\\?\UNC\server\share".
std::u16string_view rootOf(std::u16string_view path) {
    if (path.size() >= 2 && path[1] == u':')
        return path.substr(0, 2);
    if (path.size() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        const size_t names = path.starts_with(u"\\\\?\\UNC\\") ? 4 : 2;
        size_t end = 2, separators = 0;
        while (end < path.size() && !(isSeparator(path[end]) && ++separators == names))
            ++end;
        return path.substr(0, end);
    }
    return {};
}

// What a ".." at the root does: a path Windows reads stays at the root; a name written in a
// file that climbs above it names nothing.
enum class AboveRoot { StaysAtRoot, Fails };

// The names of `rest`, separated by '\' or '/', with "." and empty names dropped and each ".."
// taking away the name before it; false when a ".." climbs above the root and that fails.
bool resolveNames(std::u16string_view rest, AboveRoot above,
                  std::vector<std::u16string_view>& names) {
    for (size_t i = 0; i < rest.size();) {
        size_t end = i;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        const std::u16string_view name = rest.substr(i, end - i);
        if (name == u"..") {
            if (!names.empty())
                names.pop_back();
            else if (above == AboveRoot::Fails)
                return false;
        } else if (!name.empty() && name != u".") {
            names.push_back(name);
        }
        i = end + 1;
    }
    return true;
}

std::u16string pathOfNames(std::u16string_view root,
                           const std::vector<std::u16string_view>& names) {
    std::u16string path(root);
    for (std::u16string_view name : names) {
        path += u'\\';
        path += name;
    }
    return path;
}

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

std::u16string normalLengthPath(std::u16string_view path) {
    if (path.starts_with(u"\\\\?\\UNC\\")) {
        const std::u16string network = u"\\\\" + std::u16string(path.substr(8));
        const size_t share = network.find(u'\\', 2);
        if (share != std::u16string::npos && share + 1 < network.size() &&
            plainComponents(network, 2))
            return network;
    } else if (path.starts_with(u"\\\\?\\")) {
        const std::u16string_view drive = path.substr(4);
        if (drive.size() >= 3 && isDriveLetter(drive[0]) && drive[1] == u':' && drive[2] == u'\\' &&
            plainComponents(drive, 3))
            return std::u16string(drive);
    }
    return std::u16string(path);
}

std::u16string_view fileNameOf(std::u16string_view path) {
    const size_t separator = path.find_last_of(u"\\/");
    return separator == std::u16string_view::npos ? path : path.substr(separator + 1);
}

std::u16string_view streamHostOf(std::u16string_view path) {
    const size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string_view::npos)
        return path;
    const size_t colon = path.find(u':', separator);
    return colon == std::u16string_view::npos ? path : path.substr(0, colon);
}

std::u16string folderOf(std::u16string_view path) {
    size_t sep = path.rfind(u'\\');
    return sep == std::u16string_view::npos ? std::u16string()
                                            : std::u16string(path.substr(0, sep + 1));
}

std::u16string joinFolder(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (!path.empty() && path.back() != u'\\')
        path += u'\\';
    path += name;
    return path;
}

std::u16string entryPath(std::u16string_view folder, std::u16string written) {
    std::replace(written.begin(), written.end(), u'/', u'\\');
    const std::u16string_view name = written;
    std::u16string_view root;
    std::u16string_view rest;
    if (name.size() >= 2 && name[1] == u':') {
        if (name.size() < 3 || !isSeparator(name[2]))
            return {};
        root = name.substr(0, 2), rest = name.substr(2);
    } else if (name.size() >= 2 && isSeparator(name[0]) && isSeparator(name[1])) {
        root = rootOf(name), rest = name.substr(root.size());
    } else if (!name.empty() && isSeparator(name[0])) {
        root = rootOf(folder), rest = name;
    } else {
        root = rootOf(folder);
        if (root.empty())
            return {};
        return entryPath(folder, std::u16string(folder.substr(root.size())) + u"\\" + written);
    }
    if (root.empty())
        return {};
    std::vector<std::u16string_view> names;
    if (!resolveNames(rest, AboveRoot::Fails, names))
        return {};
    return pathOfNames(root, names);
}

std::u16string fullPathIn(std::u16string_view folder, std::u16string_view path) {
    if (path.empty() || path.starts_with(u"\\\\?\\") || path.starts_with(u"\\\\.\\"))
        return std::u16string(path);
    std::u16string written(path);
    std::replace(written.begin(), written.end(), u'/', u'\\');
    const std::u16string_view name = written;
    const std::u16string_view folderRoot = rootOf(folder);
    const std::u16string_view inFolder = folder.substr(folderRoot.size());
    // The folder's drive, when it is on one: "C:" or "\\?\C:".
    const bool folderOnDrive = folderRoot.size() >= 2 && folderRoot.back() == u':';
    std::u16string_view root = folderRoot;
    std::u16string rest;
    if (name.size() >= 2 && name[1] == u':') {
        const bool driveRelative = name.size() < 3 || name[2] != u'\\';
        if (driveRelative && folderOnDrive &&
            foldAsciiLetters(folderRoot.substr(folderRoot.size() - 2, 1)) ==
                foldAsciiLetters(name.substr(0, 1)))
            rest = std::u16string(inFolder) + u"\\" + std::u16string(name.substr(2));
        else
            root = name.substr(0, 2), rest = name.substr(2);
    } else if (name.starts_with(u"\\\\")) {
        root = rootOf(name), rest = name.substr(root.size());
    } else if (name.starts_with(u'\\')) {
        rest = name;
    } else {
        rest = std::u16string(inFolder) + u"\\" + written;
    }
    if (root.empty())
        return std::u16string(path);
    std::vector<std::u16string_view> names;
    resolveNames(rest, AboveRoot::StaysAtRoot, names);
    std::u16string full = pathOfNames(root, names);
    // A path that ends in a separator names a folder, and keeps it; so does one of its root.
    if (names.empty() || rest.ends_with(u'\\'))
        return full + u'\\';
    const size_t kept = full.find_last_not_of(u". ");
    full.resize(kept + 1);
    return full;
}
