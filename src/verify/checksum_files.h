// What the checksum files that come with downloaded parts share: their kinds by name, and the
// reader of the simple file verification format (.sfv, one CRC-32 per file). The other kinds are
// read as sum files.
#pragma once

#include "base/platform_hooks.h"
#include "base/text.h"
#include "hash/md5.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class ChecksumKind : uint8_t { Md5, Crc32, Sha1, Sha256, Sha512 };

// A checksum file longer than this is not read: it cannot be what came with a download.
inline constexpr uint64_t checksumFileSizeLimit = uint64_t(64) << 20;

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

// `<name><spaces><8 hex digits>`; a line starting with ';' is a comment.
std::optional<ChecksumEntry> parseSfvLine(std::u16string_view line);

// The bytes of a digest of a hash kind (4 for CRC-32).
size_t digestSize(ChecksumKind kind);
