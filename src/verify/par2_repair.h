// Rebuilding the input slices of a PAR 2.0 set that are damaged or missing from its recovery
// slices: the Reed-Solomon code over GF(2^16). The matrix is solved once, when the rebuild is
// planned; then the good input slices and the chosen recovery slices are streamed through it in
// any order and in pieces of any size, and only the slices being rebuilt are held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The base-2 logarithms of the constants of the first count input slices: the constant of a
// slice is 2^n for the next n, counting from 1, that is a multiple of none of 3, 5, 17 and 257,
// so that its order is 65535.
std::vector<uint32_t> par2ConstantLogs(uint32_t count);

struct Par2Rebuild {
    uint64_t sliceSize = 0;
    std::vector<uint32_t> missing;   // the input slices rebuilt, by their index in the set, rising
    std::vector<uint32_t> exponents; // the recovery slices they are rebuilt from, as many
    // When nonzero, the set cannot repair the damage: at least this many more recovery slices
    // would be needed, and the rest is empty.
    uint32_t shortfall = 0;
    // Each rebuilt slice as far as it has been summed; once every good input slice and every
    // chosen recovery slice has been added, it is the slice, with the zeros past a file's end.
    std::vector<std::vector<uint8_t>> slices;

    // What the pieces are multiplied by, from the matrix's inverse: row j is missing[j]'s.
    std::vector<uint16_t> inverse;        // missing.size() squared, a column per chosen exponent
    std::vector<uint32_t> constantLogs;   // of every input slice
    uint32_t coefficientsOf = UINT32_MAX; // the good input slice whose coefficients are kept
    std::vector<uint16_t> coefficients;
};

// Plans the rebuild of the missing input slices (each below sliceCount) of a set of sliceCount
// input slices from the recovery slices with the given exponents, and sets aside a zeroed slice
// for each (std::bad_alloc when they cannot be had). With no missing slice there is nothing to
// do and nothing is needed.
Par2Rebuild planPar2Rebuild(uint32_t sliceCount, uint64_t sliceSize, std::vector<uint32_t> missing,
                            const std::vector<uint32_t>& exponents);

// Adds size bytes of good input slice `slice` (one not missing), from offset in it on; a slice
// that ends a file is short, and its bytes past the end are zeros that need not be added.
void addPar2InputBytes(Par2Rebuild& rebuild, uint32_t slice, uint64_t offset, const uint8_t* data,
                       size_t size);
// Adds size bytes of the recovery slice of rebuild.exponents[which], from offset in it on.
void addPar2RecoveryBytes(Par2Rebuild& rebuild, size_t which, uint64_t offset, const uint8_t* data,
                          size_t size);
