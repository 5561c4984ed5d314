#include "base/platform_hooks.h"

#include "base/text.h"

namespace {

std::optional<std::u16string> latin1(const uint8_t* bytes, size_t size) {
    return std::u16string(bytes, bytes + size);
}

int compareCodeUnits(const char16_t* a, const char16_t* b) {
    std::u16string_view x(a), y(b);
    return x < y ? -1 : x == y ? 0 : 1;
}

} // namespace

CodePageDecoding decodeCodePage = latin1;
NameFolding foldFileName = foldAsciiLetters;
PathComparison comparePaths = compareCodeUnits;
