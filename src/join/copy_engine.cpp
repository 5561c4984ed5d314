#include "join/copy_engine.h"

#include "base/platform_hooks.h"
#include "hash/crc32.h"
#include "hash/join_hashing.h"
#include "parts/part_list.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace {

struct Chunk {
    const uint8_t* data;
    uint32_t size;
    size_t part;
};

// MD5 and the SHAs are serial per stream and the slowest steps of a join, so each of them runs
// on a thread of its own over the chunks the copy hands it in order; chunk n lives in buffer slot n
// until every stage has hashed it. The two sides pass chunks by counters alone and meet at the
// signal only to sleep or to wake the other, and a side sleeps until half the ring is ready for
// it, because waking a thread costs as much as hashing a good part of a chunk. (Writing stays
// with the reading: under Wine, two threads doing file I/O at once are slower than one.)
class HashStage {
  public:
    explicit HashStage(std::function<void(const Chunk&)> consume)
        : consume(std::move(consume)), worker([this] { run(); }) {}
    HashStage(const HashStage&) = delete;
    HashStage& operator=(const HashStage&) = delete;
    ~HashStage() { finish(); }

    // Waits until buffer slot `chunk` may be filled again.
    void waitForSlot(uint64_t chunk) {
        if (chunk < uint64_t(JoinBuffers::count) || hashed.load() + JoinBuffers::count > chunk)
            return;
        const uint64_t needs = chunk - JoinBuffers::count / 2 + 1;
        copyNeeds.store(needs);
        signal->waitUntil([&] { return hashed.load() >= needs; });
        copyNeeds.store(0);
    }

    void feed(const Chunk& chunk) {
        const uint64_t count = fed.load(std::memory_order_relaxed) + 1;
        pending[(count - 1) % JoinBuffers::count] = chunk;
        fed.store(count);
        wake(stageNeeds, count);
    }

    // Returns once everything fed is hashed.
    void finish() {
        if (!worker.joinable())
            return;
        closing.store(true);
        signal->wakeAll();
        worker.join();
    }

  private:
    void run() {
        for (uint64_t next = 0;;) {
            if (fed.load() == next) {
                // Everything is fed before the closing: a closing seen with nothing left to
                // hash is the end.
                if (closing.load()) {
                    if (fed.load() == next)
                        return;
                    continue;
                }
                const uint64_t needs = next + JoinBuffers::count / 2;
                stageNeeds.store(needs);
                signal->waitUntil([&] { return fed.load() >= needs || closing.load(); });
                stageNeeds.store(0);
                continue;
            }
            consume(pending[next % JoinBuffers::count]);
            hashed.store(++next);
            wake(copyNeeds, next);
        }
    }

    // Wakes the other side, once, when it sleeps until `reached` gets to what it needs. Each
    // side stores its count before it looks at what the other needs, and stores what it needs
    // before it looks at the other's count: in the one order of these atomics, one of the two
    // sees the other.
    void wake(std::atomic<uint64_t>& needs, uint64_t reached) {
        uint64_t waitingFor = needs.load();
        if (waitingFor != 0 && reached >= waitingFor &&
            needs.compare_exchange_strong(waitingFor, 0))
            signal->wakeAll();
    }

    std::function<void(const Chunk&)> consume;
    const std::unique_ptr<WakeSignal> signal = makeWakeSignal();
    Chunk pending[JoinBuffers::count] = {};
    std::atomic<uint64_t> fed = 0;
    std::atomic<uint64_t> hashed = 0;
    std::atomic<uint64_t> stageNeeds = 0; // the count fed that wakes the sleeping stage, or 0
    std::atomic<uint64_t> copyNeeds = 0;  // the count hashed that wakes the sleeping copy, or 0
    std::atomic<bool> closing = false;
    std::thread worker; // last, so that it starts with the rest made
};

class PartHashes {
  public:
    virtual ~PartHashes() = default;
    virtual void update(const Chunk& chunk) = 0;
    // Finishes every part before `end`.
    virtual void finishUpTo(size_t end) = 0;
};

