#include "join/append_record.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t magic[4] = {'K', 'V', 'A', 'R'};
constexpr uint32_t version = 2;

void put(uint8_t* at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t get(const uint8_t* at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= uint64_t(at[i]) << (8 * i);
    return value;
}

} // namespace

ProofSpans proofSpans(uint64_t sizeBefore) {
    const uint64_t length = std::min(sizeBefore, appendProofSpan);
    return {length, sizeBefore - length, length};
}

std::array<uint8_t, appendRecordSize> encodeAppendRecord(const AppendRecord& record) {
    std::array<uint8_t, appendRecordSize> bytes{};
    std::memcpy(&bytes[0], magic, 4);
    put(&bytes[4], version, 4);
    put(&bytes[8], record.sizeBefore, 8);
    put(&bytes[16], record.sizeAfter, 8);
    put(&bytes[24], record.id.volume, 8);
    put(&bytes[32], record.id.high, 8);
    put(&bytes[40], record.id.low, 8);
    std::memcpy(&bytes[48], record.head.data(), 32);
    std::memcpy(&bytes[80], record.tail.data(), 32);
    return bytes;
}

std::optional<AppendRecord> decodeAppendRecord(const uint8_t* data, size_t size) {
    if (size != appendRecordSize || std::memcmp(data, magic, 4) != 0 || get(data + 4, 4) != version)
        return std::nullopt;
    AppendRecord record;
    record.sizeBefore = get(data + 8, 8);
    record.sizeAfter = get(data + 16, 8);
    record.id = {get(data + 24, 8), get(data + 32, 8), get(data + 40, 8)};
    std::memcpy(record.head.data(), data + 48, 32);
    std::memcpy(record.tail.data(), data + 80, 32);
    return record;
}

std::u16string appendRecordPath(const std::u16string& firstPart) {
    return firstPart + u".kelvane-append";
}

RecordVerdict judgeAppendRecord(const AppendRecord& record, const FileId& now, uint64_t size,
                                const SpanDigest& digestOf) {
    if (record.id.known() && now.known() && record.id != now)
        return RecordVerdict::NotProven;
    // A first part that was empty names no bytes: such a record would fit any file.
    if (record.sizeBefore == 0)
        return RecordVerdict::NotProven;
    // A file that holds every byte the join was to write is never cut, nor one that lost bytes
    // the join never touched.
    const bool partlyAppended = size > record.sizeBefore && size < record.sizeAfter;
    if (size != record.sizeBefore && !partlyAppended)
        return RecordVerdict::NotProven;
    const ProofSpans spans = proofSpans(record.sizeBefore);
    Sha256Digest head, tail;
    if (!digestOf(0, spans.headLength, head) || head != record.head ||
        !digestOf(spans.tailStart, spans.tailLength, tail) || tail != record.tail)
        return RecordVerdict::NotProven;
    return partlyAppended ? RecordVerdict::Undo : RecordVerdict::Unchanged;
}
