#include "join/copy_engine.h"

#include "join/crc32.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// MD5 is serial per stream and the slowest step of a join, so it gets a thread of its own.
// Chunks are fed in order; the chunk fed as number n lives in buffer slot n until hashed.
class Md5Stage {
  public:
    explicit Md5Stage(JoinHashing& hashing) : hashing(hashing) {
        if (hashing.md5On)
            worker = std::thread([this] { run(); });
    }
    ~Md5Stage() {
        if (!worker.joinable())
            return;
        {
            std::lock_guard<std::mutex> hold(lock);
            closing = true;
        }
        changed.notify_all();
        worker.join();
    }
    Md5Stage(const Md5Stage&) = delete;
    Md5Stage& operator=(const Md5Stage&) = delete;

    // Waits until buffer slot `chunk` may be filled again.
    void waitForSlot(uint64_t chunk) {
        if (!worker.joinable() || chunk < uint64_t(JoinBuffers::count))
            return;
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return hashed + JoinBuffers::count > chunk; });
    }

    // The CRC at once, then MD5 on its thread, over the same bytes.
    void hash(const uint8_t* data, uint32_t size) {
        if (hashing.crcOn)
            crc32Update(data, size, hashing.crc);
        if (!worker.joinable())
            return;
        {
            std::lock_guard<std::mutex> hold(lock);
            pending[fed % JoinBuffers::count] = {data, size};
            ++fed;
        }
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
            changed.wait(hold, [&] { return hashed < fed || closing; });
            if (hashed == fed)
                return; // closing, and everything fed is hashed
            const Chunk chunk = pending[hashed % JoinBuffers::count];
            hold.unlock();
            md5Update(hashing.md5, chunk.data, chunk.size);
            hold.lock();
            ++hashed;
            changed.notify_all();
        }
    }

    JoinHashing& hashing;
    std::mutex lock;
    std::condition_variable changed;
    Chunk pending[JoinBuffers::count] = {};
    uint64_t fed = 0;
    uint64_t hashed = 0;
    bool closing = false;
    std::thread worker;
};

} // namespace

void startHashing(JoinHashing& hashing, bool crcOn, bool md5On) {
    hashing.crcOn = crcOn;
    hashing.md5On = md5On;
    hashing.crc = crc32Start;
    if (md5On)
        md5Init(hashing.md5);
}

void hashChunk(JoinHashing& hashing, const uint8_t* data, size_t count) {
    if (hashing.crcOn)
        crc32Update(data, count, hashing.crc);
    if (hashing.md5On)
        md5Update(hashing.md5, data, count);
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

CopyOutcome copyParts(JoinInputs& inputs, size_t first, size_t count, uint64_t totalBytes,
                      JoinWriter& out, JoinHashing& hashing, JoinProgress& progress,
                      JoinBuffers& buffers) {
    Md5Stage md5(hashing);
    uint64_t doneBytes = 0;
    uint32_t lastPosition = 0;
    uint64_t chunk = 0;
    for (size_t part = first; part < count; ++part) {
        std::unique_ptr<JoinReader> in = inputs.open(part);
        if (!in)
            return {CopyOutcome::OpenFailed, part};
        for (;; ++chunk) {
            md5.waitForSlot(chunk);
            uint8_t* const buffer = buffers.slot(chunk);
            uint32_t got = 0;
            if (!in->read(buffer, copyChunkSize, got))
                return {CopyOutcome::ReadFailed, part};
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
            md5.hash(buffer, got);
            if (!writeAll(out, buffer, got))
                return {CopyOutcome::WriteFailed, part};
        }
        in.reset();
        if (progress.stopRequested())
            return {CopyOutcome::Stopped, part};
    }
    return {CopyOutcome::Done, count};
}

bool hashWholeFile(JoinReader& in, JoinHashing& hashing, JoinBuffers& buffers) {
    Md5Stage md5(hashing);
    for (uint64_t chunk = 0;; ++chunk) {
        md5.waitForSlot(chunk);
        uint8_t* const buffer = buffers.slot(chunk);
        uint32_t got = 0;
        if (!in.read(buffer, copyChunkSize, got))
            return false;
        if (got == 0)
            return true;
        md5.hash(buffer, got);
    }
}
