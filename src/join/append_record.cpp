#include "join/append_record.h"

namespace {

constexpr uint8_t magic[4] = {'K', 'V', 'A', 'R'};
constexpr uint32_t version = 1;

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

std::array<uint8_t, appendRecordSize> encodeAppendRecord(const AppendRecord& record) {
    std::array<uint8_t, appendRecordSize> bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[i] = magic[i];
    put(&bytes[4], version, 4);
    put(&bytes[8], record.size, 8);
    put(&bytes[16], record.volume, 8);
    put(&bytes[24], record.idHigh, 8);
    put(&bytes[32], record.idLow, 8);
    return bytes;
}

std::optional<AppendRecord> decodeAppendRecord(const uint8_t* data, size_t size) {
    if (size != appendRecordSize || data[0] != magic[0] || data[1] != magic[1] ||
        data[2] != magic[2] || data[3] != magic[3] || get(data + 4, 4) != version)
        return std::nullopt;
    return AppendRecord{get(data + 8, 8), get(data + 16, 8), get(data + 24, 8), get(data + 32, 8)};
}

std::u16string appendRecordPath(const std::u16string& firstPart) {
    return firstPart + u".kelvane-append";
}

bool recordFits(const AppendRecord& record, uint64_t volume, uint64_t idHigh, uint64_t idLow,
                uint64_t size) {
    const bool recordedId = record.idHigh != 0 || record.idLow != 0;
    const bool currentId = idHigh != 0 || idLow != 0;
    if (recordedId && currentId &&
        (record.volume != volume || record.idHigh != idHigh || record.idLow != idLow))
        return false;
    return size >= record.size;
}
