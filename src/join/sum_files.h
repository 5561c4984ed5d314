// Readers of the sum files that downloads come with today, such as name.sha256 or SHA256SUMS:
// sha256sum's format and the tag format of `sha256sum --tag`, for MD5, SHA-1, SHA-256 and
// SHA-512 alike, one kind per line.
#pragma once

#include "join/checksum_files.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// A sum file by its name, in any case: *.sha1, *.sha256, *.sha512, each also with "sum"
// appended, and the lists MD5SUMS, SHA1SUMS, SHA256SUMS and SHA512SUMS. (An .md5 is read the
// same way, but checksumKindOf names it.)
bool isSumFileName(std::u16string_view fileName);

// The bytes of a digest of a hash kind (4 for CRC-32).
size_t digestSize(ChecksumKind kind);

// `<hex><space><space or *><name>`, the kind from the number of hex digits (32, 40, 64 or 128),
// or `<MD5|SHA1|SHA256|SHA512> (<name>) = <hex>`, the kind from the tag, whose digest length
// the hex value must have. A line of any other length is no entry: 56 or 96 digits are kinds
// not checked here, not a guess at one that is.
std::optional<ChecksumEntry> parseSumLine(std::u16string_view line);

// Every well-formed entry of a sum file or an .md5, read as the other checksum files are (the
// same encodings); anything else in it is skipped. None when its text cannot be decoded.
std::optional<std::vector<ChecksumEntry>> readSumFile(const uint8_t* data, size_t size);
