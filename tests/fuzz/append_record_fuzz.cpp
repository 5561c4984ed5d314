// The append record reader takes any bytes a file can hold.
#include "join/append_record.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto record = decodeAppendRecord(data, size)) {
        const auto again = encodeAppendRecord(*record);
        if (size != again.size() || !std::equal(again.begin(), again.end(), data))
            std::abort();
        // Judged against a file of any size whose spans all match: never a cut outside the
        // sizes the record gives.
        const auto matching = [&](uint64_t offset, uint64_t, Sha256Digest& digest) {
            digest = offset == 0 ? record->head : record->tail;
            return true;
        };
        for (uint64_t size : {record->sizeBefore, record->sizeBefore + 1, record->sizeAfter})
            if (judgeAppendRecord(*record, {}, size, matching) == RecordVerdict::Undo &&
                !(size > record->sizeBefore && size < record->sizeAfter))
                std::abort();
    }
    return 0;
}
