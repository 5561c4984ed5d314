#include "base/paths.h"
#include "intake/open_buffer.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The buffer is exactly as large as the input, so any read past it is caught.
    const size_t units = size / 2;
    auto buffer = std::make_unique<char16_t[]>(units ? units : 1);
    for (size_t i = 0; i < units; ++i)
        buffer[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    const OpenSelection s = readOpenSelection(buffer.get(), units);
    for (const std::u16string& name : s.names)
        if (name.empty() || joinFolder(s.first, name).size() > maxPathUnits)
            std::abort();
    return 0;
}
