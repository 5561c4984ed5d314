// The catalogue's names for controls that show no text of their own (icon buttons, the hidden
// labels before edits), which screen readers read out.
#pragma once

#include "base/win/wide.h"
#include "i18n/catalogue.h"

#include <windows.h>

#include <cstddef>

struct NameTarget {
    int id;
    Section section;
    unsigned key;
};

template <size_t N> void applyNames(HWND window, const NameTarget (&names)[N]) {
    for (const NameTarget& n : names)
        SetDlgItemTextW(window, n.id, wide(catalogueText(n.section, n.key)));
}
