/*
 * Drives copyParts, hashWholeFile and hashParts with in-memory parts, output and progress, so that
 * failed opens and reads, short writes, a full disk, stops and size changes happen at an exact
 * step. CopyRun holds one set of fakes, hashes and buffers; a test fills in the parts, switches on
 * the hashes it needs, runs the copy and looks at the outcome, the output, the positions and the
 * hash state. That state lasts from call to call, which is how an append first hashes the existing
 * part and then goes on with the rest.
 */
#include "hash/crc32.h"
#include "hash_reference.h"
#include "join/copy_engine.h"
#include "parts/part_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// A part held in memory that can fail its open or a given read.
struct FakePart {
    // The tests fill these fields by position, as in {data, true, -1, size}, so their order must
    // stay.
    std::string data;
    bool opens = true;
    int failingRead = -1;                          // index of the read that fails
    std::optional<uint64_t> listed = std::nullopt; // the size in the list when it is not the data's
};

// Serves one part from front to back. It keeps a reference, so the FakePart must outlive the
// reader and must not move while it is read.
class FakeReader : public JoinReader {
  public:
    explicit FakeReader(const FakePart& p) : part(p) {}
    bool read(uint8_t* buffer, uint32_t capacity, uint32_t& got) override {
        // The count starts at 0 and includes the failing read, so failingRead = 1 lets one read
        // through, and -1 matches none. A failed read leaves got and the offset as they were.
        if (reads++ == part.failingRead)
            return false;
        // At the end of the data this gives 0, and the read still succeeds: the end shows as zero
        // bytes, not as a failure.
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
    // A null reader stands for a part that can't be opened. The reader refers to the element in
    // parts, so the vector must not change while a reader is in use.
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
    uint32_t largestWrite = 0; // the most bytes one call was given
    bool write(const uint8_t* p, uint32_t size, uint32_t& written) override {
        largestWrite = std::max(largestWrite, size);
        // Two limits apply in turn, the bytes per call and then the room left. A full output still
        // returns true, but with 0 bytes written, so the copy has to look at the count to see a
        // full disk.
        written = std::min<uint32_t>(size, chunkLimit);
        written = uint32_t(std::min<size_t>(written, capacity - data.size()));
        data.append(reinterpret_cast<const char*>(p), written);
        return true;
    }
};

// Its clock moves `tick` milliseconds each time it is read: by default a whole interval, so
// that every new position is reported.
class RecordingProgress : public JoinProgress {
  public:
    std::vector<uint32_t> positions;
    int stopChecks = 0;
    int stopAtCheck = -1;
    uint64_t clock = 0;
    uint64_t tick = progressIntervalMs;
    void position(uint32_t p) override { positions.push_back(p); }
    // True for the one check whose index, counted from 0, is stopAtCheck. Later checks answer
    // false again, so the copy must act on the first true it gets; -1 never stops.
    bool stopRequested() override { return stopChecks++ == stopAtCheck; }
    // The clock moves before it is returned, so the first reading is already one tick.
    uint64_t milliseconds() override { return clock += tick; }
};

constexpr size_t chunk = copyChunkSize;

// Byte i is seed + 7 * i, cut to 8 bits. Two seeds differ at every position, so parts that are
// swapped or mixed up show in a comparison.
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

    // Runs the copy from part `first` on. The size list still covers every part, so its indexes
    // match those of the inputs even when the first part is left out.
    CopyOutcome copy(size_t first = 0) {
        std::vector<uint64_t> sizes;
        for (const FakePart& p : inputs.parts)
            sizes.push_back(p.listed.value_or(p.data.size()));
        return copyParts(inputs, sizes, first, out, hashing, progress, buffers);
    }
};

} // namespace

