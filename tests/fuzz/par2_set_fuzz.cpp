// PAR 2.0 files come with downloads, so their reader takes any bytes, split here into two files
// after as many bytes as the first two (little-endian) say.
#include "verify/par2_packets.h"

#include <algorithm>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t* first = data + 2;
    size -= 2;
    const size_t split = std::min<size_t>(size_t(data[0] | data[1] << 8), size);
    const std::vector<Par2Source> sources{par2MemorySource(first, split),
                                          par2MemorySource(first + split, size - split)};
    const auto set = readPar2Set(sources);
    if (!set)
        return 0;
    check(set->sliceSize && set->sliceSize % 4 == 0);
    uint64_t slices = 0;
    for (const Par2File& f : set->files) {
        check(f.name.find('\0') == std::string::npos);
        const uint64_t count = par2SliceCountOf(f.length, set->sliceSize);
        check(f.slices.empty() || (f.described && f.slices.size() == count));
        if (set->complete)
            check(f.firstSlice == slices);
        slices += count;
    }
    check(!set->complete || (slices == set->sliceCount && slices <= par2SliceCountLimit));
    // Each recovery slice lies whole in its file, after its packet's header, once.
    for (size_t i = 0; i < set->recovery.size(); ++i) {
        const Par2RecoverySlice& r = set->recovery[i];
        check(r.source < sources.size() && r.offset >= 68);
        check(set->sliceSize <= sources[r.source].size - r.offset);
        for (size_t k = 0; k < i; ++k)
            check(set->recovery[k].exponent != r.exponent);
    }
    return 0;
}
