// The record an append join keeps beside the first part while it may have appended to it. A
// record still there at the next start tells of a join the program did not live to end (killed,
// the power cut, a log-off while a read hung), whose bytes are then cut off again before the
// part is listed or appended to; but only when the file proves that it is the one the record was
// written for: by the bytes the join never touched, and by a size between the one it had before
// the join and the one it would have had after it.
#pragma once

#include "base/file_identity.h"
#include "hash/sha256.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

inline constexpr size_t appendRecordSize = 112;
// The bytes at each end of the first part that a record names.
inline constexpr uint64_t appendProofSpan = 64 * 1024;

struct AppendRecord {
    uint64_t sizeBefore = 0; // the first part's size before anything was appended
    uint64_t sizeAfter = 0;  // its size once every part is appended
    FileId id;               // an id of 0 tells nothing
    Sha256Digest head{};     // of the first part's first bytes, see proofSpans
    Sha256Digest tail{};     // of the bytes before sizeBefore
};

// The first part's bytes a record names: its first 64 KiB and the 64 KiB before the size it
// had, each all of it when it is smaller.
struct ProofSpans {
    uint64_t headLength = 0;
    uint64_t tailStart = 0;
    uint64_t tailLength = 0;
};
ProofSpans proofSpans(uint64_t sizeBefore);

// "KVAR", version 2, the sizes, the id (volume, high, low), then the two digests; all
// little-endian. Anything else, version 1 included, is no record.
std::array<uint8_t, appendRecordSize> encodeAppendRecord(const AppendRecord& record);
std::optional<AppendRecord> decodeAppendRecord(const uint8_t* data, size_t size);

// The record's path: the first part's with ".kelvane-append" added.
std::u16string appendRecordPath(const std::u16string& firstPart);

enum class RecordVerdict {
    Undo,      // cut the file back to sizeBefore: it holds part of what the join was to append
    Unchanged, // the join had appended nothing yet: the record can go, the file stays
    NotProven, // the file is not shown to be the one the record was written for: touch nothing
};
// The digest of the file's `length` bytes from `offset`; false when they cannot be read.
using SpanDigest = std::function<bool(uint64_t offset, uint64_t length, Sha256Digest& digest)>;
// Judges a record against the file as it is now: its id (which can rule the record out, where
// both are known, but never in), its size and the digests of its spans. A record of a first
// part that was empty proves nothing.
RecordVerdict judgeAppendRecord(const AppendRecord& record, const FileId& now, uint64_t size,
                                const SpanDigest& digestOf);
