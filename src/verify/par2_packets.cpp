/*
 * Reads a PAR 2.0 set out of one or more sources that may be damaged or hold repeated packets.
 * Each source is searched for the magic sequence, and a packet is taken when its length fits and
 * its MD5 matches. The first well-formed main packet then fixes the set, its slice size and its
 * files, and packets of other sets are dropped. Descriptions, slice checksums and recovery slices
 * are filled in after that, in an order that matters, as each step relies on values from the one
 * before.
 */
#include "verify/par2_packets.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

namespace {

// In the header the magic takes bytes 0 to 7, the packet's length 8 to 15, its MD5 16 to 31, the
// set id 32 to 47 and the type 48 to 63.
constexpr size_t headerSize = 64;
constexpr size_t blockSize = 64 << 10;
constexpr char magic[8] = {'P', 'A', 'R', '2', '\0', 'P', 'K', 'T'};

enum class Kind : uint8_t { Main, FileDescription, SliceChecksums, RecoverySlice, Creator, Other };

Kind kindOf(const uint8_t* type) {
    static constexpr struct {
        // Sixteen bytes of type and the literal's closing zero. The types hold zeros themselves,
        // so they are compared as memory and not as strings.
        char type[17];
        Kind kind;
    } kinds[] = {{"PAR 2.0\0Main\0\0\0\0", Kind::Main},
                 {"PAR 2.0\0FileDesc", Kind::FileDescription},
                 {"PAR 2.0\0IFSC\0\0\0\0", Kind::SliceChecksums},
                 {"PAR 2.0\0RecvSlic", Kind::RecoverySlice},
                 {"PAR 2.0\0Creator\0", Kind::Creator}};
    for (const auto& k : kinds)
        if (!std::memcmp(type, k.type, 16))
            return k.kind;
    return Kind::Other;
}

// Built byte by byte, so the result doesn't depend on the processor's byte order or on alignment.
uint64_t le64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

Md5Digest digestAt(const uint8_t* p) {
    Md5Digest d;
    std::memcpy(d.data(), p, d.size());
    return d;
}

// A text field: its zero padding, and anything after a zero, is not part of it.
std::string textOf(const uint8_t* p, size_t size) {
    return std::string(reinterpret_cast<const char*>(p), std::find(p, p + size, 0) - p);
}

struct Packet {
    Md5Digest set;
    Kind kind;
    std::vector<uint8_t> body; // but for a recovery slice's, of which only its place is kept
    Md5Digest md5;             // of the packet, which a copy of it has too
    size_t source;
    uint64_t bodyOffset;
    uint64_t bodyLength;
};

// Where the magic sequence next starts at or after from, if anywhere.
std::optional<uint64_t> findMagic(const Par2Source& source, uint64_t from) {
    std::vector<uint8_t> block(blockSize);
    // Stops where a whole header no longer fits.
    while (from + headerSize <= source.size) {
        const size_t want = size_t(std::min<uint64_t>(blockSize, source.size - from));
        const size_t got = source.read(from, block.data(), want);
        const auto end = block.begin() + std::ptrdiff_t(got);
        const auto found = std::search(block.begin(), end, magic, magic + sizeof magic);
        if (found != end)
            return from + uint64_t(found - block.begin());
        if (got < want || got < sizeof magic)
            return {};
        // Blocks overlap by seven bytes: after a full block of 65536 at 0 the next starts at
        // 65529, so a sequence starting at 65530 is found there.
        from += got - (sizeof magic - 1); // a magic sequence may span two blocks
    }
    return {};
}

// The packet starting at a magic sequence, if it is whole and its MD5 right.
std::optional<Packet> packetAt(const Par2Source& source, size_t index, uint64_t at) {
    uint8_t header[headerSize];
    if (source.read(at, header, headerSize) != headerSize)
        return {};
    const uint64_t length = le64(header + 8);
    // A length below the header's would make the body length wrap around. The length is compared
    // with what is left after at, which avoids a sum that could overflow.
    if (length < headerSize || length % 4 || length > source.size - at)
        return {};
    Packet packet{digestAt(header + 32), kindOf(header + 48), {}, digestAt(header + 16), index,
                  at + headerSize,       length - headerSize};
    // Other bodies are hashed block by block without being held in memory, so the size limit
    // doesn't apply to them.
    const bool keep = packet.kind != Kind::RecoverySlice && packet.kind != Kind::Other;
    if (keep && length > par2PacketSizeLimit)
        return {};
    // The body starts with a 4-byte exponent, which readPar2Set takes off the body length without
    // checking again.
    if (packet.kind == Kind::RecoverySlice && packet.bodyLength < 4)
        return {};

    // The MD5 covers the set id, the type and the body.
    Md5Context md5;
    md5Init(md5);
    md5Update(md5, header + 32, 32);
    std::vector<uint8_t> block(size_t(std::min<uint64_t>(blockSize, packet.bodyLength)));
    for (uint64_t done = 0; done < packet.bodyLength;) {
        const size_t want = size_t(std::min<uint64_t>(block.size(), packet.bodyLength - done));
        if (source.read(packet.bodyOffset + done, block.data(), want) != want)
            return {};
        md5Update(md5, block.data(), want);
        // Of a recovery slice just the exponent is kept, from the first block, which holds at
        // least 4 bytes by the check above.
        if (keep || (packet.kind == Kind::RecoverySlice && done == 0))
            packet.body.insert(packet.body.end(), block.begin(),
                               block.begin() + std::ptrdiff_t(keep ? want : 4));
        done += want;
    }
    Md5Digest digest;
    md5Final(md5, digest);
    if (std::memcmp(digest.data(), header + 16, 16))
        return {};
    return packet;
}

// The packets of a source, but for those that repeat one taken before (`taken` holds their MD5s),
// as every volume file of a set repeats the set's own, many times over.
std::vector<Packet> packetsOf(const Par2Source& source, size_t index, std::set<Md5Digest>& taken) {
    std::vector<Packet> packets;
    uint64_t from = 0;
    while (const auto at = findMagic(source, from)) {
        if (auto packet = packetAt(source, index, *at)) {
            // Going on after the whole packet keeps a magic sequence inside a sound body from
            // being taken for a packet.
            from = *at + headerSize + packet->bodyLength;
            if (taken.insert(packet->md5).second)
                packets.push_back(std::move(*packet));
        } else {
            from = *at + 1; // its length may be what is damaged: look inside it too
        }
    }
    return packets;
}

// The files of a well-formed main packet body, into the set; false when it is not well formed.
bool readMain(const std::vector<uint8_t>& body, Par2Set& set) {
    // Eight bytes of slice size, four of file count, then 16-byte ids. A body of 60 bytes with a
    // count of 2 has 48 bytes of ids: two for files and one for others.
    if (body.size() < 12)
        return false;
    const uint64_t sliceSize = le64(body.data());
    const uint64_t count = le32(body.data() + 8);
    const uint64_t rest = body.size() - 12;
    // All checks come before the first write, so a refused body leaves the set untouched for the
    // next candidate. The nonzero slice size is what par2SliceCountOf divides by.
    if (!sliceSize || sliceSize % 4 || count * 16 > rest || (rest - count * 16) % 16)
        return false;
    set.sliceSize = sliceSize;
    set.files.resize(size_t(count));
    for (size_t i = 0; i < count; ++i)
        set.files[i].id = digestAt(body.data() + 12 + 16 * i);
    set.others.resize((rest - count * 16) / 16);
    for (size_t i = 0; i < set.others.size(); ++i)
        set.others[i].id = digestAt(body.data() + 12 + 16 * (count + i));
    return true;
}

Par2File* fileOf(std::vector<Par2File>& files, const uint8_t* id) {
    for (Par2File& file : files)
        if (!std::memcmp(file.id.data(), id, 16))
            return &file;
    return nullptr;
}

void readDescription(const std::vector<uint8_t>& body, Par2Set& set) {
    if (body.size() < 56)
        return;
    Par2File* file = fileOf(set.files, body.data());
    if (!file)
        file = fileOf(set.others, body.data());
    // The first description of a file wins; a later one can't change the length its slices are
    // counted by.
    if (!file || file->described)
        return;
    file->described = true;
    file->md5 = digestAt(body.data() + 16);
    file->md5First16k = digestAt(body.data() + 32);
    file->length = le64(body.data() + 48);
    file->name = textOf(body.data() + 56, body.size() - 56);
}

void readSliceChecksums(const std::vector<uint8_t>& body, Par2Set& set) {
    if (body.size() < 16 || (body.size() - 16) % 20)
        return;
    Par2File* file = fileOf(set.files, body.data());
    const size_t count = (body.size() - 16) / 20;
    // The count must be the one the file's length calls for, so a file has either all its slice
    // checksums or none. The first set of them wins.
    if (!file || !file->described || !file->slices.empty() ||
        count != par2SliceCountOf(file->length, set.sliceSize))
        return;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = body.data() + 16 + 20 * i;
        file->slices.push_back({digestAt(p), le32(p + 16)});
    }
}

} // namespace

