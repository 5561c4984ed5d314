// Readers of the lines of the sum files that downloads come with today, such as name.sha256 or
// SHA256SUMS, and of .md5 files: sha256sum's format and md5 -r's, the tag formats of `sha256sum
// --tag` and of OpenSSL, and a file holding nothing but one value, for MD5, SHA-1, SHA-256 and
// SHA-512.
#pragma once

#include "verify/checksum_files.h"

#include <optional>
#include <string_view>

// `<hex><space or tab><name>`, a space or * before the name allowed, with a value of the file's
// kind (`fileKind`, from its name: 128 digits in an MD5SUMS are no entry, whatever else has that
// length); or
// `<TAG> (<name>) = <hex>` or OpenSSL's `<TAG>(<name>)= <hex>`, the kind from the tag (MD5,
// SHA1, SHA256, SHA512, SHA2-256, SHA2-512), whose digest length the value must have.
std::optional<ChecksumEntry> parseSumLine(std::u16string_view line, ChecksumKind fileKind);

// A line holding nothing but a value of `kind` (blanks after it allowed): the entry of
// `describedName`, the file the checksum file is named after.
std::optional<ChecksumEntry> parseLoneValue(std::u16string_view line, ChecksumKind kind,
                                            std::u16string_view describedName);
