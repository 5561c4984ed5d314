// Paths as text: their pieces, joined and resolved, and the extended-length form in which a path
// of MAX_PATH units or more reaches the file functions.
#pragma once

#include <string>
#include <string_view>

// Longest path the program works on, in UTF-16 units without the terminator.
inline constexpr size_t maxPathUnits = 32766;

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

// The normal form of a path given in its `\\?\` form, for the shell, which takes no other:
// `C:\...` for `\\?\C:\...`, `\\server\...` for `\\?\UNC\server\...`. Every other path
// comes back unchanged, and so does one that the normal form would read otherwise (see
// extendedLengthPath).
std::u16string normalLengthPath(std::u16string_view path);

// The part of a path after its last '\' or '/'.
std::u16string_view fileNameOf(std::u16string_view path);

// The file in which the path's last name, when it names a stream ("D:\in\a.001:x"), would be
// kept: the path up to that name's colon. The path itself when the name has no colon.
std::u16string_view streamHostOf(std::u16string_view path);

// The path up to and including its last backslash; empty when it has none.
std::u16string folderOf(std::u16string_view path);

// The folder and a name joined with one backslash between them (an empty folder gives the
// bare name).
std::u16string joinFolder(std::u16string_view folder, std::u16string_view name);

// The full path a name gives when read in `folder` (which ends in a backslash), with "." and
// ".." resolved and '/' read as '\'; empty when it cannot be told, as for "C:x" or a ".."
// above the root.
std::u16string entryPath(std::u16string_view folder, std::u16string written);

// The full path that `path` names when read as Windows reads a path in a process started in
// `folder` (a full path), which has been on no other drive, but without asking the process's
// current directory: a relative path goes into `folder`, a rooted one ("\\x") onto its drive or
// share, and a drive-relative one ("D:x") into `folder` when that is on drive D:, else onto the
// root of D:. '/' reads as '\', doubled separators as one, "." and ".." are
// resolved (never above the root) and the trailing dots and spaces of the last name dropped,
// as Windows drops them. A path in the extended or device form ("\\?\", "\\.\") is taken
// as it stands, and so is every path when `folder` has no root.
std::u16string fullPathIn(std::u16string_view folder, std::u16string_view path);
