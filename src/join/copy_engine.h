// The join's copy loop over a small file interface, so that its progress, stop and failure
// rules hold whatever the files are.
#pragma once

#include "hash/join_hashing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// A part is read in chunks of 256 KiB, each written in pieces of 64 KiB. Under Wine every
// ReadFile slows a hash running on another thread: a SHA-1 beside the copy took about a third
// longer than alone with a read every 64 KiB, and a few percent with one every 256 KiB. Writes
// larger than 64 KiB were slower in themselves there.
inline constexpr uint32_t copyChunkSize = 262144;
inline constexpr uint32_t copyWriteSize = 65536;

// The few chunk buffers of one run, allocated once: MD5 and the SHAs run on threads of their
// own and may still be reading a chunk while the next ones are read, hashed and written.
class JoinBuffers {
  public:
    static constexpr int count = 16;
    JoinBuffers() : storage(new uint8_t[size_t(copyChunkSize) * count]) {}
    uint8_t* slot(uint64_t chunk) { return storage.get() + (chunk % count) * copyChunkSize; }

  private:
    std::unique_ptr<uint8_t[]> storage;
};

class JoinReader {
  public:
    virtual ~JoinReader() = default;
    // False when the read failed; `got` 0 with true is the end of the file.
    virtual bool read(uint8_t* buffer, uint32_t capacity, uint32_t& got) = 0;
};

class JoinWriter {
  public:
    virtual ~JoinWriter() = default;
    // May write fewer bytes than asked; false or 0 written is a failure.
    virtual bool write(const uint8_t* data, uint32_t size, uint32_t& written) = 0;
};

class JoinInputs {
  public:
    virtual ~JoinInputs() = default;
    // The reader of the part at `index`, or none when it cannot be opened.
    virtual std::unique_ptr<JoinReader> open(size_t index) = 0;
};

// The copy reports its progress at most once per interval of the clock, so that a join sends
// about ten values a second whatever its size; each value costs the window a repaint.
inline constexpr uint64_t progressIntervalMs = 100;

class JoinProgress {
  public:
    virtual ~JoinProgress() = default;
    // A new progress value in thousandths; called only when it changes.
    virtual void position(uint32_t thousandths) = 0;
    virtual bool stopRequested() = 0;
    // Milliseconds on a steady clock (the system's unless a test stands in for it).
    virtual uint64_t milliseconds();
};

struct CopyOutcome {
    enum Kind { Done, Stopped, OpenFailed, ReadFailed, WriteFailed, SizeChanged } kind = Done;
    size_t part = 0; // the part that failed to open or read, or whose size changed
};

// The bytes the parts [first, end) are listed with, leaving out those listed without a size.
uint64_t listedTotal(std::span<const uint64_t> sizes, size_t first);

// Copies parts [first, sizes.size()) into `out` chunk by chunk, feeding each to the CRC
// and then to MD5 and the SHAs that are on before it is written. MD5 and the SHAs are complete
// when this returns, and after a complete copy so are the values of each part. A part must yield
// exactly its listed size (unless it was listed with sizeNotGiven): one that ends early or goes on
// past it fails the copy before its extra bytes are written. The first new position is reported
// at once, a later one once progressIntervalMs has passed since the last report, and the last
// one when the copy is complete.
CopyOutcome copyParts(JoinInputs& inputs, std::span<const uint64_t> sizes, size_t first,
                      JoinWriter& out, JoinHashing& hashing, JoinProgress& progress,
                      JoinBuffers& buffers);

// Reads the parts [first, sizes.size()) again as copyParts does, with its rules on sizes, but
// writes nothing and reports no progress, only the stop asked of `progress`: for the values of
// each part that the copy left out.
CopyOutcome hashParts(JoinInputs& inputs, std::span<const uint64_t> sizes, size_t first,
                      JoinHashing& hashing, JoinProgress& progress, JoinBuffers& buffers);

// Hashes a whole file of `size` bytes as part 0, as append mode does with the first part before
// it appends to it: Done, ReadFailed, SizeChanged when the reads end before `size` or go past it,
// or Stopped when a stop was asked for after a chunk.
CopyOutcome::Kind hashWholeFile(JoinReader& in, uint64_t size, JoinHashing& hashing,
                                JoinBuffers& buffers, JoinProgress& progress);
