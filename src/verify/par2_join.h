// What a join does with a PAR 2.0 set beside its parts once a file of the set has not matched:
// finding its damaged slices, where the good slices a rebuild reads are, and where each rebuilt
// slice goes.
#pragma once

#include "hash/md5.h"
#include "verify/par2_packets.h"
#include "verify/par2_repair.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The check of one file of a set, slice by slice, from its bytes given in order in pieces of
// any size.
struct Par2SliceScan {
    const Par2File* file = nullptr;
    uint64_t sliceSize = 0;
    uint64_t offset = 0; // the bytes fed
    Md5Context md5{};
    uint32_t crc = 0;
    std::vector<uint32_t> bad; // the file's slices that did not match, by their index in it
};

Par2SliceScan beginPar2Scan(const Par2File& file, uint64_t sliceSize);
// Bytes past the file's length are not its own and are passed over.
void feedPar2Scan(Par2SliceScan& scan, const uint8_t* data, size_t size);
// The file's damaged slices, by their index in the set; those it was too short for included.
std::vector<uint32_t> endPar2Scan(Par2SliceScan& scan);

// The input slices a repair rebuilds, by their index in the set, rising: every slice of each
// file the join lacks (`absent`, a flag for each file of the set), and the damaged ones found.
std::vector<uint32_t> par2SlicesToRebuild(const Par2Set& set, const std::vector<bool>& absent,
                                          std::vector<uint32_t> damaged);

// Where rebuilt slice j goes: its file among the set's and the bytes of it in that file, cut to
// the file's length.
struct Par2SlicePlace {
    size_t file = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};
Par2SlicePlace par2SlicePlace(const Par2Set& set, uint32_t slice);

// The input slices a rebuild reads: those of the files present (by their place in the set's) that
// are not missing, in the set's order, with where their bytes are.
struct Par2GoodSlice {
    uint32_t slice = 0;
    Par2SlicePlace place;
};
std::vector<Par2GoodSlice> par2GoodSlices(const Par2Set& set, const std::vector<bool>& present,
                                          const std::vector<uint32_t>& missing);
