#include "join/copy_engine.h"
#include "join/crc32.h"
#include "hash_reference.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A part held in memory that can fail its open or a given read.
struct FakePart {
    std::string data;
    bool opens = true;
    int failingRead = -1; // index of the read that fails
};

class FakeReader : public JoinReader {
  public:
    explicit FakeReader(const FakePart& p) : part(p) {}
    bool read(uint8_t* buffer, uint32_t capacity, uint32_t& got) override {
        if (reads++ == part.failingRead)
            return false;
        got = uint32_t(std::min<size_t>(capacity, part.data.size() - offset));
        std::copy_n(part.data.data() + offset, got, buffer);
        offset += got;
        return true;
    }

  private:
    const FakePart& part;
    size_t offset = 0;
    int reads = 0;
};

class FakeInputs : public JoinInputs {
  public:
    std::vector<FakePart> parts;
    std::unique_ptr<JoinReader> open(size_t index) override {
        return parts[index].opens ? std::make_unique<FakeReader>(parts[index]) : nullptr;
    }
};

// Accepts at most `chunkLimit` bytes per call and fails once `capacity` is reached.
class FakeWriter : public JoinWriter {
  public:
    std::string data;
    size_t capacity = SIZE_MAX;
    uint32_t chunkLimit = UINT32_MAX;
    bool write(const uint8_t* p, uint32_t size, uint32_t& written) override {
        written = std::min<uint32_t>(size, chunkLimit);
        written = uint32_t(std::min<size_t>(written, capacity - data.size()));
        data.append(reinterpret_cast<const char*>(p), written);
        return true;
    }
};

class RecordingProgress : public JoinProgress {
  public:
    std::vector<uint32_t> positions;
    int stopChecks = 0;
    int stopAtCheck = -1;
    void position(uint32_t p) override { positions.push_back(p); }
    bool stopRequested() override { return stopChecks++ == stopAtCheck; }
};

std::string bytes(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char(seed + i * 7);
    return s;
}

struct CopyRun {
    FakeInputs inputs;
    FakeWriter out;
    RecordingProgress progress;
    JoinHashing hashing;
    JoinBuffers buffers;

    CopyOutcome copy(uint64_t total, size_t first = 0) {
        return copyParts(inputs, first, inputs.parts.size(), total, out, hashing, progress, buffers);
    }
};

} // namespace

TEST(CopyParts, TwoPartsOf100000Bytes) {
    CopyRun run;
    run.inputs.parts = {{bytes(100000, 1)}, {bytes(100000, 2)}};
    startHashing(run.hashing, true, true);
    CopyOutcome outcome = run.copy(200000);
    EXPECT_EQ(outcome.kind, CopyOutcome::Done);
    EXPECT_EQ(run.out.data, run.inputs.parts[0].data + run.inputs.parts[1].data);
    EXPECT_EQ(run.progress.positions, (std::vector<uint32_t>{327, 500, 827, 1000}));

    uint32_t crc = crc32Start;
    crc32Update(reinterpret_cast<const uint8_t*>(run.out.data.data()), run.out.data.size(), crc);
    EXPECT_EQ(run.hashing.crc, crc);
}

TEST(CopyParts, ShortWritesLoseNothing) {
    CopyRun run;
    run.inputs.parts = {{bytes(70000, 3)}, {bytes(5, 4)}};
    run.out.chunkLimit = 1000;
    EXPECT_EQ(run.copy(70005).kind, CopyOutcome::Done);
    EXPECT_EQ(run.out.data, run.inputs.parts[0].data + run.inputs.parts[1].data);
}

TEST(CopyParts, Failures) {
    struct Row {
        const char* name;
        std::vector<FakePart> parts;
        size_t capacity;
        CopyOutcome::Kind kind;
        size_t part;
        size_t written;
    } rows[] = {
        {"second part does not open", {{bytes(10, 1)}, {bytes(10, 2), false}}, SIZE_MAX,
         CopyOutcome::OpenFailed, 1, 10},
        {"read fails part-way", {{bytes(10, 1)}, {bytes(140000, 2), true, 1}}, SIZE_MAX,
         CopyOutcome::ReadFailed, 1, 10 + 65536},
        {"first read fails", {{bytes(10, 1), true, 0}}, SIZE_MAX, CopyOutcome::ReadFailed, 0, 0},
        {"disk full", {{bytes(100000, 1)}}, 5000, CopyOutcome::WriteFailed, 0, 5000},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        CopyRun run;
        run.inputs.parts = r.parts;
        run.out.capacity = r.capacity;
        CopyOutcome outcome = run.copy(1000);
        EXPECT_EQ(outcome.kind, r.kind);
        if (r.kind != CopyOutcome::WriteFailed) {
            EXPECT_EQ(outcome.part, r.part); // only a failed open or read names a part
        }
        EXPECT_EQ(run.out.data.size(), r.written);
    }
}

