#include "verify/win/output_repair.h"

#include "base/win/file_path.h"
#include "base/win/files.h"
#include "base/win/wide.h"
#include "verify/par2_join.h"

#include <algorithm>
#include <cstdint>
#include <thread>

namespace {

// Where a file of the set is in the join: the file its bytes are read from, from its start,
// and where they start in the output.
struct FileInJoin {
    std::wstring path;
    uint64_t outputAt = 0;
    bool placed = false;   // it has its place in the output
    bool readable = false; // read from a part of its length, or from the output
    bool damaged = false;  // found to differ by the join, or not there at all
};

constexpr size_t pieceSize = 1 << 20;

// The buffer the files are read through, the stop that ends the reading, and how far it has
// come of the bytes it is to read.
struct Reading {
    std::vector<uint8_t> buffer = std::vector<uint8_t>(pieceSize);
    const std::atomic<bool>& stop;
    const std::function<void(uint32_t)>& progress;
    uint64_t done = 0;
    uint64_t total = 0;
    uint32_t shown = 0;

    void advance(uint64_t bytes) {
        done += bytes;
        // A total that grows once the rebuild is planned never moves the bar back.
        const uint32_t now = total ? uint32_t(std::min<uint64_t>(done, total) * 1000 / total) : 0;
        if (now > shown)
            progress(shown = now);
    }
};

// Hands the first `length` bytes of a file to `take` a piece at a time; false when they cannot
// all be read or a stop was asked for.
template <class Take>
bool readFile(HANDLE file, uint64_t from, uint64_t length, Reading& reading, Take take) {
    std::vector<uint8_t>& buffer = reading.buffer;
    for (uint64_t done = 0; done < length;) {
        const size_t n = size_t(std::min<uint64_t>(buffer.size(), length - done));
        if (reading.stop || readAt(file, from + done, buffer.data(), n) != n)
            return false;
        take(done, buffer.data(), n);
        done += n;
        reading.advance(n);
    }
    return true;
}

template <class Take>
bool readFile(const std::wstring& path, uint64_t from, uint64_t length, Reading& reading,
              Take take) {
    const FileHandle file = openForReading(path);
    return file && readFile(file.get(), from, length, reading, take);
}

// A repair that could not go on: stopped, when that was asked for.
OutputRepair givenUp(const Reading& reading) {
    return {reading.stop ? OutputRepair::Stopped : OutputRepair::NotRepaired, 0};
}

// A slice a rebuild reads: its file, where it is there and its length in the file, and its
// index in the set (an input slice) or the place of its exponent in the rebuild's (a recovery
// slice).
struct Source {
    std::wstring path;
    uint64_t at = 0;
    uint64_t size = 0;
    uint32_t slice = 0;
};

// The bytes of a batch: the same stripe of many slices, each up to a megabyte; two batches, so
// that one is read while the other is added.
constexpr size_t batchSize = 16 << 20;
struct Batches {
    explicit Batches(uint64_t sliceSize)
        : stripe(size_t(std::min<uint64_t>(sliceSize, pieceSize))),
          slices(batchSize / stripe), bytes{std::vector<uint8_t>(stripe * slices),
                                            std::vector<uint8_t>(stripe * slices)} {}
    size_t stripe, slices;
    std::vector<uint8_t> bytes[2];
    Par2Pieces pieces[2];
};

// Adds the sources to the rebuild a batch at a time; false when one could not be read or a
// stop was asked for.
bool addSlices(Par2Rebuild& rebuild, const std::vector<Source>& sources, bool recovery,
               Batches& batches, WorkShare& workers, Reading& reading) {
    size_t turn = 0;
    bool adding = false;
    const auto waitForAdding = [&] {
        if (adding)
            workers.wait();
        adding = false;
    };
    for (size_t first = 0; first < sources.size(); first += batches.slices) {
        const size_t end = std::min(sources.size(), first + batches.slices);
        // The batch's files, each opened once for all its stripes.
        std::vector<std::wstring> paths;
        std::vector<FileHandle> handles;
        const auto handleOf = [&](const std::wstring& path) -> const FileHandle& {
            const auto known = std::find(paths.begin(), paths.end(), path);
            if (known != paths.end())
                return handles[size_t(known - paths.begin())];
            paths.push_back(path);
            return handles.emplace_back(openForReading(path));
        };
        uint64_t longest = 0;
        for (size_t s = first; s < end; ++s)
            longest = std::max(longest, sources[s].size);
        for (uint64_t offset = 0; offset < longest; offset += batches.stripe) {
            Par2Pieces& pieces = batches.pieces[turn];
            uint8_t* bytes = batches.bytes[turn].data();
            pieces.offset = offset;
            pieces.recovery = recovery;
            pieces.pieces.clear();
            for (size_t s = first; s < end; ++s, bytes += batches.stripe) {
                const Source& source = sources[s];
                if (source.size <= offset)
                    continue;
                const size_t n = size_t(std::min<uint64_t>(batches.stripe, source.size - offset));
                const FileHandle& file = handleOf(source.path);
                if (reading.stop || !file ||
                    readAt(file.get(), source.at + offset, bytes, n) != n) {
                    waitForAdding();
                    return false;
                }
                reading.advance(n);
                pieces.pieces.push_back({source.slice, bytes, n});
            }
            setPar2Factors(rebuild, pieces);
            waitForAdding();
            startAddingPar2Pieces(rebuild, pieces, workers);
            adding = true;
            turn ^= 1;
        }
    }
    waitForAdding();
    return true;
}

bool differs(const ChecksumVerdict& verdict, int32_t target) {
    // The whole output differs wherever a part does.
    if (target == wholeFile)
        return verdict.outcome == ChecksumOutcome::WholeDiffers ||
               verdict.outcome == ChecksumOutcome::PartsDiffer;
    return std::binary_search(verdict.mismatchedParts.begin(), verdict.mismatchedParts.end(),
                              target);
}

uint64_t totalOf(const std::vector<uint64_t>& sizes) {
    uint64_t total = 0;
    for (uint64_t size : sizes)
        total += size;
    return total;
}

std::vector<FileInJoin> filesInJoin(const Par2SetFound& par2, const ChecksumVerdict& verdict,
                                    const std::vector<std::wstring>& parts,
                                    const std::vector<uint64_t>& sizes,
                                    const std::vector<bool>& absent,
                                    const std::wstring& outputPath) {
    std::vector<uint64_t> starts(sizes.size());
    for (size_t i = 1; i < sizes.size(); ++i)
        starts[i] = starts[i - 1] + sizes[i - 1];
    std::vector<FileInJoin> files;
    for (size_t f = 0; f < par2.set.files.size(); ++f) {
        const int32_t target = par2.targets[f];
        const uint64_t length = par2.set.files[f].length;
        FileInJoin file;
        if (target == wholeFile && length == totalOf(sizes)) {
            file = {outputPath, 0, true, true, differs(verdict, target)};
        } else if (target >= 0 && sizes[size_t(target)] == length) {
            const size_t part = size_t(target);
            file = {parts[part], starts[part], true, !absent[part],
                    absent[part] || differs(verdict, target)};
        }
        files.push_back(file);
    }
    return files;
}

} // namespace

