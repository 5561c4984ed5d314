// The repair of a joined file from the PAR 2.0 set beside its parts: the damaged slices of the
// parts (or of the joined file, for a set made over it) are rebuilt from the set and written
// into the output at their places; the parts are never changed.
#pragma once

#include "verify/checksum_check.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct OutputRepair {
    enum Kind {
        Repaired,    // the output now matches every MD5 of the set that it holds
        Shortfall,   // the set has too few recovery slices
        Stopped,     // a stop was asked for; what was rebuilt may not all be written
        NotRepaired, // the set cannot say what to rebuild, a file could not be read or
                     // written, or the output still differs
    } kind = NotRepaired;
    uint32_t slices = 0;  // rebuilt, or the more recovery slices needed
    bool changed = false; // the output was written to: it is no longer what the join copied
};

// Whether the set found can take on the damage the join found: it names the output (which
// differs wherever a part does), or every part that differs, with that part's size.
bool par2CanRepair(const ChecksumPlan& plan, const ChecksumVerdict& verdict,
                   const std::vector<uint64_t>& sizes);

// Repairs the output of a complete normal join of `parts` with their `sizes`, in which the
// parts flagged `absent` (those the set names that the folder lacks) have their room but not
// their bytes; gives up, as Stopped, once `stop` is set. `progress` is told, in thousandths,
// how far the reading it does has come. Throws std::bad_alloc when the slices to rebuild cannot
// be held.
OutputRepair repairOutput(const Par2SetFound& par2, const ChecksumVerdict& verdict,
                          const std::vector<std::wstring>& parts,
                          const std::vector<uint64_t>& sizes, const std::vector<bool>& absent,
                          const std::wstring& outputPath, const std::atomic<bool>& stop,
                          const std::function<void(uint32_t thousandths)>& progress);