TEST(CopyParts, StopAfterARead) {
    CopyRun run;
    run.inputs.parts = {{bytes(100000, 1)}, {bytes(100000, 2)}};
    run.progress.stopAtCheck = 1; // the second read of the first part
    startHashing(run.hashing, true, false);
    EXPECT_EQ(run.copy(200000).kind, CopyOutcome::Stopped);
    EXPECT_EQ(run.out.data, run.inputs.parts[0].data.substr(0, 65536)); // that chunk not written
    EXPECT_EQ(run.progress.positions, (std::vector<uint32_t>{327, 500}));
    uint32_t crc = crc32Start;
    crc32Update(reinterpret_cast<const uint8_t*>(run.out.data.data()), 65536, crc);
    EXPECT_EQ(run.hashing.crc, crc); // nor hashed
}

TEST(CopyParts, StopAfterTheLastChunkIsStillAStop) {
    CopyRun run;
    run.inputs.parts = {{bytes(10, 1)}};
    run.progress.stopAtCheck = 1; // the check after the part
    EXPECT_EQ(run.copy(10).kind, CopyOutcome::Stopped);
    EXPECT_EQ(run.out.data.size(), 10u);
}

TEST(CopyParts, ProgressWithNoOrGrownTotal) {
    CopyRun zero;
    zero.inputs.parts = {{bytes(10, 1)}};
    EXPECT_EQ(zero.copy(0).kind, CopyOutcome::Done);
    EXPECT_EQ(zero.progress.positions, (std::vector<uint32_t>{1000}));

    CopyRun grown;
    grown.inputs.parts = {{bytes(20, 1)}};
    EXPECT_EQ(grown.copy(10).kind, CopyOutcome::Done);
    EXPECT_EQ(grown.progress.positions, (std::vector<uint32_t>{2000}));
    EXPECT_EQ(grown.out.data.size(), 20u);
}

TEST(CopyParts, AppendStartsAtTheSecondPartAndHashesTheWholeFile) {
    CopyRun run;
    run.inputs.parts = {{bytes(70000, 1)}, {bytes(3, 2)}, {bytes(4, 3)}};
    startHashing(run.hashing, true, true);
    FakeReader first(run.inputs.parts[0]);
    ASSERT_TRUE(hashWholeFile(first, run.hashing, run.buffers));
    EXPECT_EQ(run.copy(7, 1).kind, CopyOutcome::Done);
    EXPECT_EQ(run.out.data, run.inputs.parts[1].data + run.inputs.parts[2].data);

    JoinHashing whole = hashesOf(run.inputs.parts[0].data + run.out.data);
    EXPECT_EQ(run.hashing.crc, whole.crc);
    char a[33], b[33];
    md5Final(run.hashing.md5, a);
    md5Final(whole.md5, b);
    EXPECT_STREQ(a, b);

    FakePart failing{bytes(70000, 1), true, 1};
    FakeReader broken(failing);
    EXPECT_FALSE(hashWholeFile(broken, run.hashing, run.buffers));
}

TEST(CopyParts, Md5OnItsOwnThreadCoversExactlyWhatWasWritten) {
    for (int stopAt : {-1, 3, 9, 20}) {
        SCOPED_TRACE(stopAt);
        CopyRun run;
        run.inputs.parts = {{bytes(5 * 65536 + 17, 1)}, {bytes(65536, 2)}, {bytes(9 * 65536 - 3, 3)}};
        run.progress.stopAtCheck = stopAt;
        run.out.chunkLimit = 40000; // short writes while MD5 reads the same buffers
        startHashing(run.hashing, true, true);
        run.copy(15 * 65536);
        JoinHashing expected = hashesOf(run.out.data);
        EXPECT_EQ(run.hashing.crc, expected.crc);
        char a[33], b[33];
        md5Final(run.hashing.md5, a);
        md5Final(expected.md5, b);
        EXPECT_STREQ(a, b);
    }
}
