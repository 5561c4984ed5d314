/*
 * Checks that reading PAR 2.0 packets gives the right set and passes over whatever does not belong
 * to it. A small set is built packet by packet, laid out as the bytes of one or more files and
 * read back through memory sources. The damage cases each alter that packet list and then check
 * what is left: a bad packet costs only what it carried, while a set without a usable main packet
 * is no set. The last test reads fixture files instead, so that the reader is not checked against
 * the test builder alone.
 */
#include "verify/par2_packets.h"

#include "par2_builder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr uint64_t sliceSize = 64;

// 200 bytes make 4 slices, the last of 8 bytes, and 64 bytes make exactly one, so the set has 5.
// One name has a folder in it, which must come back unchanged.
TestSet twoFiles() {
    return makeTestSet(
        sliceSize, {{"movie.mkv.001", patterned(200, 1)}, {"sub/movie.mkv.002", patterned(64, 2)}});
}

Bytes joined(const std::vector<Bytes>& packets) {
    Bytes all;
    for (const Bytes& p : packets)
        put(all, p.data(), p.size());
    return all;
}

// Every packet of the set with the recovery slices of exponents 0 and 1 last.
std::vector<Bytes> allPackets(const TestSet& s) {
    // The cases below pick packets by index: 0 is the main packet, 1 and 2 the first file's
    // description and checksums, 3 and 4 the second's, 5 the creator, 6 and 7 the recovery slices.
    std::vector<Bytes> p{s.main,         s.descriptions[0], s.checksums[0], s.descriptions[1],
                         s.checksums[1], s.creator};
    p.push_back(recoveryPacket(s, 0));
    p.push_back(recoveryPacket(s, 1));
    return p;
}

// The order of `files` matters: a recovery slice names its source by index in this list.
std::optional<Par2Set> read(const std::vector<Bytes>& files) {
    std::vector<Par2Source> sources;
    for (const Bytes& f : files)
        sources.push_back(par2MemorySource(f.data(), f.size()));
    return readPar2Set(sources);
}

// Gives null when the set has no such file; the pointer is into `set` and lasts no longer than it.
const Par2File* named(const Par2Set& set, const std::string& name) {
    for (const Par2File& f : set.files)
        if (f.name == name)
            return &f;
    return nullptr;
}

TEST(Par2Packets, ReadsEveryFileSliceAndRecoverySliceOfAGoodSet) {
    const TestSet s = twoFiles();
    // The first six packets go to the index file and the two recovery packets to the volume.
    const std::vector<Bytes> packets = allPackets(s);
    // The index file, and a volume of packets again with the recovery slices, behind junk.
    const Bytes index = joined({packets.begin(), packets.begin() + 6});
    Bytes volume = patterned(70001, 9); // longer than a block, so a magic spans two
    // Where the first recovery data must be found: after the junk, the main packet, a 64-byte
    // packet header and the 4-byte exponent.
    const size_t firstRecovery = volume.size() + s.main.size() + 64 + 4;
    put(volume, s.main.data(), s.main.size());
    const Bytes tail = joined({packets.begin() + 6, packets.end()});
    put(volume, tail.data(), tail.size());

    const auto set = read({index, volume});
    ASSERT_TRUE(set);
    EXPECT_EQ(set->id, s.id);
    EXPECT_EQ(set->sliceSize, sliceSize);
    EXPECT_TRUE(set->complete);
    EXPECT_EQ(set->sliceCount, 5u);
    EXPECT_EQ(set->creator, "tests");
    ASSERT_EQ(set->files.size(), 2u);
    uint32_t slice = 0;
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Par2File& f = set->files[i];
        const Bytes& content = s.files[i].content;
        EXPECT_TRUE(f.described);
        EXPECT_EQ(f.name, s.files[i].name);
        EXPECT_EQ(f.length, content.size());
        EXPECT_EQ(f.md5, md5Of(content.data(), content.size()));
        // Slices are numbered through the set, so the second file starts where the first one's
        // slices end.
        EXPECT_EQ(f.firstSlice, slice);
        ASSERT_EQ(f.slices.size(), sliceCountOf(s.files[i], sliceSize));
        for (size_t k = 0; k < f.slices.size(); ++k) {
            const Bytes data = sliceOf(content, sliceSize, k);
            EXPECT_EQ(f.slices[k].md5, md5Of(data.data(), data.size()));
            uint32_t crc = crc32Start;
            crc32UpdateByTable(data.data(), data.size(), crc);
            // The running CRC is kept inverted, so it is flipped once more to get the value a
            // packet stores.
            EXPECT_EQ(f.slices[k].crc, ~crc);
        }
        slice += uint32_t(f.slices.size());
    }
    ASSERT_EQ(set->recovery.size(), 2u);
    for (uint32_t e = 0; e < 2; ++e) {
        const Par2RecoverySlice& r = set->recovery[e];
        EXPECT_EQ(r.exponent, e);
        // The volume is second in the list read, hence source 1.
        EXPECT_EQ(r.source, 1u);
        // A recovery packet is 64 + 4 + 64 = 132 bytes here, so the second one's data lies 132
        // bytes after the first one's.
        EXPECT_EQ(r.offset, firstRecovery + e * (64 + 4 + sliceSize));
        const Bytes data = recoveryData(s, e);
        EXPECT_TRUE(
            std::equal(data.begin(), data.end(), volume.begin() + std::ptrdiff_t(r.offset)));
    }
}

