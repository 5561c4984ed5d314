// The reader of a PAR 2.0 recovery set from the bytes of any number of its .par2 files: the
// packets of the main, file description, input file slice checksum, recovery slice and creator
// types. A packet is taken only whole, with its MD5 right and its lengths multiples of 4, and
// of the set; anything else is skipped, and the next packet is looked for past its start. A copy
// of a packet taken (of the same MD5) is passed over. Recovery data is not held: the reader says
// where each recovery slice's data lies.
#pragma once

#include "hash/md5.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One .par2 file: its size, and a way to read size bytes at an offset into a buffer, which
// returns how many it read (fewer only at an error or the end).
struct Par2Source {
    uint64_t size = 0;
    std::function<size_t(uint64_t offset, uint8_t* buffer, size_t size)> read;
};

struct Par2SliceChecksum {
    Md5Digest md5 = {};
    uint32_t crc = 0; // the final CRC-32 of the slice, zeros past the file's end included
};

struct Par2File {
    Md5Digest id = {};
    bool described = false; // its file description packet was found, and what follows with it
    std::string name;       // as the set gives it, '/' between folders, its zero padding removed
    uint64_t length = 0;
    Md5Digest md5 = {};
    Md5Digest md5First16k = {}; // of its first 16 KiB, or all of it when shorter
    // One for each of its slices, when its input file slice checksum packet was found; none
    // otherwise.
    std::vector<Par2SliceChecksum> slices;
    // The index in the set of its first slice, which gives its slices' constants; known only
    // when the set is complete.
    uint32_t firstSlice = 0;
};

struct Par2RecoverySlice {
    uint32_t exponent = 0;
    size_t source = 0;   // the .par2 file it lies in, by its place among those read
    uint64_t offset = 0; // where its data starts in that file; it is sliceSize bytes long
};

struct Par2Set {
    Md5Digest id = {};
    uint64_t sliceSize = 0;
    // The files of the recovery set in the order of the main packet, which is the order of
    // their slices in the set.
    std::vector<Par2File> files;
    // The files of its non-recovery set, which the main packet names after the others: the set
    // holds no slices of them, but describes them as it does the others.
    std::vector<Par2File> others;
    // Every file of the recovery set was described; only then are the slices numbered.
    bool complete = false;
    uint32_t sliceCount = 0; // of all its files, when complete; at most par2SliceCountLimit
    // One for each exponent found, in the order found.
    std::vector<Par2RecoverySlice> recovery;
    std::string creator; // the creator packet's text, its zero padding removed; empty if none
};

// The most input slices a set can have: the constants of order 65535.
inline constexpr uint32_t par2SliceCountLimit = 32768;
// Main, file description, input file slice checksum and creator packets longer than this are
// taken for damaged: one for the most slices the format allows is shorter.
inline constexpr uint64_t par2PacketSizeLimit = 1 << 20;

// The slices of a file of the given length.
uint64_t par2SliceCountOf(uint64_t length, uint64_t sliceSize);

// The set of the first good main packet found in the files, in the order given; none when there
// is no such packet, or when the set's files have more than par2SliceCountLimit slices. Packets
// of other sets are skipped.
std::optional<Par2Set> readPar2Set(const std::vector<Par2Source>& sources);

// A source over bytes in memory, which must outlive it.
Par2Source par2MemorySource(const uint8_t* data, size_t size);
