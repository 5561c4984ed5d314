// What the checksum files that come with downloaded parts share: their kinds by name, the
// reading of their text line by line as a stream, and the reader of the simple file
// verification format (.sfv, one CRC-32 per file). The other kinds are read as sum files.
#pragma once

#include "hash/md5.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

enum class ChecksumKind : uint8_t { Md5, Crc32, Sha1, Sha256, Sha512 };

// A checksum file longer than this is not read: it cannot be what came with a download.
inline constexpr uint64_t checksumFileSizeLimit = uint64_t(64) << 20;
// A line of more bytes than this holds no entry (no path is that long), so that what is kept of
// a line while it is read stays small however the file is made.
inline constexpr size_t checksumLineLimit = 1 << 17;

struct ChecksumEntry {
    std::u16string name; // as the line gives it, with any folder before the file name
    ChecksumKind kind = ChecksumKind::Md5;
    uint32_t crc = 0;                 // the final CRC-32, in an .sfv
    Md5Digest md5 = {};               // an MD5 digest
    std::array<uint8_t, 64> sha = {}; // a SHA digest, its first 20, 32 or 64 bytes, the rest 0
};

// The kind of checksum file a name says it is, in any case: .sfv (CRC-32); .md5 and MD5SUMS;
// .sha1, .sha256 and .sha512, each also with "sum" appended, and SHA1SUMS, SHA256SUMS and
// SHA512SUMS. None for any other name.
std::optional<ChecksumKind> checksumKindOf(std::u16string_view fileName);

// The name of the file a checksum file is named after, which a file holding nothing but one
// value describes: "x.bin" for "x.bin.sha256" or "x.bin.md5". Empty for an .sfv and the lists
// (SHA256SUMS), whose names say nothing of it.
std::u16string_view describedFileOf(std::u16string_view fileName);

// Decodes bytes in the ANSI code page; none when they are not valid text in it. The Windows
// layer points it at the system's conversion; the default reads each byte as the character of
// that number (ISO 8859-1), which is what the window-free tests rely on.
using CodePageDecoding = std::optional<std::u16string> (*)(const uint8_t* bytes, size_t size);
extern CodePageDecoding decodeCodePage;

// The lines of a checksum file's text, read from its bytes given in pieces of any size: UTF-16
// with a byte-order mark (either order); UTF-8 with a mark, in which each byte of an invalid
// sequence reads as U+FFFD; else each line in valid UTF-8 or the ANSI code page. A line ends at
// LF or NUL (as `sha256sum -z` writes them), a CR before it dropped; one longer than
// checksumLineLimit is passed over.
struct ChecksumLines {
    enum class Encoding : uint8_t { Unknown, Utf16Le, Utf16Be, Utf8Marked, Plain };
    Encoding encoding = Encoding::Unknown;
    std::string pending; // the current line's bytes, or the first bytes until the mark is told
    bool overlong = false;
    bool undecodable = false; // a line in none of the encodings: the file cannot be read
    int16_t firstByte = -1;   // UTF-16: the first byte of a unit, until its second comes
};
using LineSink = std::function<void(std::u16string_view line)>;
// Hands each complete line to `sink`, none once a line could not be decoded.
void feedLines(ChecksumLines& lines, const uint8_t* data, size_t size, const LineSink& sink);
// The end of the file: hands over the last line, which no line end closed.
void endLines(ChecksumLines& lines, const LineSink& sink);

// `<name><spaces><8 hex digits>`; a line starting with ';' is a comment.
std::optional<ChecksumEntry> parseSfvLine(std::u16string_view line);

// Upper-cases the ASCII letters only.
std::u16string foldAsciiLetters(std::u16string_view text);
// Reads 2 * size hex digits into bytes, most significant first; false at any other character.
bool readHex(std::u16string_view digits, uint8_t* bytes, size_t size);
// The bytes of a digest of a hash kind (4 for CRC-32).
size_t digestSize(ChecksumKind kind);

// The part of a path after its last '\' or '/'.
std::u16string_view fileNameOf(std::u16string_view path);

// Brings a file name to the form in which names are compared: composed (Unicode NFC) and
// upper-cased, so that names differing only in case or in how an accent is written are one.
// The Windows layer points it at the system's own normalisation and mapping; the default maps
// the ASCII letters only, which is what the window-free tests rely on.
using NameFolding = std::u16string (*)(std::u16string_view name);
extern NameFolding foldFileName;