// A packet with another length in its header, which its MD5 does not cover.
Bytes withLength(Bytes packet, uint64_t length) {
    // The length takes the 8 bytes after the 8-byte magic, lowest byte first: 1 << 30 puts 0x40 in
    // byte 11 and zeros in the others.
    for (int i = 0; i < 8; ++i)
        packet[8 + i] = uint8_t(length >> (8 * i));
    return packet;
}

// `files` turns the good packets into the files to read; it gets its own copy of the list and may
// change it at will. `check` then looks at what was read.
struct SkipCase {
    const char* name;
    std::function<std::vector<Bytes>(const TestSet&, std::vector<Bytes>)> files;
    std::function<void(const TestSet&, const std::optional<Par2Set>&)> check;
};

// Expected when only the first description is lost. The main packet still lists the file, so its
// entry stays, but without a description its slices stay empty too, although their checksum packet
// is good. The other file and the recovery slices are not touched.
void firstFileUndescribed(const TestSet& s, const std::optional<Par2Set>& set) {
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->files[0].described);
    EXPECT_TRUE(set->files[0].slices.empty());
    EXPECT_TRUE(set->files[1].described);
    EXPECT_EQ(set->files[1].name, s.files[1].name);
    EXPECT_FALSE(set->complete);
    EXPECT_EQ(set->recovery.size(), 2u);
}

// Needs a set that was read, so the checks assert that before they call it.
std::vector<uint32_t> exponentsOf(const std::optional<Par2Set>& set) {
    std::vector<uint32_t> e;
    for (const Par2RecoverySlice& r : set->recovery)
        e.push_back(r.exponent);
    return e;
}

