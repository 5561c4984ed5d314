// What a rebuild can hold depends on the build: no vector of a 32-bit process holds 2 GiB or
// more, none of a 64-bit one 2^63 bytes. Each build tests its own.
#include "verify/par2_repair.h"

#include <gtest/gtest.h>

#include <new>

// A slice larger than a vector can be is memory that cannot be had, which the join reports and
// goes on from; any other failure would end the program.
TEST(Par2RebuildMemory, ASliceNoVectorCanHoldCannotBeHad) {
    const uint64_t tooLarge = uint64_t(std::vector<uint8_t>().max_size()) + 1;
    EXPECT_THROW(planPar2Rebuild(1, tooLarge, {0}, {0}), std::bad_alloc);
}