// One hash per part, over chunks tagged with their part; a part without chunks is empty.
template <class Context, class Digest> class PartDigests : public PartHashes {
  public:
    PartDigests(std::vector<Digest>& digests, size_t firstPart)
        : digests(digests), part(firstPart) {
        hashInit(context);
    }
    void update(const Chunk& chunk) override {
        finishUpTo(chunk.part);
        hashUpdate(context, chunk.data, chunk.size);
    }
    void finishUpTo(size_t end) override {
        for (; part < end; ++part) {
            hashFinal(context, digests[part]);
            hashInit(context);
        }
    }

  private:
    std::vector<Digest>& digests;
    size_t part;
    Context context;
};

// The hashing of the parts [firstPart, endPart) in order: each part's CRC-32 on the copy's
// thread, folded into the whole file's at the end of the part; the whole file's MD5 and SHAs
// and, when asked for, each part's, each on a thread of its own.
class ChunkHasher {
  public:
    ChunkHasher(JoinHashing& hashing, size_t firstPart, size_t endPart)
        : hashing(hashing), part(firstPart) {
        if (hashing.crcOn && hashing.partCrcs.size() < endPart)
            hashing.partCrcs.resize(endPart);
        if (hashing.md5On)
            addWhole(hashing.md5);
        if (hashing.partMd5On)
            addParts<Md5Context>(hashing.partMd5s, firstPart, endPart);
        addSha(hashing.sha1, firstPart, endPart);
        addSha(hashing.sha256, firstPart, endPart);
        addSha(hashing.sha512, firstPart, endPart);
    }
    ChunkHasher(const ChunkHasher&) = delete;
    ChunkHasher& operator=(const ChunkHasher&) = delete;
    // After a stop or a failure the whole file's CRC-32 still covers exactly what was hashed.
    ~ChunkHasher() { foldPartCrc(); }

    // The buffer for chunk `chunk`, once every stage is done with what it held before. Without
    // stages one buffer serves every chunk, which keeps the copy inside the processor's cache.
    uint8_t* buffer(JoinBuffers& buffers, uint64_t chunk) {
        if (stages.empty())
            return buffers.slot(0);
        for (const auto& stage : stages)
            stage->waitForSlot(chunk);
        return buffers.slot(chunk);
    }
    void hash(const uint8_t* data, uint32_t size) {
        if (hashing.crcOn) {
            crc32Update(data, size, partCrc);
            partLength += size;
        }
        for (const auto& stage : stages)
            stage->feed({data, size, part});
    }
    void endPart() {
        if (hashing.crcOn)
            hashing.partCrcs[part] = partCrc ^ crc32Start;
        foldPartCrc();
        ++part;
    }
    // Waits for the stages; each part ended so far then has its values.
    void finish() {
        for (const auto& stage : stages)
            stage->finish();
        for (const auto& perPart : partHashes)
            perPart->finishUpTo(part);
    }

  private:
    template <class Context> void addWhole(Context& context) {
        stages.push_back(std::make_unique<HashStage>(
            [&context](const Chunk& c) { hashUpdate(context, c.data, c.size); }));
    }
    template <class Context, class Digest>
    void addParts(std::vector<Digest>& digests, size_t firstPart, size_t endPart) {
        if (digests.size() < endPart)
            digests.resize(endPart);
        PartHashes& perPart = *partHashes.emplace_back(
            std::make_unique<PartDigests<Context, Digest>>(digests, firstPart));
        stages.push_back(
            std::make_unique<HashStage>([&perPart](const Chunk& c) { perPart.update(c); }));
    }
    template <class Context, class Digest>
    void addSha(ShaHashing<Context, Digest>& sha, size_t firstPart, size_t endPart) {
        if (sha.wholeOn)
            addWhole(sha.whole);
        if (sha.partsOn)
            addParts<Context>(sha.parts, firstPart, endPart);
    }

    void foldPartCrc() {
        if (hashing.crcOn && partLength > 0) {
            const uint32_t whole =
                crc32Combine(hashing.crc ^ crc32Start, partCrc ^ crc32Start, partLength);
            hashing.crc = whole ^ crc32Start;
        }
        partCrc = crc32Start;
        partLength = 0;
    }

