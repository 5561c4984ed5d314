/*
 * Splits the input, read as little-endian UTF-16 with an odd last byte dropped, as a command line.
 */
#include "intake/command_line.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string line(size / 2, u'\0');
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    size_t total = 0;
    for (const CommandLineToken& t : tokenizeCommandLine(line)) {
        if (t.path.empty())
            std::abort();
        total += t.path.size();
    }
    // Splitting may drop characters but must not add or repeat any.
    if (total > line.size())
        std::abort();
    return 0;
}
