/*
 * Turns bytes into UTF-16 text, either whole buffers at once or line by line from pieces cut
 * anywhere. For lines, feedLines holds back the first three bytes until tellEncoding has chosen
 * the encoding, then splitLines collects bytes in `pending` and endLine decodes them for the sink.
 * All progress between calls lives in TextLines, so one object serves one text, its pieces must
 * come in order, and endLines must follow the last of them.
 */
#include "base/text.h"

#include "base/platform_hooks.h"

#include <algorithm>
#include <cstring>

namespace {

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool hasUtf8Mark(const uint8_t* bytes, size_t size) {
    return size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
}

// The length of the valid UTF-8 sequence at `i`, or 0. Overlong forms, surrogates and code
// points past U+10FFFF are not valid.
size_t sequenceAt(const uint8_t* bytes, size_t size, size_t i, char32_t& code) {
    const uint8_t lead = bytes[i];
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length;
    char32_t min;
    // C0 and C1 could only begin overlong forms, and F5 and above only code points past U+10FFFF,
    // so these leads are refused here together with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    // Callers keep `i` below `size`, so the subtraction cannot wrap; a sequence cut off by the end
    // of the bytes is invalid.
    if (size - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (bytes[i + k] & 0x3F);
    }
    // The lead byte alone does not rule out every bad form: E0 80 AF gives 0x2F, below the 0x800
    // that three bytes must reach, and ED A0 80 gives the surrogate 0xD800.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

using Encoding = TextLines::Encoding;

// The text of one line's bytes; none when they are in no encoding the file can have.
std::optional<std::u16string> decodedLine(Encoding encoding, const std::string& line) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.data());
    switch (encoding) {
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        std::u16string text;
        text.reserve(line.size() / 2);
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            text += encoding == Encoding::Utf16Le ? char16_t(bytes[i] | bytes[i + 1] << 8)
                                                  : char16_t(bytes[i] << 8 | bytes[i + 1]);
        return text;
    }
    case Encoding::Utf8Marked:
        return decodeUtf8(bytes, line.size());
    case Encoding::Unknown:
    case Encoding::Plain:
        break;
    }
    // Each line is judged by itself, so one text may mix UTF-8 lines with code page lines. Only
    // this path can yield none, when decodeCodePage refuses the bytes.
    if (isUtf8(bytes, line.size()))
        return decodeUtf8(bytes, line.size());
    return decodeCodePage(bytes, line.size());
}

void endLine(TextLines& lines, const LineSink& sink) {
    const bool overlong = lines.overlong;
    // The flag belongs to the line that ends here; left set, it would make keep drop the following
    // lines too.
    lines.overlong = false;
    if (overlong) {
        lines.pending.clear();
        return;
    }
    auto text = decodedLine(lines.encoding, lines.pending);
    lines.pending.clear();
    if (!text) {
        lines.undecodable = true;
        return;
    }
    // The CR is taken off after decoding, so the same test serves UTF-16 and 8-bit text. Only one
    // is removed.
    if (!text->empty() && text->back() == u'\r')
        text->pop_back();
    sink(*text);
}

void keep(TextLines& lines, const uint8_t* bytes, size_t count) {
    if (lines.overlong)
        return;
    // The limit counts undecoded bytes, a CR included: a line of exactly 131072 bytes is kept, one
    // more drops it whole. Later pieces of it are then ignored until endLine clears the flag.
    if (lines.pending.size() + count > textLineLimit) {
        lines.overlong = true;
        lines.pending.clear();
        return;
    }
    lines.pending.append(reinterpret_cast<const char*>(bytes), count);
}

// Where the next line end is in 8-bit text: LF or NUL; `size` when there is none.
size_t lineEnd(const uint8_t* data, size_t size) {
    const void* lf = std::memchr(data, '\n', size);
    const size_t before = lf ? size_t(static_cast<const uint8_t*>(lf) - data) : size;
    // Looks for a NUL only before the LF already found, so the nearer of the two wins and text
    // without NULs is not scanned to its end again for every line.
    const void* nul = std::memchr(data, 0, before);
    return nul ? size_t(static_cast<const uint8_t*>(nul) - data) : before;
}

// The bytes after the mark, split at the line ends.
void splitLines(TextLines& lines, const uint8_t* data, size_t size, const LineSink& sink) {
    if (lines.encoding != Encoding::Utf16Le && lines.encoding != Encoding::Utf16Be) {
        while (size > 0 && !lines.undecodable) {
            const size_t end = lineEnd(data, size);
            keep(lines, data, end);
            // No line end in this piece: what was kept stays in `pending`, and the next piece
            // continues the line.
            if (end == size)
                return;
            endLine(lines, sink);
            data += end + 1, size -= end + 1;
        }
        return;
    }
    for (size_t i = 0; i < size && !lines.undecodable; ++i) {
        const uint8_t b = data[i];
        // A piece may stop in the middle of a unit, so its first byte waits here. Line ends are
        // sought in whole units because a byte 0A may be half of another character, as in U+010A.
        if (lines.firstByte < 0) {
            lines.firstByte = b;
            continue;
        }
        const uint8_t bytes[2] = {uint8_t(lines.firstByte), b};
        lines.firstByte = -1;
        const char16_t unit = lines.encoding == Encoding::Utf16Le
                                  ? char16_t(bytes[0] | bytes[1] << 8)
                                  : char16_t(bytes[0] << 8 | bytes[1]);
        if (unit == u'\n' || unit == 0)
            endLine(lines, sink);
        else
            keep(lines, bytes, 2);
    }
}

