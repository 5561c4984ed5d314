// What reading and rebuilding a PAR 2.0 set can hold depends on the build: a 32-bit process has
// 2 GiB of address space, and no vector of it holds 2 GiB or more; none of a 64-bit one holds
// 2^63 bytes. Each build tests its own.
#include "verify/par2_packets.h"
#include "verify/par2_repair.h"

#include "par2_builder.h"

#include <gtest/gtest.h>

#include <new>

// A slice larger than a vector can be is memory that cannot be had, which the join reports and
// goes on from; any other failure would end the program.
TEST(Par2Memory, ASliceNoVectorCanHoldCannotBeHad) {
    const uint64_t tooLarge = uint64_t(std::vector<uint8_t>().max_size()) + 1;
    EXPECT_THROW(planPar2Rebuild(1, tooLarge, {0}, {0}, notStopped), std::bad_alloc);
}

// Every volume file of a set repeats the set's packets, the more often the more recovery slices
// it holds (a set in 50 volume files of another program's held 401 copies of each): a set whose
// copies come to more than a 32-bit process can hold is read as one copy of it.
TEST(Par2Memory, PacketsRepeatedPastTheAddressSpaceAreReadOnce) {
    const TestSet s = makeTestSet(64, {{"a.bin", patterned(1000, 1), {}}});
    // A creator packet of the largest length read, so that 2048 copies come to 2 GiB.
    const Bytes text(par2PacketSizeLimit - 64, 'k');
    const Bytes creator = par2Packet(s.id, creatorType, text);
    ASSERT_EQ(creator.size(), par2PacketSizeLimit);
    Bytes copy = s.main;
    for (const Bytes* packet : {&s.descriptions[0], &s.checksums[0], &creator})
        copy.insert(copy.end(), packet->begin(), packet->end());
    // No set fills the address space of a 64-bit build: there a few copies show the same.
    constexpr uint64_t copies = sizeof(void*) == 4 ? 2048 : 16;
    const Par2Source repeated{copies * copy.size(),
                              [&](uint64_t offset, uint8_t* buffer, size_t size) {
                                  for (size_t done = 0; done < size;) {
                                      const size_t at = size_t((offset + done) % copy.size());
                                      const size_t n = std::min(size - done, copy.size() - at);
                                      std::copy_n(copy.data() + at, n, buffer + done);
                                      done += n;
                                  }
                                  return size;
                              }};
    const std::optional<Par2Set> set = readPar2Set({repeated});
    ASSERT_TRUE(set && set->complete);
    ASSERT_EQ(set->files.size(), 1u);
    EXPECT_EQ(set->files[0].name, "a.bin");
    EXPECT_EQ(set->files[0].slices.size(), 16u);
    EXPECT_EQ(set->creator, std::string(text.begin(), text.end()));
}