bool par2CanRepair(const ChecksumPlan& plan, const ChecksumVerdict& verdict,
                   const std::vector<uint64_t>& sizes) {
    if (!plan.par2 || !plan.par2->set.complete)
        return false;
    const Par2SetFound& par2 = *plan.par2;
    const auto named = [&](int32_t target, uint64_t size) {
        for (size_t f = 0; f < par2.set.files.size(); ++f)
            if (par2.targets[f] == target && par2.set.files[f].length == size)
                return true;
        return false;
    };
    if (verdict.outcome != ChecksumOutcome::WholeDiffers &&
        verdict.outcome != ChecksumOutcome::PartsDiffer)
        return false;
    // A set over the whole output rebuilds it wherever the damage is, whichever checksum file
    // found it.
    if (named(wholeFile, totalOf(sizes)))
        return true;
    return verdict.outcome == ChecksumOutcome::PartsDiffer &&
           std::all_of(verdict.mismatchedParts.begin(), verdict.mismatchedParts.end(),
                       [&](int32_t part) { return named(part, sizes[size_t(part)]); });
}

OutputRepair repairOutput(const Par2SetFound& par2, const ChecksumVerdict& verdict,
                          const std::vector<std::wstring>& parts,
                          const std::vector<uint64_t>& sizes, const std::vector<bool>& absent,
                          const std::wstring& outputPath, const std::atomic<bool>& stop,
                          const std::function<void(uint32_t thousandths)>& progress) {
    const Par2Set& set = par2.set;
    const std::vector<FileInJoin> files =
        filesInJoin(par2, verdict, parts, sizes, absent, outputPath);
    Reading reading{.stop = stop, .progress = progress};
    // What is read: the damaged files once to find their damage and once more for the
    // rebuild, the good ones once, the rebuilt files once to check them; and the recovery
    // slices, counted once they are chosen.
    for (const FileInJoin& file : files) {
        const uint64_t length = set.files[size_t(&file - files.data())].length;
        reading.total += (file.readable ? length : 0) * (file.damaged ? 2 : 1);
        reading.total += file.placed && file.damaged ? length : 0;
    }

    // The slices to rebuild: those of the damaged files that do not match, and every slice of
    // a file the join does not hold.
    std::vector<bool> notHeld;
    std::vector<uint32_t> damaged;
    for (size_t f = 0; f < files.size(); ++f) {
        const Par2File& file = set.files[f];
        notHeld.push_back(!files[f].readable);
        if (files[f].readable && files[f].damaged) {
            Par2SliceScan scan = beginPar2Scan(file, set.sliceSize);
            if (!readFile(
                    files[f].path, 0, file.length, reading,
                    [&](uint64_t, const uint8_t* data, size_t n) { feedPar2Scan(scan, data, n); }))
                return givenUp(reading);
            const std::vector<uint32_t> bad = endPar2Scan(scan);
            damaged.insert(damaged.end(), bad.begin(), bad.end());
        }
    }
    const std::vector<uint32_t> missing = par2SlicesToRebuild(set, notHeld, std::move(damaged));
    if (missing.empty())
        return {};
    std::vector<uint32_t> exponents;
    for (const Par2RecoverySlice& r : set.recovery)
        exponents.push_back(r.exponent);
    Par2Rebuild rebuild =
        planPar2Rebuild(set.sliceCount, set.sliceSize, missing, exponents, reading.stop);
    if (reading.stop)
        return givenUp(reading);
    if (rebuild.shortfall > 0)
        return {OutputRepair::Shortfall, rebuild.shortfall};
    reading.total += rebuild.exponents.size() * set.sliceSize;

    // The good input slices, then the chosen recovery slices, are read a batch at a time into
    // one buffer while the workers add the batch before from the other.
    std::vector<Source> inputs, recoveries;
    std::vector<bool> readable;
    for (const FileInJoin& file : files)
        readable.push_back(file.readable);
    for (const Par2GoodSlice& good : par2GoodSlices(set, readable, rebuild.missing))
        inputs.push_back(
            {files[good.place.file].path, good.place.offset, good.place.size, good.slice});
    for (size_t j = 0; j < rebuild.exponents.size(); ++j) {
        const auto slice =
            std::find_if(set.recovery.begin(), set.recovery.end(), [&](const Par2RecoverySlice& r) {
                return r.exponent == rebuild.exponents[j];
            });
        if (slice == set.recovery.end())
            return {};
        recoveries.push_back({std::wstring(wide(par2.paths[slice->source])), slice->offset,
                              set.sliceSize, uint32_t(j)});
    }
    Batches batches(set.sliceSize);
    WorkShare workers(std::max(1u, std::thread::hardware_concurrency()));
    if (!addSlices(rebuild, inputs, false, batches, workers, reading) ||
        !addSlices(rebuild, recoveries, true, batches, workers, reading))
        return givenUp(reading);

    // From the first write on, a repair that fails leaves an output that is not what was copied.
    const OutputRepair changed{OutputRepair::NotRepaired, 0, true};
    {
        const FileHandle out(CreateFileW(fileCallPath(outputPath).c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out)
            return {};
        for (size_t j = 0; j < missing.size(); ++j) {
            const Par2SlicePlace place = par2SlicePlace(set, missing[j]);
            const FileInJoin& file = files[place.file];
            if (file.placed && !writeAt(out.get(), file.outputAt + place.offset,
                                        rebuild.slices[j].data(), size_t(place.size)))
                return changed;
        }
        if (!FlushFileBuffers(out.get()))
            return changed;
    }

    // What was copied from a part whose MD5 matched is right; what was rebuilt is checked.
    const FileHandle output = openForReading(outputPath);
    if (!output)
        return changed;
    for (size_t f = 0; f < files.size(); ++f) {
        if (!files[f].placed || !files[f].damaged)
            continue;
        Md5Context md5;
        md5Init(md5);
        if (!readFile(output.get(), files[f].outputAt, set.files[f].length, reading,
                      [&](uint64_t, const uint8_t* data, size_t n) { md5Update(md5, data, n); }))
            return {givenUp(reading).kind, 0, true};
        Md5Digest digest;
        md5Final(md5, digest);
        if (digest != set.files[f].md5)
            return changed;
    }
    return {OutputRepair::Repaired, uint32_t(missing.size()), true};
}
