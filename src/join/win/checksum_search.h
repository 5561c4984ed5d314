// Finds and reads the checksum files that came with the parts.
#pragma once

#include "join/checksum_check.h"

#include <string>
#include <vector>

// The checks that the checksum files in the first part's folder ask for, with hashing on (none
// without), chosen and judged as checksumFilesToRead and addChecksumFile say.
ChecksumPlan findChecksumPlan(const std::vector<std::wstring>& partPaths,
                              const std::wstring& outputPath, bool hashingOn);