TEST(CopyParts, TwoPartsOfAChunkAndAHalf) {
    CopyRun run;
    run.inputs.parts = {{bytes(chunk + chunk / 2, 1)}, {bytes(chunk + chunk / 2, 2)}};
    startHashing(run.hashing, true, true);
    CopyOutcome outcome = run.copy();
    EXPECT_EQ(outcome.kind, CopyOutcome::Done);
    EXPECT_EQ(run.out.data, run.inputs.parts[0].data + run.inputs.parts[1].data);
    // Positions are thousandths of the total, rounded down. The total is 3 chunks, and the reads
    // end at 1, 1.5, 2.5 and 3 of them: 333, 500, 833 and 1000.
    EXPECT_EQ(run.progress.positions, (std::vector<uint32_t>{333, 500, 833, 1000}));
    EXPECT_EQ(run.out.largestWrite, copyWriteSize); // a chunk goes out in pieces

    uint32_t crc = crc32Start;
    crc32Update(reinterpret_cast<const uint8_t*>(run.out.data.data()), run.out.data.size(), crc);
    // hashing.crc is the running value, not yet inverted, so it is compared with another running
    // value and not with a finished CRC.
    EXPECT_EQ(run.hashing.crc, crc);
}

TEST(CopyParts, ShortWritesLoseNothing) {
    CopyRun run;
    run.inputs.parts = {{bytes(70000, 3)}, {bytes(5, 4)}};
    // Each write takes 1000 bytes at most, so the 70000-byte part needs at least 70 calls, each
    // going on where the last one ended.
    run.out.chunkLimit = 1000;
    EXPECT_EQ(run.copy().kind, CopyOutcome::Done);
    EXPECT_EQ(run.out.data, run.inputs.parts[0].data + run.inputs.parts[1].data);
}

TEST(CopyParts, Failures) {
    struct Row {
        const char* name;
        std::vector<FakePart> parts;
        size_t capacity;
        CopyOutcome::Kind kind;
        size_t part;
        // What was read before the failure stays in the output. In the part-way row the second
        // part delivers one chunk and then fails, which leaves 10 + chunk bytes.
        size_t written;
    } rows[] = {
        {"second part does not open",
         {{bytes(10, 1)}, {bytes(10, 2), false}},
         SIZE_MAX,
         CopyOutcome::OpenFailed,
         1,
         10},
        {"read fails part-way",
         {{bytes(10, 1)}, {bytes(2 * chunk + 10, 2), true, 1}},
         SIZE_MAX,
         CopyOutcome::ReadFailed,
         1,
         10 + chunk},
        {"first read fails", {{bytes(10, 1), true, 0}}, SIZE_MAX, CopyOutcome::ReadFailed, 0, 0},
        {"disk full", {{bytes(100000, 1)}}, 5000, CopyOutcome::WriteFailed, 0, 5000},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        CopyRun run;
        run.inputs.parts = r.parts;
        // The capacity must be set before the copy starts: the writer subtracts the bytes it holds
        // from it, without a sign.
        run.out.capacity = r.capacity;
        CopyOutcome outcome = run.copy();
        EXPECT_EQ(outcome.kind, r.kind);
        if (r.kind != CopyOutcome::WriteFailed) {
            EXPECT_EQ(outcome.part, r.part); // only a failed open or read names a part
        }
        EXPECT_EQ(run.out.data.size(), r.written);
    }
}

TEST(CopyParts, StopAfterARead) {
    CopyRun run;
    run.inputs.parts = {{bytes(chunk + chunk / 2, 1)}, {bytes(chunk + chunk / 2, 2)}};
    run.progress.stopAtCheck = 1; // the second read of the first part
    startHashing(run.hashing, true, false);
    EXPECT_EQ(run.copy().kind, CopyOutcome::Stopped);
    EXPECT_EQ(run.out.data, run.inputs.parts[0].data.substr(0, chunk)); // that chunk not written
    // The position of the second read is reported although its bytes are dropped: 500 appears
    // while the output holds only the first chunk.
    EXPECT_EQ(run.progress.positions, (std::vector<uint32_t>{333, 500}));
    uint32_t crc = crc32Start;
    crc32Update(reinterpret_cast<const uint8_t*>(run.out.data.data()), chunk, crc);
    EXPECT_EQ(run.hashing.crc, crc); // nor hashed
}

