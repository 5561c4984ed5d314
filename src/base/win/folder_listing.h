// The entries of a folder, listed by the system in one pass.
#pragma once

#include <windows.h>

#include <functional>
#include <string_view>

// Hands each entry whose name matches `pattern` (a folder and a name that may hold wildcards)
// to `visit`, "." and ".." left out, until `visit` returns false; false when nothing matched or
// the folder could not be listed.
bool listFolder(std::u16string_view pattern,
                const std::function<bool(const WIN32_FIND_DATAW& entry)>& visit);
