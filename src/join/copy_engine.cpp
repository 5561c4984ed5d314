#include "join/copy_engine.h"

#include "join/crc32.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The stages of a join after the read: writing, and MD5 (serial per stream and the slowest
// step). Each runs on a thread of its own over the chunks the reading thread hands over in
// order; chunk n lives in buffer slot n until every stage is done with it. Threads sleep and
// wake only when they must, because waking one costs as much as hashing a good part of a chunk.
class ChunkPipeline {
  public:
    using Work = bool (*)(void* context, const uint8_t* data, uint32_t size);

    ChunkPipeline() = default;
    ChunkPipeline(const ChunkPipeline&) = delete;
    ChunkPipeline& operator=(const ChunkPipeline&) = delete;
    ~ChunkPipeline() { finish(); }

    void addStage(Work work, void* context) {
        Stage& stage = stages[stageCount++];
        stage.work = work;
        stage.context = context;
        stage.thread = std::thread([this, &stage] { run(stage); });
    }

    // Waits until buffer slot `chunk` may be filled; once it has to wait, it waits for half
    // the ring, so that it is woken seldom.
    void waitForSlot(uint64_t chunk) {
        if (chunk < uint64_t(JoinBuffers::count))
            return;
        std::unique_lock<std::mutex> hold(lock);
        if (slowestDone() + JoinBuffers::count > chunk)
            return;
        producerNeeds = chunk - JoinBuffers::count / 2 + 1;
        producerWaiting = true;
        changed.wait(hold, [&] { return slowestDone() >= producerNeeds; });
        producerWaiting = false;
    }

    void feed(const uint8_t* data, uint32_t size) {
        std::lock_guard<std::mutex> hold(lock);
        pending[fed % JoinBuffers::count] = {data, size};
        ++fed;
        if (stagesWaiting)
            changed.notify_all();
    }

    // A stage's work failed (a write): the reading should end.
    bool failed() const { return anyFailed.load(); }

    bool stageFailed(int index) {
        std::lock_guard<std::mutex> hold(lock);
        return stages[index].failed;
    }

    // Lets every stage finish what was fed, then ends their threads.
    void finish() {
        {
            std::lock_guard<std::mutex> hold(lock);
            closing = true;
        }
        changed.notify_all();
        for (int i = 0; i < stageCount; ++i)
            if (stages[i].thread.joinable())
                stages[i].thread.join();
    }

  private:
    struct Chunk {
        const uint8_t* data;
        uint32_t size;
    };
    struct Stage {
        Work work = nullptr;
        void* context = nullptr;
        uint64_t done = 0;
        bool failed = false;
        std::thread thread;
    };

    uint64_t slowestDone() const {
        uint64_t slowest = fed;
        for (int i = 0; i < stageCount; ++i)
            slowest = std::min(slowest, stages[i].done);
        return slowest;
    }

    void run(Stage& stage) {
        std::unique_lock<std::mutex> hold(lock);
        for (;;) {
            if (stage.done == fed) {
                if (closing)
                    return;
                ++stagesWaiting;
                changed.wait(hold, [&] { return stage.done < fed || closing; });
                --stagesWaiting;
                continue;
            }
            const Chunk chunk = pending[stage.done % JoinBuffers::count];
            const bool skip = stage.failed;
            hold.unlock();
            const bool ok = skip || stage.work(stage.context, chunk.data, chunk.size);
            hold.lock();
            if (!ok) {
                stage.failed = true;
                anyFailed = true;
            }
            ++stage.done;
            if (producerWaiting && slowestDone() >= producerNeeds)
                changed.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    Chunk pending[JoinBuffers::count] = {};
    Stage stages[2];
    int stageCount = 0;
    uint64_t fed = 0;
    uint64_t producerNeeds = 0;
    bool producerWaiting = false;
    int stagesWaiting = 0;
    bool closing = false;
    std::atomic<bool> anyFailed{false};
};

bool md5Stage(void* context, const uint8_t* data, uint32_t size) {
    md5Update(*static_cast<Md5Context*>(context), data, size);
    return true;
}

bool writeStage(void* context, const uint8_t* data, uint32_t size) {
    return writeAll(*static_cast<JoinWriter*>(context), data, size);
}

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

namespace {

// Reads the parts chunk by chunk, applies the progress and stop rules, feeds the CRC and hands
// each chunk on to be written and MD5-hashed.
CopyOutcome readParts(JoinInputs& inputs, size_t first, size_t count, uint64_t totalBytes,
                      JoinHashing& hashing, JoinProgress& progress, JoinBuffers& buffers,
                      ChunkPipeline& pipeline) {
    uint64_t doneBytes = 0;
    uint32_t lastPosition = 0;
    uint64_t chunk = 0;
    for (size_t part = first; part < count; ++part) {
        std::unique_ptr<JoinReader> in = inputs.open(part);
        if (!in)
            return {CopyOutcome::OpenFailed, part};
        for (;; ++chunk) {
            pipeline.waitForSlot(chunk);
            if (pipeline.failed())
                return {CopyOutcome::WriteFailed, part};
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
            if (hashing.crcOn)
                crc32Update(buffer, got, hashing.crc);
            pipeline.feed(buffer, got);
        }
        in.reset();
        if (progress.stopRequested())
            return {CopyOutcome::Stopped, part};
    }
    return {CopyOutcome::Done, count};
}

} // namespace

CopyOutcome copyParts(JoinInputs& inputs, size_t first, size_t count, uint64_t totalBytes,
                      JoinWriter& out, JoinHashing& hashing, JoinProgress& progress,
                      JoinBuffers& buffers) {
    ChunkPipeline pipeline;
    pipeline.addStage(writeStage, &out);
    if (hashing.md5On)
        pipeline.addStage(md5Stage, &hashing.md5);
    const CopyOutcome read = readParts(inputs, first, count, totalBytes, hashing, progress, buffers, pipeline);
    pipeline.finish();
    // A write that failed came before whatever the reading met later.
    if (pipeline.stageFailed(0))
        return {CopyOutcome::WriteFailed, read.part};
    return read;
}

bool hashWholeFile(JoinReader& in, JoinHashing& hashing, JoinBuffers& buffers) {
    ChunkPipeline pipeline;
    if (hashing.md5On)
        pipeline.addStage(md5Stage, &hashing.md5);
    for (uint64_t chunk = 0;; ++chunk) {
        pipeline.waitForSlot(chunk);
        uint8_t* const buffer = buffers.slot(chunk);
        uint32_t got = 0;
        if (!in.read(buffer, copyChunkSize, got))
            return false;
        if (got == 0)
            return true;
        if (hashing.crcOn)
            crc32Update(buffer, got, hashing.crc);
        if (hashing.md5On)
            pipeline.feed(buffer, got);
    }
}
