// The settings record and strings file readers take any bytes a file can hold.
#include "settings/settings_record.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto record = decodeSettingsRecord(data, size)) {
        // What was read is written back byte for byte, where the writer has the field.
        const auto again = encodeSettingsRecord(*record);
        auto back = decodeSettingsRecord(again.data(), again.size());
        if (!back || encodeSettingsRecord(*back) != again)
            std::abort();
    }
    return 0;
}
