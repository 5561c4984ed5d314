// How the status line fits a text into its label: the font size to draw it in, and where to
// shorten a text that fits at no size. Widths come from the caller, who measures them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct FontFit {
    int height = 0;
    bool fits = false;
};

// The largest height from `largest` down to `smallest` at which the text's width (`widthAt` a
// height) is within `room`; `smallest`, not fitting, when there is none. Every height is tried
// in turn, because a font's rounding can make a smaller size wider.
FontFit fitFontHeight(int largest, int smallest, int room, const std::function<int(int)>& widthAt);

inline constexpr char16_t ellipsis = u'\u2026';

// `text` within `room`: as it stands when it fits, else with its middle replaced by an ellipsis,
// keeping as much of it as fits, its start and its end alike. A surrogate pair is never split.
std::u16string shortenInMiddle(std::u16string_view text, int room,
                               const std::function<int(std::u16string_view)>& widthOf);