    JoinHashing& hashing;
    size_t part;
    uint32_t partCrc = crc32Start;
    uint64_t partLength = 0;
    std::vector<std::unique_ptr<PartHashes>> partHashes;
    std::vector<std::unique_ptr<HashStage>> stages; // last, so that they end first
};

// Writes all `size` bytes, copyWriteSize at most at a time, calling the writer again after a
// short write.
bool writeAll(JoinWriter& out, const uint8_t* data, uint32_t size) {
    while (size > 0) {
        uint32_t written = 0;
        const uint32_t piece = std::min(size, copyWriteSize);
        if (!out.write(data, piece, written) || written == 0 || written > piece)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// The progress in thousandths; a total of 0 counts as done.
uint32_t progressPosition(uint64_t doneBytes, uint64_t totalBytes) {
    if (totalBytes == 0)
        return 1000;
    return static_cast<uint32_t>(doneBytes * 1000 / totalBytes);
}

} // namespace

uint64_t JoinProgress::milliseconds() {
    using namespace std::chrono;
    return uint64_t(
        duration_cast<std::chrono::milliseconds>(steady_clock::now().time_since_epoch()).count());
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
    ChunkHasher hasher(hashing, first, sizes.size()); // its destructor waits for the stages
    const uint64_t totalBytes = listedTotal(sizes, first);
    uint64_t doneBytes = 0;
    uint32_t lastPosition = 0;
    // The first new position goes out at once, so that the bar moves as soon as the copy does.
    uint64_t lastReport = progress.milliseconds() - progressIntervalMs;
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
            if (got == 0) {
                hasher.endPart();
                break;
            }
            doneBytes += got;
            // The clock is read only while a new position waits to be reported.
            const uint32_t position = progressPosition(doneBytes, totalBytes);
            if (position != lastPosition) {
                const uint64_t now = progress.milliseconds();
                if (now - lastReport >= progressIntervalMs) {
                    lastReport = now;
                    lastPosition = position;
                    progress.position(position);
                }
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
    hasher.finish();
    const uint32_t position = progressPosition(doneBytes, totalBytes);
    if (position != lastPosition)
        progress.position(position);
    return {CopyOutcome::Done, sizes.size()};
}

CopyOutcome hashParts(JoinInputs& inputs, std::span<const uint64_t> sizes, size_t first,
                      JoinHashing& hashing, JoinProgress& progress, JoinBuffers& buffers) {
    class Nowhere : public JoinWriter {
        bool write(const uint8_t*, uint32_t size, uint32_t& written) override {
            written = size;
            return true;
        }
    } nowhere;
    class StopOnly : public JoinProgress {
      public:
        explicit StopOnly(JoinProgress& progress) : progress(progress) {}
        void position(uint32_t) override {}
        bool stopRequested() override { return progress.stopRequested(); }
        uint64_t milliseconds() override { return 0; }

      private:
        JoinProgress& progress;
    } stopOnly(progress);
    return copyParts(inputs, sizes, first, nowhere, hashing, stopOnly, buffers);
}

CopyOutcome::Kind hashWholeFile(JoinReader& in, uint64_t size, JoinHashing& hashing,
                                JoinBuffers& buffers, JoinProgress& progress) {
    ChunkHasher hasher(hashing, 0, 1);
    uint64_t done = 0;
    for (uint64_t chunk = 0;; ++chunk) {
        uint8_t* const buffer = hasher.buffer(buffers, chunk);
        uint32_t got = 0;
        if (!in.read(buffer, copyChunkSize, got))
            return CopyOutcome::ReadFailed;
        done += got;
        if (got == 0 ? done != size : done > size)
            return CopyOutcome::SizeChanged;
        if (got == 0) {
            hasher.endPart();
            hasher.finish();
            return CopyOutcome::Done;
        }
        // A large first part takes a while to read; a close or a log-off must not wait for it.
        if (progress.stopRequested())
            return CopyOutcome::Stopped;
        hasher.hash(buffer, got);
    }
}