uint64_t par2SliceCountOf(uint64_t length, uint64_t sliceSize) {
    // Rounds up without adding to length, which could overflow: 250 bytes in slices of 100 make 3,
    // and 0 bytes make 0. The slice size must not be 0.
    return length / sliceSize + (length % sliceSize != 0);
}

std::optional<Par2Set> readPar2Set(const std::vector<Par2Source>& sources) {
    std::vector<Packet> packets;
    std::set<Md5Digest> taken;
    for (size_t i = 0; i < sources.size(); ++i) {
        std::vector<Packet> more = packetsOf(sources[i], i, taken);
        std::move(more.begin(), more.end(), std::back_inserter(packets));
    }

    Par2Set set;
    // The search also does the reading: readMain fills the set for the packet it accepts.
    const auto main = std::find_if(packets.begin(), packets.end(), [&](const Packet& p) {
        return p.kind == Kind::Main && readMain(p.body, set);
    });
    if (main == packets.end())
        return {};
    // Copied before the erasing below, which invalidates main.
    set.id = main->set;
    std::erase_if(packets, [&](const Packet& p) { return p.set != set.id; });

    // Descriptions first, since a file's slice checksums are checked against its length.
    for (const Packet& p : packets)
        if (p.kind == Kind::FileDescription)
            readDescription(p.body, set);
    for (const Packet& p : packets)
        if (p.kind == Kind::SliceChecksums)
            readSliceChecksums(p.body, set);

    set.complete = std::all_of(set.files.begin(), set.files.end(),
                               [](const Par2File& f) { return f.described; });
    // Numbering needs the length of every file, so an incomplete set gets no firstSlice values or
    // slice count.
    if (set.complete) {
        uint64_t slices = 0;
        for (Par2File& file : set.files) {
            // Files of 3 and 2 slices start at 0 and 3, for a total of 5.
            file.firstSlice = uint32_t(slices);
            slices += par2SliceCountOf(file.length, set.sliceSize);
            if (slices > par2SliceCountLimit)
                return {};
        }
        set.sliceCount = uint32_t(slices);
    }

    for (const Packet& p : packets) {
        if (p.kind == Kind::Creator && set.creator.empty())
            set.creator = textOf(p.body.data(), p.body.size());
        // The kind is tested first, as other bodies may be shorter than 4 bytes. A slice of
        // another size than the set's is passed over.
        if (p.kind != Kind::RecoverySlice || p.bodyLength - 4 != set.sliceSize)
            continue;
        const uint32_t exponent = le32(p.body.data());
        // One slice is kept for each exponent, the first found.
        if (std::none_of(set.recovery.begin(), set.recovery.end(),
                         [&](const Par2RecoverySlice& r) { return r.exponent == exponent; }))
            set.recovery.push_back({exponent, p.source, p.bodyOffset + 4});
    }
    return set;
}

// The source refers to the caller's bytes without copying them, so they must outlive it. A read at
// the end comes back short, or 0 past it, which is how the readers above notice missing data.
Par2Source par2MemorySource(const uint8_t* data, size_t size) {
    return {size, [data, size](uint64_t offset, uint8_t* buffer, size_t count) -> size_t {
                if (offset >= size)
                    return 0;
                const size_t n = size_t(std::min<uint64_t>(count, size - offset));
                std::memcpy(buffer, data + offset, n);
                return n;
            }};
}