TEST(Par2Packets, SkipsDamagedAndForeignPackets) {
    const Md5Digest otherSet = md5Of(reinterpret_cast<const uint8_t*>("other"), 5);
    const SkipCase cases[] = {
        {"a byte of a body changed",
         [](const TestSet&, std::vector<Bytes> p) {
             // The header is 64 bytes, so byte 100 is in the body, and the packet's MD5 no longer
             // fits.
             p[1][100] ^= 1;
             return std::vector<Bytes>{joined(p)};
         },
         firstFileUndescribed},
        {"a packet of another set",
         [&](const TestSet&, std::vector<Bytes> p) {
             // The same body in a well-formed packet, so that the set id alone sets it apart.
             p[1] = par2Packet(otherSet, descriptionType, Bytes(p[1].begin() + 64, p[1].end()));
             return std::vector<Bytes>{joined(p)};
         },
         firstFileUndescribed},
        {"a body whose length is no multiple of 4",
         [](const TestSet& s, std::vector<Bytes> p) {
             // The packet is built anew around the longer body, so its MD5 fits and only the
             // length is wrong.
             Bytes body(p[1].begin() + 64, p[1].end());
             body.push_back('x');
             p[1] = par2Packet(s.id, descriptionType, body);
             return std::vector<Bytes>{joined(p)};
         },
         firstFileUndescribed},
        {"a length past the end of the file, the packets after it still found",
         [](const TestSet&, std::vector<Bytes> p) {
             // If the reader stepped ahead by this length it would miss all that follows; it has
             // to go on looking for the next magic instead.
             p[1] = withLength(p[1], 1 << 30);
             return std::vector<Bytes>{joined(p)};
         },
         firstFileUndescribed},
        {"a file cut inside its last packet",
         [](const TestSet&, std::vector<Bytes> p) {
             Bytes all = joined(p);
             // Four bytes less leave the packet of exponent 1 unfinished. Nothing but that
             // recovery slice is lost, so the set is still complete.
             all.resize(all.size() - 4);
             return std::vector<Bytes>{all};
         },
         [](const TestSet&, const std::optional<Par2Set>& set) {
             ASSERT_TRUE(set);
             EXPECT_TRUE(set->complete);
             EXPECT_EQ(exponentsOf(set), std::vector<uint32_t>{0});
         }},
        {"slice checksums for another number of slices",
         [](const TestSet& s, std::vector<Bytes> p) {
             // A slice's entry is a 16-byte MD5 and a 4-byte CRC, so 20 bytes less is one slice
             // too few. No entries are kept then, as the file would have slices without a
             // checksum; its description still makes the set complete.
             Bytes body(p[2].begin() + 64, p[2].end() - 20);
             p[2] = par2Packet(s.id, checksumsType, body);
             return std::vector<Bytes>{joined(p)};
         },
         [](const TestSet&, const std::optional<Par2Set>& set) {
             ASSERT_TRUE(set);
             EXPECT_TRUE(set->files[0].described);
             EXPECT_TRUE(set->files[0].slices.empty());
             EXPECT_TRUE(set->complete);
         }},
        {"recovery data shorter than a slice, and an exponent twice",
         [](const TestSet& s, std::vector<Bytes> p) {
             // Leaves 60 bytes of data after the exponent where a slice has 64.
             Bytes shortSlice(p[7].begin() + 64, p[7].end() - 4);
             // Changes the exponent from 1 to 2, so that the packet is dropped for its length and
             // not as a repeat.
             shortSlice[0] = 2;
             p.push_back(par2Packet(s.id, recoveryType, shortSlice));
             // Exponent 0 a second time, which must not be listed twice: one recovery slice cannot
             // stand in for two missing ones.
             p.push_back(p[6]);
             return std::vector<Bytes>{joined(p)};
         },
         [](const TestSet&, const std::optional<Par2Set>& set) {
             ASSERT_TRUE(set);
             EXPECT_EQ(exponentsOf(set), (std::vector<uint32_t>{0, 1}));
         }},
        {"a packet of a type not known",
         [](const TestSet& s, std::vector<Bytes> p) {
             // The length is given because the type has zero bytes inside, at which a plain
             // literal would end. The packet comes first, so the reader must get past it to find
             // the set.
             p.insert(p.begin(),
                      par2Packet(s.id, std::string_view("Client\0Private\0\0", 16), Bytes(8, 1)));
             return std::vector<Bytes>{joined(p)};
         },
         [](const TestSet&, const std::optional<Par2Set>& set) {
             ASSERT_TRUE(set);
             EXPECT_TRUE(set->complete);
             EXPECT_EQ(set->recovery.size(), 2u);
         }},
        {"the main packet damaged, a copy of it after",
         [](const TestSet& s, std::vector<Bytes> p) {
             // Byte 70 is byte 6 of the slice size; taken as it stands, the size would be 2^55 +
             // 64. The good copy comes last, so packets met before it must still count.
             p[0][70] ^= 0x80;
             p.push_back(s.main);
             return std::vector<Bytes>{joined(p)};
         },
         [](const TestSet& s, const std::optional<Par2Set>& set) {
             ASSERT_TRUE(set);
             EXPECT_EQ(set->id, s.id);
             EXPECT_TRUE(set->complete);
         }},
        {"a main packet with a slice size no multiple of 4",
         [](const TestSet& s, std::vector<Bytes> p) {
             Bytes body(s.main.begin() + 64, s.main.end());
             // Turns the slice size 64 into 63. No other main packet follows, so there is no set
             // to give.
             body[0] = 63;
             p[0] = par2Packet(s.id, mainType, body);
             return std::vector<Bytes>{joined(p)};
         },
         [](const TestSet&, const std::optional<Par2Set>& set) { EXPECT_FALSE(set); }},
        {"no main packet",
         [](const TestSet&, std::vector<Bytes> p) {
             // The slice size and the list of files are in the main packet alone, so the other
             // packets make no set without it.
             p.erase(p.begin());
             return std::vector<Bytes>{joined(p)};
         },
         [](const TestSet&, const std::optional<Par2Set>& set) { EXPECT_FALSE(set); }},
    };
    const TestSet s = twoFiles();
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh packet list, so no change carries over to the next.
        c.check(s, read(c.files(s, allPackets(s))));
    }
}

TEST(Par2Packets, ReadsASetMadeByAnotherProgram) {
    const Bytes index = fixture("set.par2"), volume = fixture("set.vol0+3.par2");
    ASSERT_FALSE(index.empty());
    ASSERT_FALSE(volume.empty());
    const auto set = read({index, volume});
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->complete);
    EXPECT_EQ(set->sliceSize, 512u);
    // 3000 bytes take 6 slices of 512 and 1234 bytes take 3.
    EXPECT_EQ(set->sliceCount, 9u);
    EXPECT_FALSE(set->creator.empty());
    EXPECT_EQ(exponentsOf(set), (std::vector<uint32_t>{0, 1, 2}));
    for (int k : {1, 2}) {
        const Bytes content = fixtureContent(k, k == 1 ? 3000 : 1234);
        const Par2File* f = named(*set, "data.00" + std::to_string(k));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->length, content.size());
        EXPECT_EQ(f->md5, md5Of(content.data(), content.size()));
        // Both files are shorter than 16 KiB, so the MD5 of the first 16 KiB is that of the whole
        // file.
        EXPECT_EQ(f->md5First16k, md5Of(content.data(), content.size()));
        // Adding 511 rounds up: 3511 / 512 is 6.
        ASSERT_EQ(f->slices.size(), (content.size() + 511) / 512);
        // The last slices hold only 440 and 210 bytes of their files, the case where a reader and
        // another program's writer could disagree.
        const Bytes last = sliceOf(content, 512, f->slices.size() - 1);
        EXPECT_EQ(f->slices.back().md5, md5Of(last.data(), last.size()));
    }
}

} // namespace
