// Finds and reads the checksum files that came with the parts.
#pragma once

#include "verify/checksum_check.h"

#include <cstdint>
#include <string>
#include <vector>

// The checks that the checksum files in the first part's folder and the output's ask for, with
// hashing on (none without), chosen and judged as checksumFilesToRead and endChecksumFile say.
ChecksumPlan findChecksumPlan(const std::vector<std::wstring>& partPaths,
                              const std::vector<uint64_t>& partSizes,
                              const std::wstring& outputPath, bool hashingOn);