TEST(CopyParts, StopAfterTheLastChunkIsStillAStop) {
    CopyRun run;
    run.inputs.parts = {{bytes(10, 1)}};
    // Check 0 follows the only read. All 10 bytes are out by check 1, yet the outcome is Stopped,
    // so Stopped doesn't mean that data is lacking.
    run.progress.stopAtCheck = 1; // the check after the part
    EXPECT_EQ(run.copy().kind, CopyOutcome::Stopped);
    EXPECT_EQ(run.out.data.size(), 10u);
}

TEST(CopyParts, ProgressLeavesOutPartsListedWithoutASize) {
    // Counting starts at index 1, which leaves out the 7, and the entry without a size adds
    // nothing: 10 + 5 = 15.
    EXPECT_EQ(listedTotal(std::vector<uint64_t>{7, 10, sizeNotGiven, 5}, 1), 15u);

    CopyRun none;
    none.inputs.parts = {{bytes(10, 1), true, -1, sizeNotGiven}};
    EXPECT_EQ(none.copy().kind, CopyOutcome::Done); // no total, and no division by it
    EXPECT_EQ(none.progress.positions, (std::vector<uint32_t>{1000}));

    CopyRun some;
    some.inputs.parts = {{bytes(1000, 1)}, {bytes(10, 2), true, -1, sizeNotGiven}};
    EXPECT_EQ(some.copy().kind, CopyOutcome::Done);
    // The part without a size isn't in the total of 1000, but its 10 bytes still move the
    // position, so a position can go past 1000.
    EXPECT_EQ(some.progress.positions, (std::vector<uint32_t>{1000, 1010}));
    EXPECT_EQ(some.out.data.size(), 1010u);
}

