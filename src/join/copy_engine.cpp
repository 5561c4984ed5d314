#include "join/copy_engine.h"

#include "join/crc32.h"
#include "parts/part_list.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// MD5 is serial per stream and the slowest step of a join, so it runs on a thread of its own
// over the chunks the copy hands it in order; chunk n lives in buffer slot n until hashed.
// Both threads sleep and wake only in batches of half the ring, because waking a thread costs
// as much as hashing a good part of a chunk. (Writing stays with the reading: under Wine, two
// threads doing file I/O at once are slower than one.)
class Md5Stage {
  public:
    explicit Md5Stage(Md5Context& context) : context(context), worker([this] { run(); }) {}
    Md5Stage(const Md5Stage&) = delete;
    Md5Stage& operator=(const Md5Stage&) = delete;
    ~Md5Stage() {
        {
            std::lock_guard<std::mutex> hold(lock);
            closing = true;
        }
        changed.notify_all();
        worker.join();
    }

    // Waits until buffer slot `chunk` may be filled again.
    void waitForSlot(uint64_t chunk) {
        if (chunk < uint64_t(JoinBuffers::count))
            return;
        std::unique_lock<std::mutex> hold(lock);
        if (hashed + JoinBuffers::count > chunk)
            return;
        copyNeeds = chunk - JoinBuffers::count / 2 + 1;
        copyWaiting = true;
        changed.wait(hold, [&] { return hashed >= copyNeeds; });
        copyWaiting = false;
    }

    void feed(const uint8_t* data, uint32_t size) {
        std::lock_guard<std::mutex> hold(lock);
        pending[fed % JoinBuffers::count] = {data, size};
        ++fed;
        if (md5Waiting && fed >= md5Needs)
            changed.notify_all();
    }

  private:
    struct Chunk {
        const uint8_t* data;
        uint32_t size;
    };

    void run() {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            if (hashed == fed) {
                if (closing)
                    return; // everything fed is hashed
                md5Needs = hashed + JoinBuffers::count / 2;
                md5Waiting = true;
                changed.wait(hold, [&] { return fed >= md5Needs || closing; });
                md5Waiting = false;
                continue;
            }
            const Chunk chunk = pending[hashed % JoinBuffers::count];
            hold.unlock();
            md5Update(context, chunk.data, chunk.size);
            hold.lock();
            ++hashed;
            if (copyWaiting && hashed >= copyNeeds)
                changed.notify_all();
        }
    }

    Md5Context& context;
    std::mutex lock;
    std::condition_variable changed;
    Chunk pending[JoinBuffers::count] = {};
    uint64_t fed = 0;
    uint64_t hashed = 0;
    uint64_t md5Needs = 0;  // the count fed that wakes the MD5 thread
    uint64_t copyNeeds = 0; // the count hashed that wakes the copy
    bool md5Waiting = false;
    bool copyWaiting = false;
    bool closing = false;
    std::thread worker;
};

// The CRC on the copy's thread, then MD5 on its own, for every chunk in order.
class ChunkHasher {
  public:
    explicit ChunkHasher(JoinHashing& hashing) : hashing(hashing) {
        if (hashing.md5On)
            md5.emplace(hashing.md5);
    }
    // The buffer for chunk `chunk`, once MD5 is done with what it held before. Without MD5 one
    // buffer serves every chunk, which keeps the copy inside the processor's cache.
    uint8_t* buffer(JoinBuffers& buffers, uint64_t chunk) {
        if (!md5)
            return buffers.slot(0);
        md5->waitForSlot(chunk);
        return buffers.slot(chunk);
    }
    void hash(const uint8_t* data, uint32_t size) {
        if (hashing.crcOn)
            crc32Update(data, size, hashing.crc);
        if (md5)
            md5->feed(data, size);
    }

  private:
    JoinHashing& hashing;
    std::optional<Md5Stage> md5;
};

} // namespace

void startHashing(JoinHashing& hashing, bool crcOn, bool md5On, size_t partCount,
                  bool partMd5On) {
    hashing.crcOn = crcOn;
    hashing.md5On = md5On;
    hashing.partMd5On = md5On && partMd5On;
    hashing.crc = crc32Start;
    if (md5On)
        md5Init(hashing.md5);
    hashing.partCrcs.assign(crcOn ? partCount : 0, 0);
    hashing.partMd5s.assign(hashing.partMd5On ? partCount : 0, Md5Digest{});
}

bool writeAll(JoinWriter& out, const uint8_t* data, uint32_t size) {
    while (size > 0) {
        uint32_t written = 0;
        if (!out.write(data, size, written) || written == 0 || written > size)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

uint32_t progressPosition(uint64_t doneBytes, uint64_t totalBytes) {
    if (totalBytes == 0)
        return 1000;
    return static_cast<uint32_t>(doneBytes * 1000 / totalBytes);
}

uint64_t listedTotal(std::span<const uint64_t> sizes, size_t first) {
    uint64_t total = 0;
    for (size_t i = first; i < sizes.size(); ++i)
        if (sizes[i] != sizeNotGiven)
            total += sizes[i];
    return total;
}

CopyOutcome copyParts(JoinInputs& inputs, std::span<const uint64_t> sizes, size_t first,
                      JoinWriter& out, JoinHashing& hashing, JoinProgress& progress,
                      JoinBuffers& buffers) {
    ChunkHasher hasher(hashing); // its destructor waits until MD5 has every chunk fed
    const uint64_t totalBytes = listedTotal(sizes, first);
    uint64_t doneBytes = 0;
    uint32_t lastPosition = 0;
    uint64_t chunk = 0;
    for (size_t part = first; part < sizes.size(); ++part) {
        std::unique_ptr<JoinReader> in = inputs.open(part);
        if (!in)
            return {CopyOutcome::OpenFailed, part};
        const bool sizeKnown = sizes[part] != sizeNotGiven;
        uint64_t partBytes = 0;
        for (;; ++chunk) {
            uint8_t* const buffer = hasher.buffer(buffers, chunk);
            uint32_t got = 0;
            if (!in->read(buffer, copyChunkSize, got))
                return {CopyOutcome::ReadFailed, part};
            partBytes += got;
            // A part that changed since it was listed would give an output of the wrong size.
            if (sizeKnown && (got == 0 ? partBytes != sizes[part] : partBytes > sizes[part]))
                return {CopyOutcome::SizeChanged, part};
            if (got == 0)
                break;
            doneBytes += got;
            const uint32_t position = progressPosition(doneBytes, totalBytes);
            if (position != lastPosition) {
                lastPosition = position;
                progress.position(position);
            }
            if (progress.stopRequested())
                return {CopyOutcome::Stopped, part};
            hasher.hash(buffer, got);
            if (!writeAll(out, buffer, got))
                return {CopyOutcome::WriteFailed, part};
        }
        in.reset();
        if (progress.stopRequested())
            return {CopyOutcome::Stopped, part};
    }
    return {CopyOutcome::Done, sizes.size()};
}

bool hashWholeFile(JoinReader& in, JoinHashing& hashing, JoinBuffers& buffers) {
    ChunkHasher hasher(hashing);
    for (uint64_t chunk = 0;; ++chunk) {
        uint8_t* const buffer = hasher.buffer(buffers, chunk);
        uint32_t got = 0;
        if (!in.read(buffer, copyChunkSize, got))
            return false;
        if (got == 0)
            return true;
        hasher.hash(buffer, got);
    }
}
