// The entries of a folder, listed by the system in one pass.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// Hands each entry whose name matches `pattern` (a folder and a name that may hold wildcards)
// to `visit`, "." and ".." left out, until `visit` returns false; false when nothing matched or
// the folder could not be listed.
bool listFolder(std::u16string_view pattern,
                const std::function<bool(const WIN32_FIND_DATAW& entry)>& visit);

// A junction, a symbolic link or a mounted volume: a name for a file or folder elsewhere. Other
// reparse points (cloud placeholders) hold their own content. A tag of 0 is no tag the system
// gives; such an entry is taken for a link.
bool isLink(const WIN32_FIND_DATAW& entry);

// The size of the file an entry names; none for a link, whose entry describes the link itself
// and not the file it leads to.
std::optional<uint64_t> listedFileSize(const WIN32_FIND_DATAW& entry);
