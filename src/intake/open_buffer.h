// Reading the result buffer of a multiple-selection file-open dialog.
#pragma once

#include <string>
#include <vector>

struct OpenSelection {
    // A single full path, or the folder of the names when several files were chosen.
    std::u16string first;
    bool multiple = false;
    std::vector<std::u16string> names;
};

// Longest path the program works on, in UTF-16 units without the terminator.
inline constexpr size_t maxPathUnits = 32766;

// Walks the buffer (never beyond `capacity` units). Names whose joined path would pass the
// path limit are left out.
OpenSelection readOpenSelection(const char16_t* buffer, size_t capacity);

// The folder and a name joined with one backslash between them (an empty folder gives the
// bare name).
std::u16string joinFolder(std::u16string_view folder, std::u16string_view name);
