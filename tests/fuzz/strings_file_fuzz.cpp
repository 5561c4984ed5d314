/*
 * A folder decoded from any bytes must survive encoding and a second decoding.
 */
#include "settings/settings_record.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const StringsFileContent content = decodeStringsFile(data, size);
    if (content.hasFolder) {
        // The length counts one unit more than the folder holds: three units give 4.
        if (content.folderLength != int16_t(content.folder.size() + 1))
            std::abort();
        const auto bytes = encodeStringsFile(&content.folder);
        const StringsFileContent back = decodeStringsFile(bytes.data(), bytes.size());
        if (back.folder != content.folder)
            std::abort();
    }
    return 0;
}
