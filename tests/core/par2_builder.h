// PAR 2.0 sets made in the tests: the packets of a set over some files, with their recovery
// slices computed by the definition, one input slice at a time.
#pragma once

#include "hash/crc32.h"
#include "hash/md5.h"
#include "verify/gf16.h"
#include "verify/par2_repair.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline Md5Digest md5Of(const uint8_t* data, size_t size) {
    Md5Context c;
    md5Init(c);
    md5Update(c, data, size);
    Md5Digest d;
    md5Final(c, d);
    return d;
}

inline void put(Bytes& to, const void* data, size_t size) {
    // Copied rather than inserted: GCC 12 takes an insert here, inlined at -O3 in the 32-bit
    // build, for a write past the vector.
    if (size == 0)
        return;
    const size_t at = to.size();
    to.resize(at + size);
    std::memcpy(to.data() + at, data, size);
}

inline void putLe(Bytes& to, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        to.push_back(uint8_t(value >> (8 * i)));
}

inline const std::string_view mainType("PAR 2.0\0Main\0\0\0\0", 16);
inline const std::string_view descriptionType("PAR 2.0\0FileDesc", 16);
inline const std::string_view checksumsType("PAR 2.0\0IFSC\0\0\0\0", 16);
inline const std::string_view recoveryType("PAR 2.0\0RecvSlic", 16);
inline const std::string_view creatorType("PAR 2.0\0Creator\0", 16);

// A packet with its header; its length is what the body makes it unless told otherwise.
inline Bytes par2Packet(const Md5Digest& set, std::string_view type, const Bytes& body) {
    Bytes signed_;
    put(signed_, set.data(), 16);
    put(signed_, type.data(), 16);
    put(signed_, body.data(), body.size());
    Bytes packet;
    put(packet, "PAR2\0PKT", 8);
    putLe(packet, 32 + signed_.size(), 8);
    const Md5Digest digest = md5Of(signed_.data(), signed_.size());
    put(packet, digest.data(), 16);
    put(packet, signed_.data(), signed_.size());
    return packet;
}

inline void padTo4(Bytes& b) {
    while (b.size() % 4)
        b.push_back(0);
}

struct TestFile {
    std::string name;
    Bytes content;
    Md5Digest id = {};
};

// The slice of a file, padded with zeros to the slice size.
inline Bytes sliceOf(const Bytes& content, uint64_t sliceSize, uint64_t index) {
    Bytes slice(static_cast<size_t>(sliceSize));
    const size_t from = size_t(index * sliceSize);
    std::copy(content.begin() + std::ptrdiff_t(from),
              content.begin() + std::ptrdiff_t(std::min(content.size(), from + slice.size())),
              slice.begin());
    return slice;
}

inline size_t sliceCountOf(const TestFile& f, uint64_t sliceSize) {
    return size_t((f.content.size() + sliceSize - 1) / sliceSize);
}

struct TestSet {
    uint64_t sliceSize = 0;
    std::vector<TestFile> files;  // in the main packet's order
    std::vector<TestFile> others; // of the non-recovery set, named by the main packet after them
    Md5Digest id = {};
    Bytes main;
    std::vector<Bytes> descriptions, checksums; // one of each for each file, then the others'
    Bytes creator;
};

inline Md5Digest par2FileId(const TestFile& f) {
    Bytes idBody;
    const Md5Digest first = md5Of(f.content.data(), std::min<size_t>(f.content.size(), 16384));
    put(idBody, first.data(), 16);
    putLe(idBody, f.content.size(), 8);
    put(idBody, f.name.data(), f.name.size());
    return md5Of(idBody.data(), idBody.size());
}

inline Bytes descriptionPacket(const Md5Digest& set, const TestFile& f) {
    Bytes d;
    put(d, f.id.data(), 16);
    const Md5Digest whole = md5Of(f.content.data(), f.content.size());
    put(d, whole.data(), 16);
    const Md5Digest first = md5Of(f.content.data(), std::min<size_t>(f.content.size(), 16384));
    put(d, first.data(), 16);
    putLe(d, f.content.size(), 8);
    put(d, f.name.data(), f.name.size());
    padTo4(d);
    return par2Packet(set, descriptionType, d);
}

