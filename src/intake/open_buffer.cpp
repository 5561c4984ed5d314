#include "intake/open_buffer.h"

#include "base/paths.h"

OpenSelection readOpenSelection(const char16_t* buffer, size_t capacity) {
    OpenSelection selection;
    size_t i = 0;
    while (i < capacity && buffer[i])
        ++i;
    selection.first.assign(buffer, i);
    // Each terminator followed by a character starts a name; two terminators end the list.
    while (i + 1 < capacity && buffer[i] == 0 && buffer[i + 1] != 0) {
        selection.multiple = true;
        size_t start = ++i;
        while (i < capacity && buffer[i])
            ++i;
        if (i >= capacity)
            break; // a name without its terminator inside the buffer is not taken
        std::u16string_view name(buffer + start, i - start);
        if (joinFolder(selection.first, name).size() <= maxPathUnits)
            selection.names.emplace_back(name);
    }
    return selection;
}
