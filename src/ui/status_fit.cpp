#include "ui/status_fit.h"

namespace {

bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The text keeping `kept` of its units around the ellipsis: the extra one at the start.
std::u16string keepEnds(std::u16string_view text, size_t kept) {
    size_t head = kept - kept / 2, tail = kept / 2;
    if (head > 0 && isHighSurrogate(text[head - 1]))
        --head;
    if (tail > 0 && isLowSurrogate(text[text.size() - tail]))
        --tail;
    std::u16string out(text.substr(0, head));
    out += ellipsis;
    out += text.substr(text.size() - tail);
    return out;
}

} // namespace

FontFit fitFontHeight(int largest, int smallest, int room, const std::function<int(int)>& widthAt) {
    for (int height = largest; height > smallest; --height)
        if (widthAt(height) <= room)
            return {height, true};
    return {smallest, widthAt(smallest) <= room};
}

std::u16string shortenInMiddle(std::u16string_view text, int room,
                               const std::function<int(std::u16string_view)>& widthOf) {
    if (widthOf(text) <= room)
        return std::u16string(text);
    // The most units kept that fit: more kept is never narrower.
    size_t fits = 0, tooMany = text.size();
    while (tooMany - fits > 1) {
        const size_t kept = fits + (tooMany - fits) / 2;
        if (widthOf(keepEnds(text, kept)) <= room)
            fits = kept;
        else
            tooMany = kept;
    }
    return keepEnds(text, fits);
}
