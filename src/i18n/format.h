// The one formatter for catalogue templates. A template from a language file is used only
// when its placeholders match the built-in text's in number, order and kind; otherwise the
// built-in text is used. Only %d (signed 32-bit), %s (text) and %% are understood, and the
// output grows as needed, so no template can read or write out of bounds.
#pragma once

#include "i18n/catalogue.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

struct FormatArg {
    enum Kind : char { Int = 'd', Text = 's' } kind;
    int32_t number = 0;
    std::u16string_view text;

    FormatArg(int32_t n) : kind(Int), number(n) {}
    FormatArg(std::u16string_view t) : kind(Text), text(t) {}
    FormatArg(const char16_t* t) : kind(Text), text(t) {}
    FormatArg(const std::u16string& t) : kind(Text), text(t) {}
};

bool placeholdersMatch(std::u16string_view candidate, std::u16string_view builtIn);

// Formats `text` with `args` when its placeholders match those of `builtIn` and the
// arguments, else formats `builtIn`.
std::u16string formatText(std::u16string_view text, std::u16string_view builtIn,
                          std::initializer_list<FormatArg> args);

std::u16string formatCatalogue(Section section, unsigned key,
                               std::initializer_list<FormatArg> args);
