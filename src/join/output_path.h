// Deriving the output path from the first part.
#pragma once

#include "parts/part_list.h"

#include <optional>
#include <string>

// The first part's path without its last extension, or with `suffix` when it has none.
std::u16string defaultOutputPath(const PartItem& first, std::u16string_view suffix);

// The output path inside `folder` (folderLength counts its terminator). None when the first
// part's path has no separator.
std::optional<std::u16string> customOutputPathFor(const PartItem& first, std::u16string_view folder,
                                                  int folderLength, std::u16string_view suffix);
