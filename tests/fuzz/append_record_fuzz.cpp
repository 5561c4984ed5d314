// The append record reader takes any bytes a file can hold.
#include "join/append_record.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto record = decodeAppendRecord(data, size)) {
        const auto again = encodeAppendRecord(*record);
        if (size != again.size() || !std::equal(again.begin(), again.end(), data))
            std::abort();
    }
    return 0;
}
