// The record an append join keeps beside the first part while it may have appended to it: the
// size the first part had before the join and the file it was. A record still there at the next
// start tells of a join the program did not live to end (killed, the power cut, a log-off while
// a read hung), whose bytes are then cut off again before the part is listed or appended to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr size_t appendRecordSize = 40;

struct AppendRecord {
    uint64_t size = 0;   // the first part's size before anything was appended
    uint64_t volume = 0; // the volume and the file's id on it; an id of 0 tells nothing
    uint64_t idHigh = 0;
    uint64_t idLow = 0;
};

// "KVAR", version 1, then the four fields; all little-endian.
std::array<uint8_t, appendRecordSize> encodeAppendRecord(const AppendRecord& record);
std::optional<AppendRecord> decodeAppendRecord(const uint8_t* data, size_t size);

// The record's path: the first part's with ".kelvane-append" added.
std::u16string appendRecordPath(const std::u16string& firstPart);

// Whether `record` describes the file as it is now, so that cutting it back to the recorded size
// undoes an interrupted join: the same file where both ids are known (the record lies beside
// the part it is named after, so the path agrees already), and no shorter than it was.
bool recordFits(const AppendRecord& record, uint64_t volume, uint64_t idHigh, uint64_t idLow,
                uint64_t size);
