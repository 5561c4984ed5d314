// Text that a system call writes into a buffer the caller sizes, such as a path: nothing bounds
// it by MAX_PATH, so the buffer grows to the size the call asks for.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// Calls `fill(buffer, size)` with a buffer of MAX_PATH units, then of the size it asks for,
// until the text fits. The call returns the units it wrote without the terminator, the size it
// needs with the terminator when the buffer is short, or 0 when it fails: then none.
template <class Fill> std::optional<std::wstring> systemText(Fill fill) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = fill(text.data(), DWORD(text.size()));
        if (n == 0)
            return std::nullopt;
        if (n < text.size()) {
            text.resize(n);
            return text;
        }
        text.resize(n); // the size asked for, terminator included
    }
}
