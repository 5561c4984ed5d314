// The small files the program keeps or reads whole: its settings, language files and the append
// record, each read whole by one call and written through to the disk by one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class SmallRead {
    Start, // the first `limit` bytes, or the whole file when it is shorter
    Whole, // the whole file, which may be no larger than `limit`
};

// Reads a file, shared with every other reader and writer (a scanner or a sync client may hold
// it); false when it cannot be opened, when not every byte it holds (up to `limit`) could be
// read, or with Whole when it is larger than `limit`.
bool readSmallFile(const std::wstring& path, size_t limit, SmallRead mode,
                   std::vector<uint8_t>& bytes);

// Writes `size` bytes as the whole file at `path` (made anew, or replacing one), through to the
// disk before it returns; a write or flush that fails takes the file it made away, by its handle.
bool writeFileThrough(const std::wstring& path, const uint8_t* data, size_t size);
