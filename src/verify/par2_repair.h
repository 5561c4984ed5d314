// Rebuilding the input slices of a PAR 2.0 set that are damaged or missing from its recovery
// slices: the Reed-Solomon code over GF(2^16). The matrix is solved once, when the rebuild is
// planned; then the good input slices and the chosen recovery slices are streamed through it in
// any order and in pieces of any size, and only the slices being rebuilt are held. Pieces of
// many slices are added at once, by many threads, each to its share of the bytes of every
// rebuilt slice: that share stays in its processor's cache while every piece is added to it.
#pragma once

#include "verify/work_share.h"

#include <atomic>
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
    std::vector<uint16_t> inverse;      // missing.size() squared, a column per chosen exponent
    std::vector<uint32_t> constantLogs; // of every input slice
};

// Plans the rebuild of the missing input slices (each below sliceCount) of a set of sliceCount
// input slices from the recovery slices with the given exponents, and sets aside a zeroed slice
// for each (std::bad_alloc when they cannot be had). With no missing slice there is nothing to
// do and nothing is needed. The solving grows with the cube of the slices missing, to minutes
// for thousands: once `stop` is set it gives up, and nothing is planned.
Par2Rebuild planPar2Rebuild(uint32_t sliceCount, uint64_t sliceSize, std::vector<uint32_t> missing,
                            const std::vector<uint32_t>& exponents, const std::atomic<bool>& stop);

// Pieces of good input slices (not missing) or of the chosen recovery slices, each from the same
// offset in its slice. An input slice that ends a file is short, and its bytes past the end are
// zeros that need not be added.
struct Par2Piece {
    uint32_t slice = 0; // an input slice's index in the set, or the place of a recovery
                        // slice's exponent in rebuild.exponents
    const uint8_t* data = nullptr;
    size_t size = 0;
};
struct Par2Pieces {
    uint64_t offset = 0;
    bool recovery = false;
    std::vector<Par2Piece> pieces;
    std::vector<uint16_t> factors; // by setPar2Factors: piece i's in rebuilt slice j at i * m + j
};

// Works out what each piece is multiplied by for each rebuilt slice.
void setPar2Factors(const Par2Rebuild& rebuild, Par2Pieces& pieces);
// Adds the pieces to the rebuilt slices, over the threads of `workers`, and returns at once; the
// pieces' bytes must stay until workers.wait() has returned.
void startAddingPar2Pieces(Par2Rebuild& rebuild, const Par2Pieces& pieces, WorkShare& workers);
