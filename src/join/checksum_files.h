// What the checksum files that come with downloaded parts share, and the reader of the simple
// file verification format (.sfv, one CRC-32 per file). An .md5 is read as a sum file.
#pragma once

#include "join/md5.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class ChecksumKind : uint8_t { Md5, Crc32, Sha1, Sha256, Sha512 };

// Of the files that are not a series' own, at most this many are read, each of at most this
// many bytes; a series' own files are all read, each of at most ownChecksumFileSizeLimit bytes.
inline constexpr size_t checksumFileCountLimit = 16;
inline constexpr size_t checksumFileSizeLimit = 1 << 20;
inline constexpr size_t ownChecksumFileSizeLimit = 16 << 20;

struct ChecksumEntry {
    std::u16string name; // as the line gives it, with any folder before the file name
    ChecksumKind kind = ChecksumKind::Md5;
    uint32_t crc = 0;                 // the final CRC-32, in an .sfv
    Md5Digest md5 = {};               // an MD5 digest
    std::array<uint8_t, 64> sha = {}; // a SHA digest, its first 20, 32 or 64 bytes, the rest 0
};

// The kind of checksum file a name says it is, by its extension in any case.
std::optional<ChecksumKind> checksumKindOf(std::u16string_view fileName);

// Decodes bytes in the ANSI code page; none when they are not valid text in it. The Windows
// layer points it at the system's conversion; the default reads each byte as the character of
// that number (ISO 8859-1), which is what the window-free tests rely on.
using CodePageDecoding = std::optional<std::u16string> (*)(const uint8_t* bytes, size_t size);
extern CodePageDecoding decodeCodePage;

// The lines of a file's text: UTF-16 with a byte-order mark (either order); UTF-8 with a mark,
// in which each byte of an invalid sequence reads as U+FFFD; valid UTF-8; else the ANSI code
// page. None when the text is in none of them. Lines end at LF, a CR before it is dropped.
std::optional<std::vector<std::u16string>> checksumFileLines(const uint8_t* data, size_t size);

// `<name><spaces><8 hex digits>`; a line starting with ';' is a comment.
std::optional<ChecksumEntry> parseSfvLine(std::u16string_view line);

// Every well-formed entry of an .sfv; anything else in it is skipped. None when its text cannot
// be decoded.
std::optional<std::vector<ChecksumEntry>> readSfvFile(const uint8_t* data, size_t size);

// Upper-cases the ASCII letters only.
std::u16string foldAsciiLetters(std::u16string_view text);
// Reads 2 * size hex digits into bytes, most significant first; false at any other character.
bool readHex(std::u16string_view digits, uint8_t* bytes, size_t size);

// The part of a path after its last '\' or '/'.
std::u16string_view fileNameOf(std::u16string_view path);

// Upper-cases a file name, so that names can be compared without regard to case. The Windows
// layer points it at the system's own mapping; the default maps the ASCII letters only, which
// is what the window-free tests rely on.
using NameFolding = std::u16string (*)(std::u16string_view name);
extern NameFolding foldFileName;