TEST(CopyParts, ProgressIsReportedByTimeNotBySize) {
    struct Row {
        const char* name;
        uint64_t tick;       // the clock's move between two chunks
        uint32_t everyChunk; // after the first, a position is reported every this many chunks
    } rows[] = {
        {"no time passes: the first and the end", 0, 40},
        {"a quarter of the interval a chunk", progressIntervalMs / 4, 4},
        {"the interval a chunk", progressIntervalMs, 1},
        {"longer than the interval a chunk", 3 * progressIntervalMs, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CopyRun run;
        // Here chunk is the copy's chunk size; in the loop below, a counter of the same name hides
        // it.
        run.inputs.parts = {{bytes(40 * chunk, 1)}}; // each chunk moves the position by 25
        run.progress.tick = r.tick;
        EXPECT_EQ(run.copy().kind, CopyOutcome::Done);
        std::vector<uint32_t> expected;
        // Builds the positions by the row's step. With 4, chunks 1, 5 and so on up to 37 give 25,
        // 125 up to 925, and the end adds 1000. With 1, the loop itself reaches 1000, and it must
        // not be added twice.
        for (uint32_t chunk = 1; chunk <= 40; chunk += r.everyChunk)
            expected.push_back(chunk * 25);
        if (expected.back() != 1000)
            expected.push_back(1000);
        EXPECT_EQ(run.progress.positions, expected);
    }
}

TEST(CopyParts, PartThatChangedSizeSinceItWasListed) {
    struct Row {
        const char* name;
        std::vector<FakePart> parts;
        // A chunk that would pass the listed size is dropped whole. In the row longer by a byte,
        // the first chunk fits, but the next read brings 4465 bytes where 4464 are left, so 10 +
        // chunk stay. A part that is too short is written in full before its end shows the
        // mismatch.
        size_t written; // what the output holds when the copy fails
    } rows[] = {
        {"shorter", {{bytes(10, 1)}, {bytes(70000, 2), true, -1, 70001}}, 10 + 70000},
        {"ends at a chunk boundary", {{bytes(chunk, 2), true, -1, chunk + 1}}, chunk},
        {"longer by a byte",
         {{bytes(10, 1)}, {bytes(chunk + 4465, 2), true, -1, chunk + 4464}},
         10 + chunk},
        {"grown within its first chunk", {{bytes(10, 1)}, {bytes(20, 2), true, -1, 10}}, 10},
        {"empty now", {{bytes(10, 1)}, {bytes(0, 2), true, -1, 10}, {bytes(5, 3)}}, 10},
        {"listed empty", {{bytes(10, 1), true, -1, 0}}, 0},
    };
    for (Row& r : rows) {
        SCOPED_TRACE(r.name);
        CopyRun run;
        run.inputs.parts = r.parts;
        startHashing(run.hashing, true, true);
        const CopyOutcome outcome = run.copy();
        EXPECT_EQ(outcome.kind, CopyOutcome::SizeChanged);
        // In the rows with several parts the changed one is at index 1. The row with three parts
        // also shows that the copy goes no further, as the third part's 5 bytes are not in the
        // output.
        EXPECT_EQ(outcome.part, r.parts.size() > 1 ? 1u : 0u);
        EXPECT_EQ(run.out.data.size(), r.written); // nothing past the listed size is written
    }
}

TEST(CopyParts, AppendStartsAtTheSecondPartAndHashesTheWholeFile) {
    CopyRun run;
    run.inputs.parts = {{bytes(chunk + 4464, 1)}, {bytes(3, 2)}, {bytes(4, 3)}};
    startHashing(run.hashing, true, true);
    FakeReader first(run.inputs.parts[0]);
    // Feeds the first part into the hashes without writing it. The copy below goes on with the
    // same hash state, so this pass has to come first.
    ASSERT_EQ(hashWholeFile(first, run.inputs.parts[0].data.size(), run.hashing, run.buffers,
                            run.progress),
              CopyOutcome::Done);
    EXPECT_EQ(run.copy(1).kind, CopyOutcome::Done);
    EXPECT_EQ(run.out.data, run.inputs.parts[1].data + run.inputs.parts[2].data);

    JoinHashing whole = hashesOf(run.inputs.parts[0].data + run.out.data);
    EXPECT_EQ(run.hashing.crc, whole.crc);
    // MD5 is compared by its finished digests, while the CRC can be compared as a running value.
    Md5Digest a, b;
    md5Final(run.hashing.md5, a);
    md5Final(whole.md5, b);
    EXPECT_EQ(a, b);

    // The first chunk is read and the second read fails, so a failure after some data has been
    // hashed is still reported.
    FakePart failing{bytes(chunk + 4464, 1), true, 1};
    FakeReader broken(failing);
    EXPECT_EQ(hashWholeFile(broken, failing.data.size(), run.hashing, run.buffers, run.progress),
              CopyOutcome::ReadFailed);
}

// The hashes of an append join are shown as the whole file's: a read that ends before the size
// the first part was measured at (a network drop) or goes past it leaves them wrong.
TEST(CopyParts, HashingTheFirstPartOfAnAppendTakesExactlyItsMeasuredSize) {
    const std::string data = bytes(2 * chunk + 10, 1);
    // One size past the end, one inside the second chunk, and 0, which counts as a real size and
    // not as unknown. The casts give the list a single type, which the loop needs in order to
    // deduce it.
    for (uint64_t measured : {uint64_t(data.size()) + 1, uint64_t(chunk + 5), uint64_t(0)}) {
        SCOPED_TRACE(measured);
        CopyRun run;
        startHashing(run.hashing, true, true);
        const FakePart first{data};
        FakeReader reader(first);
        EXPECT_EQ(hashWholeFile(reader, measured, run.hashing, run.buffers, run.progress),
                  CopyOutcome::SizeChanged);
    }
    CopyRun run;
    startHashing(run.hashing, true, false);
    const FakePart first{data};
    FakeReader reader(first);
    EXPECT_EQ(hashWholeFile(reader, data.size(), run.hashing, run.buffers, run.progress),
              CopyOutcome::Done);
    EXPECT_EQ(run.hashing.crc, hashesOf(data).crc);
}

TEST(CopyParts, HashingTheFirstPartOfAnAppendStopsWhenAsked) {
    CopyRun run;
    const FakePart first{bytes(5 * chunk, 1)};
    startHashing(run.hashing, true, true);
    run.progress.stopAtCheck = 1; // after the second chunk
    FakeReader reader(first);
    EXPECT_EQ(hashWholeFile(reader, first.data.size(), run.hashing, run.buffers, run.progress),
              CopyOutcome::Stopped);
    // Checks 0 and 1 were made and none after them, so the pass ended at the stop although three
    // chunks were left.
    EXPECT_EQ(run.progress.stopChecks, 2);
}

TEST(CopyParts, HashesOnTheirOwnThreadsCoverExactlyWhatWasWritten) {
    // -1 runs to the end; the others stop at an early, a middle and a late check.
    for (int stopAt : {-1, 3, 9, 20}) {
        SCOPED_TRACE(stopAt);
        CopyRun run;
        // 27 chunks, more than the buffers hold: the stop at check 20 comes after the copy has
        // gone round them.
        run.inputs.parts = {
            {bytes(5 * chunk + 17, 1)}, {bytes(chunk, 2)}, {bytes(20 * chunk - 3, 3)}};
        run.progress.stopAtCheck = stopAt;
        run.out.chunkLimit = 40000; // short writes while MD5 reads the same buffers
        startHashing(run.hashing, true, true);
        // Must come after startHashing, which switches every SHA off.
        startSha(run.hashing.sha256, true, false);
        EXPECT_EQ(run.copy().kind, stopAt < 0 ? CopyOutcome::Done : CopyOutcome::Stopped);
        const std::string all =
            run.inputs.parts[0].data + run.inputs.parts[1].data + run.inputs.parts[2].data;
        // After a stop the output has to be a prefix of the joined parts, with nothing left out or
        // out of order; the next line wants the full length only when no stop was asked for.
        EXPECT_EQ(all.compare(0, run.out.data.size(), run.out.data), 0);
        EXPECT_EQ(run.out.data.size() == all.size(), stopAt < 0);
        // The reference is computed from the bytes that reached the output, so a chunk that was
        // hashed but not written, or written but not hashed, shows here.
        JoinHashing expected = hashesOf(run.out.data);
        EXPECT_EQ(run.hashing.crc, expected.crc);
        Md5Digest a, b;
        md5Final(run.hashing.md5, a);
        md5Final(expected.md5, b);
        EXPECT_EQ(a, b);
        Sha256Digest sha256;
        sha256Final(run.hashing.sha256.whole, sha256);
        EXPECT_EQ(sha256, sha256Of(run.out.data));
    }
}

TEST(CopyParts, ValuesOfEachPart) {
    for (bool append : {false, true}) {
        SCOPED_TRACE(append);
        CopyRun run;
        // An empty part, and more chunks than the buffers hold, so both MD5s hold the copy up.
        run.inputs.parts = {
            {bytes(5 * chunk + 17, 1)}, {""}, {bytes(chunk, 2)}, {bytes(20 * chunk - 3, 3)}};
        // The third flag asks for the CRC and MD5 of each part besides those of the whole output.
        startHashing(run.hashing, true, true, true);
        if (append) {
            // In append mode this pass also supplies the values of part 0, which the copy from
            // part 1 never sees.
            FakeReader first(run.inputs.parts[0]);
            ASSERT_EQ(hashWholeFile(first, run.inputs.parts[0].data.size(), run.hashing,
                                    run.buffers, run.progress),
                      CopyOutcome::Done);
        }
        ASSERT_EQ(run.copy(append ? 1 : 0).kind, CopyOutcome::Done);
        std::string whole;
        // Four entries in both modes: an empty part has its own entry, so the indexes stay those
        // of the parts.
        ASSERT_EQ(run.hashing.partCrcs.size(), 4u);
        ASSERT_EQ(run.hashing.partMd5s.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const std::string& data = run.inputs.parts[i].data;
            whole += data;
            JoinHashing part = hashesOf(data);
            // The value of a part is stored finished, while hashesOf gives a running one; the XOR
            // with crc32Start finishes it.
            EXPECT_EQ(run.hashing.partCrcs[i], part.crc ^ crc32Start);
            Md5Digest digest;
            md5Final(part.md5, digest);
            EXPECT_EQ(run.hashing.partMd5s[i], digest);
        }
        EXPECT_EQ(run.hashing.crc, hashesOf(whole).crc);
    }
}

// Empty parts where no chunk follows to end them: first, last, and a series of nothing else,
// whose hash stages never get a chunk.
TEST(CopyParts, ValuesOfEmptyPartsAtEitherEndAndOfNothingButEmptyParts) {
    const std::vector<std::vector<std::string>> series = {
        {"", bytes(chunk, 1), "", bytes(3, 2), ""}, {"", ""}};
    for (const std::vector<std::string>& datas : series) {
        SCOPED_TRACE(datas.size());
        CopyRun run;
        for (const std::string& data : datas)
            run.inputs.parts.push_back({data});
        // Everything is on, so each kind of hash has to end its empty parts by itself.
        startHashing(run.hashing, true, true, true);
        startSha(run.hashing.sha256, true, true);
        ASSERT_EQ(run.copy().kind, CopyOutcome::Done);
        ASSERT_EQ(run.hashing.partCrcs.size(), datas.size());
        ASSERT_EQ(run.hashing.partMd5s.size(), datas.size());
        ASSERT_EQ(run.hashing.sha256.parts.size(), datas.size());
        std::string whole;
        for (size_t i = 0; i < datas.size(); ++i) {
            SCOPED_TRACE(i);
            whole += datas[i];
            EXPECT_EQ(run.hashing.partCrcs[i], hashesOf(datas[i]).crc ^ crc32Start);
            EXPECT_EQ(run.hashing.partMd5s[i], md5Of(datas[i]));
            EXPECT_EQ(run.hashing.sha256.parts[i], sha256Of(datas[i]));
        }
        // Empty parts must leave the hash of the whole unchanged, wherever they stand.
        EXPECT_EQ(run.hashing.crc, hashesOf(whole).crc);
        Md5Digest md5;
        md5Final(run.hashing.md5, md5);
        EXPECT_EQ(md5, md5Of(whole));
        Sha256Digest sha256;
        sha256Final(run.hashing.sha256.whole, sha256);
        EXPECT_EQ(sha256, sha256Of(whole));
    }
}

// Each SHA of the whole output and of each part, on stages of their own, with or without
// the append mode's first pass; nothing else is computed.
TEST(CopyParts, ShasOfTheWholeOutputAndOfEachPart) {
    for (bool append : {false, true}) {
        SCOPED_TRACE(append);
        CopyRun run;
        run.inputs.parts = {
            {bytes(5 * chunk + 17, 1)}, {""}, {bytes(chunk, 2)}, {bytes(20 * chunk - 3, 3)}};
        // Leaves CRC and MD5 off, so the SHAs have to work without them.
        startHashing(run.hashing, false, false);
        startSha(run.hashing.sha1, true, true);
        startSha(run.hashing.sha256, true, true);
        startSha(run.hashing.sha512, true, true);
        // The first pass has to feed both the whole hash and the values of part 0 for each SHA.
        if (append) {
            FakeReader first(run.inputs.parts[0]);
            ASSERT_EQ(hashWholeFile(first, run.inputs.parts[0].data.size(), run.hashing,
                                    run.buffers, run.progress),
                      CopyOutcome::Done);
        }
        ASSERT_EQ(run.copy(append ? 1 : 0).kind, CopyOutcome::Done);
        std::string whole;
        ASSERT_EQ(run.hashing.sha1.parts.size(), 4u);
        ASSERT_EQ(run.hashing.sha256.parts.size(), 4u);
        ASSERT_EQ(run.hashing.sha512.parts.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const std::string& data = run.inputs.parts[i].data;
            whole += data;
            EXPECT_EQ(run.hashing.sha1.parts[i], sha1Of(data));
            EXPECT_EQ(run.hashing.sha256.parts[i], sha256Of(data));
            EXPECT_EQ(run.hashing.sha512.parts[i], sha512Of(data));
        }
        // The digest of the whole is finished here, from the state the run leaves behind; those of
        // the parts are already finished.
        Sha1Digest sha1;
        sha1Final(run.hashing.sha1.whole, sha1);
        EXPECT_EQ(sha1, sha1Of(whole));
        Sha256Digest sha256;
        sha256Final(run.hashing.sha256.whole, sha256);
        EXPECT_EQ(sha256, sha256Of(whole));
        Sha512Digest sha512;
        sha512Final(run.hashing.sha512.whole, sha512);
        EXPECT_EQ(sha512, sha512Of(whole));
        EXPECT_TRUE(run.hashing.partCrcs.empty());
        EXPECT_TRUE(run.hashing.partMd5s.empty());
    }
}

// Only what is asked for: one SHA of each part alone leaves the others off, and a new run
// starts with every SHA off again.
TEST(CopyParts, OnlyTheShasAskedFor) {
    CopyRun run;
    run.inputs.parts = {{bytes(100, 1)}, {bytes(200, 2)}};
    startHashing(run.hashing, true, false);
    // The first flag is for the whole output and the second for each part, so this asks for part
    // values alone.
    startSha(run.hashing.sha512, false, true);
    ASSERT_EQ(run.copy().kind, CopyOutcome::Done);
    EXPECT_EQ(run.hashing.sha512.parts,
              (std::vector<Sha512Digest>{sha512Of(bytes(100, 1)), sha512Of(bytes(200, 2))}));
    EXPECT_FALSE(run.hashing.sha512.wholeOn);
    EXPECT_TRUE(run.hashing.sha1.parts.empty());
    EXPECT_TRUE(run.hashing.sha256.parts.empty());
    EXPECT_FALSE(run.hashing.sha1.wholeOn || run.hashing.sha256.wholeOn);

    // Starting again also drops the part values of the run before, so they can't be mistaken for
    // new ones.
    startHashing(run.hashing, true, false);
    EXPECT_FALSE(run.hashing.sha512.partsOn);
    EXPECT_TRUE(run.hashing.sha512.parts.empty());
}

// A second pass for the values of each part: the same values, no byte written, no position
// reported, and a part that changed since it was listed still fails.
TEST(CopyParts, HashingThePartsAgain) {
    CopyRun run;
    run.inputs.parts = {{bytes(3 * chunk + 5, 1)}, {bytes(70000, 2)}};
    startHashing(run.hashing, false, false);
    // startHashing was asked for nothing, so this switches on the MD5 of each part without that of
    // the whole.
    run.hashing.partMd5On = true;
    startSha(run.hashing.sha1, false, true);
    std::vector<uint64_t> sizes = {3 * chunk + 5, 70000};
    // This pass takes no writer. The sizes are given by hand and must match the parts exactly for
    // it to succeed.
    ASSERT_EQ(hashParts(run.inputs, sizes, 0, run.hashing, run.progress, run.buffers).kind,
              CopyOutcome::Done);
    EXPECT_EQ(run.hashing.sha1.parts,
              (std::vector<Sha1Digest>{sha1Of(bytes(3 * chunk + 5, 1)), sha1Of(bytes(70000, 2))}));
    EXPECT_EQ(run.hashing.partMd5s.size(), 2u);
    EXPECT_TRUE(run.out.data.empty());
    EXPECT_TRUE(run.progress.positions.empty());

    // One byte less than the second part holds.
    sizes[1] = 69999;
    EXPECT_EQ(hashParts(run.inputs, sizes, 0, run.hashing, run.progress, run.buffers).kind,
              CopyOutcome::SizeChanged);
    // Makes the very next check the one that stops, wherever the earlier passes left the counter.
    // It falls in the first part, so the stop comes before the wrong size of the second is met.
    run.progress.stopAtCheck = run.progress.stopChecks;
    EXPECT_EQ(hashParts(run.inputs, sizes, 0, run.hashing, run.progress, run.buffers).kind,
              CopyOutcome::Stopped);
}
