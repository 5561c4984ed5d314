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

// Walks the buffer (never beyond `capacity` units). Names whose joined path would pass the
// path limit are left out.
OpenSelection readOpenSelection(const char16_t* buffer, size_t capacity);
