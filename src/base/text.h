// Text as the program reads it from files: UTF-8 and UTF-16 decoding, lines of a text read as a
// stream, hex digits and the folding of ASCII letters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// True when the bytes are valid UTF-8 throughout, a byte-order mark allowed.
bool isUtf8(const uint8_t* bytes, size_t size);

// The text of UTF-8 bytes without a leading byte-order mark; each byte of an invalid sequence
// becomes U+FFFD.
std::u16string decodeUtf8(const uint8_t* bytes, size_t size);

// The text of UTF-16 LE bytes without a leading byte-order mark; an odd last byte becomes U+FFFD.
std::u16string decodeUtf16Le(const uint8_t* bytes, size_t size);

// The same for UTF-16 BE bytes, after their byte-order mark if they have one.
std::u16string decodeUtf16Be(const uint8_t* bytes, size_t size);

// Upper-cases the ASCII letters only.
std::u16string foldAsciiLetters(std::u16string_view text);

// Reads 2 * size hex digits into bytes, most significant first; false at any other character.
bool readHex(std::u16string_view digits, uint8_t* bytes, size_t size);

// A line of more bytes than this is passed over, so that what is kept of a line while it is
// read stays small however the file is made.
inline constexpr size_t textLineLimit = 1 << 17;

// The lines of a text, read from its bytes given in pieces of any size: UTF-16 with a
// byte-order mark (either order); UTF-8 with a mark, in which each byte of an invalid sequence
// reads as U+FFFD; else each line in valid UTF-8 or the ANSI code page (decodeCodePage). A line
// ends at LF or NUL (as `sha256sum -z` writes them), a CR before it dropped; one longer than
// textLineLimit is passed over.
struct TextLines {
    enum class Encoding : uint8_t { Unknown, Utf16Le, Utf16Be, Utf8Marked, Plain };
    Encoding encoding = Encoding::Unknown;
    std::string pending; // the current line's bytes, or the first bytes until the mark is told
    bool overlong = false;
    bool undecodable = false; // a line in none of the encodings: the text cannot be read
    int16_t firstByte = -1;   // UTF-16: the first byte of a unit, until its second comes
};

using LineSink = std::function<void(std::u16string_view line)>;

// Hands each complete line to `sink`, none once a line could not be decoded.
void feedLines(TextLines& lines, const uint8_t* data, size_t size, const LineSink& sink);
// The end of the text: hands over the last line, which no line end closed.
void endLines(TextLines& lines, const LineSink& sink);
