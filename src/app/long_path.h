// Paths of MAX_PATH units or more reach the file functions only in their extended-length form.
#pragma once

#include <string>
#include <string_view>

// MAX_PATH: a path this long or longer, without its terminator, needs the extended form.
inline constexpr size_t longPathUnits = 260;

inline bool isLongPath(std::u16string_view path) {
    return path.size() >= longPathUnits;
}

// A long absolute path in its `\\?\` form: `\\?\C:\...` for a drive path, `\\?\UNC\server\...`
// for a network path. Short paths come back unchanged, and so does every path the extended form
// would read differently from the normal one: relative or already prefixed paths, forward
// slashes, "." and ".." components and names ending in a dot or a space, which the normal form
// resolves or trims and the extended form takes as they stand.
std::u16string extendedLengthPath(std::u16string_view path);