// `others` make the non-recovery set: described, without slices of the set.
inline TestSet makeTestSet(uint64_t sliceSize, std::vector<TestFile> files,
                           std::vector<TestFile> others = {}) {
    TestSet set;
    set.sliceSize = sliceSize;
    for (TestFile& f : others)
        f.id = par2FileId(f);
    for (TestFile& f : files) {
        f.id = par2FileId(f);
    }
    std::sort(files.begin(), files.end(), [](const TestFile& a, const TestFile& b) {
        return std::lexicographical_compare(a.id.rbegin(), a.id.rend(), b.id.rbegin(), b.id.rend());
    });
    Bytes main;
    putLe(main, sliceSize, 8);
    putLe(main, files.size(), 4);
    for (const TestFile& f : files)
        put(main, f.id.data(), 16);
    for (const TestFile& f : others)
        put(main, f.id.data(), 16);
    set.id = md5Of(main.data(), main.size());
    set.main = par2Packet(set.id, mainType, main);

    for (const TestFile& f : files) {
        set.descriptions.push_back(descriptionPacket(set.id, f));

        Bytes c;
        put(c, f.id.data(), 16);
        for (size_t i = 0; i < sliceCountOf(f, sliceSize); ++i) {
            const Bytes slice = sliceOf(f.content, sliceSize, i);
            const Md5Digest md5 = md5Of(slice.data(), slice.size());
            put(c, md5.data(), 16);
            uint32_t crc = crc32Start;
            crc32UpdateByTable(slice.data(), slice.size(), crc);
            putLe(c, ~crc, 4);
        }
        set.checksums.push_back(par2Packet(set.id, checksumsType, c));
    }
    for (const TestFile& f : others)
        set.descriptions.push_back(descriptionPacket(set.id, f));
    Bytes creator;
    put(creator, "tests", 5);
    padTo4(creator);
    set.creator = par2Packet(set.id, creatorType, creator);
    set.files = std::move(files);
    set.others = std::move(others);
    return set;
}

// The recovery slice of an exponent: the sum of every input slice times its constant raised to
// the exponent.
inline Bytes recoveryData(const TestSet& set, uint32_t exponent) {
    Bytes data(static_cast<size_t>(set.sliceSize));
    size_t total = 0;
    for (const TestFile& f : set.files)
        total += sliceCountOf(f, set.sliceSize);
    const std::vector<uint32_t> logs = par2ConstantLogs(uint32_t(total));
    size_t index = 0;
    for (const TestFile& f : set.files)
        for (size_t i = 0; i < sliceCountOf(f, set.sliceSize); ++i, ++index) {
            const Bytes slice = sliceOf(f.content, set.sliceSize, i);
            gf16MultiplyAddPortable(data.data(), slice.data(), slice.size(),
                                    gf16Power(gf16Exp2(logs[index]), exponent));
        }
    return data;
}

inline Bytes recoveryPacket(const TestSet& set, uint32_t exponent) {
    Bytes body;
    putLe(body, exponent, 4);
    const Bytes data = recoveryData(set, exponent);
    put(body, data.data(), data.size());
    return par2Packet(set.id, recoveryType, body);
}

inline Bytes patterned(size_t size, uint32_t seed) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = uint8_t(x >> 16);
    }
    return b;
}

// The set in fixtures/par2, made by another program over two files made here:
// par2 create -s512 -c3 -n1 set.par2 data.001 data.002, where data.001 has 3000 bytes and
// data.002 1234, byte i of data.00k being (7i + 13k + 29 (i >> 8)) mod 256.
inline Bytes fixtureContent(int k, size_t size) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = uint8_t(i * 7 + size_t(k) * 13 + (i >> 8) * 29);
    return b;
}

inline Bytes fixture(const char* name) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "par2" / name;
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stop of a rebuild that is never asked to stop.
inline const std::atomic<bool> notStopped{false};

// Adds pieces of slices, all from `offset` in theirs, to a rebuild as a join does, and waits for
// the workers.
inline void addPieces(Par2Rebuild& rebuild, bool recovery, uint64_t offset,
                      std::vector<Par2Piece> list, WorkShare& workers) {
    Par2Pieces pieces{offset, recovery, std::move(list), {}};
    setPar2Factors(rebuild, pieces);
    startAddingPar2Pieces(rebuild, pieces, workers);
    workers.wait();
}