// Tells the encoding by the mark once three bytes (or the whole file) are there.
void tellEncoding(TextLines& lines, const LineSink& sink, bool atEnd) {
    const std::string& p = lines.pending;
    if (p.size() < 3 && !atEnd)
        return;
    const auto byte = [&](size_t i) { return i < p.size() ? uint8_t(p[i]) : 0; };
    size_t mark = 0;
    if (byte(0) == 0xFF && byte(1) == 0xFE && p.size() >= 2)
        lines.encoding = Encoding::Utf16Le, mark = 2;
    else if (byte(0) == 0xFE && byte(1) == 0xFF && p.size() >= 2)
        lines.encoding = Encoding::Utf16Be, mark = 2;
    else if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        lines.encoding = Encoding::Utf8Marked, mark = 3;
    else
        lines.encoding = Encoding::Plain;
    // A copy, because `p` refers to `pending`, which is emptied next and then refilled by
    // splitLines with the bytes after the mark.
    const std::string first = p.substr(mark);
    lines.pending.clear();
    splitLines(lines, reinterpret_cast<const uint8_t*>(first.data()), first.size(), sink);
}

// `high` is 1 for little-endian units, 0 for big-endian ones.
std::u16string decodeUtf16(const uint8_t* bytes, size_t size, size_t high) {
    const bool marked = size >= 2 && bytes[high] == 0xFE && bytes[1 - high] == 0xFF;
    size_t i = marked ? 2 : 0;
    std::u16string text;
    text.reserve(size / 2);
    for (; i + 1 < size; i += 2)
        text += char16_t(bytes[i + high] << 8 | bytes[i + 1 - high]);
    if (i < size)
        text += u'\uFFFD';
    return text;
}

} // namespace

std::u16string decodeUtf16Le(const uint8_t* bytes, size_t size) {
    return decodeUtf16(bytes, size, 1);
}

std::u16string decodeUtf16Be(const uint8_t* bytes, size_t size) {
    return decodeUtf16(bytes, size, 0);
}

bool isUtf8(const uint8_t* bytes, size_t size) {
    for (size_t i = 0; i < size;) {
        char32_t code;
        const size_t length = sequenceAt(bytes, size, i, code);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::u16string decodeUtf8(const uint8_t* bytes, size_t size) {
    std::u16string text;
    // Enough for any input: no sequence gives more UTF-16 units than it has bytes.
    text.reserve(size);
    for (size_t i = hasUtf8Mark(bytes, size) ? 3 : 0; i < size;) {
        char32_t code;
        const size_t length = sequenceAt(bytes, size, i, code);
        if (length == 0) {
            // Only one byte is skipped, so decoding picks up again at the next valid lead: E2 82
            // 41 gives U+FFFD twice and then "A".
            text += u'\xFFFD';
            ++i;
            continue;
        }
        // Past U+FFFF a code point takes a surrogate pair: U+1F600 leaves 0xF600, whose upper ten
        // bits make D83D and lower ten DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            text += char16_t(0xD800 + (code >> 10));
            text += char16_t(0xDC00 + (code & 0x3FF));
        } else {
            text += char16_t(code);
        }
        i += length;
    }
    return text;
}

std::u16string foldAsciiLetters(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& c : folded)
        if (c >= u'a' && c <= u'z')
            c = char16_t(c - u'a' + u'A');
    return folded;
}

// Digits beyond 2 * size are ignored. On a bad digit the bytes before it have already been
// written, so the buffer counts only when the result is true.
bool readHex(std::u16string_view digits, uint8_t* bytes, size_t size) {
    if (digits.size() < 2 * size)
        return false;
    for (size_t i = 0; i < size; ++i) {
        const int high = hexValue(digits[2 * i]), low = hexValue(digits[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[i] = uint8_t(high << 4 | low);
    }
    return true;
}

void feedLines(TextLines& lines, const uint8_t* data, size_t size, const LineSink& sink) {
    if (lines.encoding == Encoding::Unknown) {
        // The mark is the first bytes; until they are all there, they wait with the others.
        const size_t taken = std::min(size, size_t(3) - std::min(lines.pending.size(), size_t(3)));
        // Takes just what is missing from the three: with one byte waiting and a piece of ten, two
        // are taken and the other eight go to splitLines below.
        lines.pending.append(reinterpret_cast<const char*>(data), taken);
        data += taken, size -= taken;
        tellEncoding(lines, sink, false);
        if (lines.encoding == Encoding::Unknown)
            return;
    }
    splitLines(lines, data, size, sink);
}

void endLines(TextLines& lines, const LineSink& sink) {
    // A text shorter than three bytes has its encoding settled only now.
    if (lines.encoding == Encoding::Unknown)
        tellEncoding(lines, sink, true);
    lines.firstByte = -1; // half a unit at the end
    // After a closing line end `pending` is empty, so no extra empty line is handed over. An
    // overlong last line still goes to endLine, which drops it and resets the flag.
    if (!lines.undecodable && (!lines.pending.empty() || lines.overlong))
        endLine(lines, sink);
}
