/*
 * Both functions scan the first part's path for its last separator and extension dot, then build
 * the output path from slices of it.
 */
#include "join/output_path.h"

namespace {

struct NameParts {
    // Index 0 can mean none because the scan starts at 1.
    size_t lastSep = 0; // 0: none
    size_t lastDot = 0; // 0: none after lastSep
};

// The first character is never looked at, as a path never starts a name with its extension.
NameParts scanPath(std::u16string_view path) {
    NameParts parts;
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == u'\\') {
            parts.lastSep = i;
            // A dot before this separator belongs to a folder name: C:\a.b\film ends with lastDot
            // 0.
            parts.lastDot = 0;
        } else if (path[i] == u'.') {
            parts.lastDot = i;
        }
    }
    return parts;
}

} // namespace

std::u16string defaultOutputPath(const PartItem& first, std::u16string_view suffix) {
    std::u16string_view path(first.path);
    NameParts parts = scanPath(path);
    if (parts.lastDot)
        return std::u16string(path.substr(0, parts.lastDot));
    return std::u16string(path) + std::u16string(suffix);
}

std::optional<std::u16string> customOutputPathFor(const PartItem& first, std::u16string_view folder,
                                                  int folderLength, std::u16string_view suffix) {
    std::u16string_view path(first.path);
    NameParts parts = scanPath(path);
    if (!parts.lastSep)
        return std::nullopt;
    // A length of 1 or less gives an empty folder, and the result then starts at the name's
    // separator.
    size_t folderChars = folderLength > 1 ? size_t(folderLength - 1) : 0;
    std::u16string result(folder.substr(0, std::min(folderChars, folder.size())));
    if (!result.empty() && result.back() == u'\\')
        result.pop_back();
    if (parts.lastDot) {
        result += path.substr(parts.lastSep, parts.lastDot - parts.lastSep);
    } else {
        result += path.substr(parts.lastSep);
        result += suffix;
    }
    return result;
}
