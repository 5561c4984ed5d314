#include "join/copy_engine.h"

#include "join/crc32.h"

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
                      uint8_t* buffer) {
    uint64_t doneBytes = 0;
    uint32_t lastPosition = 0;
    for (size_t part = first; part < count; ++part) {
        std::unique_ptr<JoinReader> in = inputs.open(part);
        if (!in)
            return {CopyOutcome::OpenFailed, part};
        for (;;) {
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
            hashChunk(hashing, buffer, got);
            if (!writeAll(out, buffer, got))
                return {CopyOutcome::WriteFailed, part};
        }
        in.reset();
        if (progress.stopRequested())
            return {CopyOutcome::Stopped, part};
    }
    return {CopyOutcome::Done, count};
}

bool hashWholeFile(JoinReader& in, JoinHashing& hashing, uint8_t* buffer) {
    for (;;) {
        uint32_t got = 0;
        if (!in.read(buffer, copyChunkSize, got))
            return false;
        if (got == 0)
            return true;
        hashChunk(hashing, buffer, got);
    }
}
