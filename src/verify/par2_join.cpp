/*
 * Checks a file slice by slice against a PAR 2.0 set and maps slice indexes of the set to bytes in
 * its files. A scan is begun, fed the file's bytes in order and ended, which yields the damaged
 * slices. Those join the slices of absent files in a sorted list, by which the good slices are
 * then picked. The set's slice numbering, its firstSlice values, must be in place before indexes
 * are converted.
 */
#include "verify/par2_join.h"

#include "hash/crc32.h"

#include <algorithm>

namespace {

// Ends the slice the scan is in, hashed with zeros up to the slice size when it ends the file.
void endSlice(Par2SliceScan& scan) {
    // The offset is already past the slice's last byte, hence the 1 taken off. With slices of 100
    // and a file of 250, offset 250 gives index 2 and 300 - 250 = 50 zeros.
    const uint64_t index = (scan.offset - 1) / scan.sliceSize;
    static const uint8_t zeros[4096] = {};
    for (uint64_t left = (index + 1) * scan.sliceSize - scan.offset; left > 0;) {
        const size_t n = size_t(std::min<uint64_t>(left, sizeof zeros));
        md5Update(scan.md5, zeros, n);
        crc32Update(zeros, n, scan.crc);
        left -= n;
    }
    Md5Digest md5;
    md5Final(scan.md5, md5);
    const std::vector<Par2SliceChecksum>& slices = scan.file->slices;
    // A file without slice checksums has all its scanned slices counted as bad.
    if (index >= slices.size() || slices[index].md5 != md5 ||
        slices[index].crc != (scan.crc ^ crc32Start))
        scan.bad.push_back(uint32_t(index));
    md5Init(scan.md5);
    scan.crc = crc32Start;
}

} // namespace

Par2SliceScan beginPar2Scan(const Par2File& file, uint64_t sliceSize) {
    Par2SliceScan scan;
    // Only a pointer is kept, so the file must outlive the scan.
    scan.file = &file;
    scan.sliceSize = sliceSize;
    md5Init(scan.md5);
    scan.crc = crc32Start;
    return scan;
}

void feedPar2Scan(Par2SliceScan& scan, const uint8_t* data, size_t size) {
    while (size > 0 && scan.offset < scan.file->length) {
        // The last slice ends at the file's length, so it is closed there even when short.
        const uint64_t sliceEnd =
            std::min((scan.offset / scan.sliceSize + 1) * scan.sliceSize, scan.file->length);
        const size_t n = size_t(std::min<uint64_t>(size, sliceEnd - scan.offset));
        md5Update(scan.md5, data, n);
        crc32Update(data, n, scan.crc);
        scan.offset += n;
        data += n;
        size -= n;
        if (scan.offset == sliceEnd)
            endSlice(scan);
    }
}

std::vector<uint32_t> endPar2Scan(Par2SliceScan& scan) {
    const uint64_t count = par2SliceCountOf(scan.file->length, scan.sliceSize);
    // The slices it did not reach, or reached only in part, were not judged.
    if (scan.offset < scan.file->length)
        for (uint64_t k = scan.offset / scan.sliceSize; k < count; ++k)
            scan.bad.push_back(uint32_t(k));
    // From indexes in the file to indexes in the set.
    std::vector<uint32_t> slices;
    for (uint32_t k : scan.bad)
        slices.push_back(scan.file->firstSlice + k);
    return slices;
}

std::vector<uint32_t> par2SlicesToRebuild(const Par2Set& set, const std::vector<bool>& absent,
                                          std::vector<uint32_t> damaged) {
    std::vector<uint32_t> slices = std::move(damaged);
    for (size_t f = 0; f < set.files.size(); ++f) {
        if (!absent[f])
            continue;
        const uint64_t count = par2SliceCountOf(set.files[f].length, set.sliceSize);
        for (uint64_t k = 0; k < count; ++k)
            slices.push_back(set.files[f].firstSlice + uint32_t(k));
    }
    // A damaged slice may also belong to an absent file; it must be listed once. The order also
    // serves the binary search in par2GoodSlices.
    std::sort(slices.begin(), slices.end());
    slices.erase(std::unique(slices.begin(), slices.end()), slices.end());
    return slices;
}

Par2SlicePlace par2SlicePlace(const Par2Set& set, uint32_t slice) {
    for (size_t f = 0; f < set.files.size(); ++f) {
        const Par2File& file = set.files[f];
        const uint64_t count = par2SliceCountOf(file.length, set.sliceSize);
        // The first test keeps the unsigned subtraction from wrapping. An empty file has a count
        // of 0, so it can't claim the slice of the next file, which shares its firstSlice.
        if (slice >= file.firstSlice && slice - file.firstSlice < count) {
            const uint64_t offset = uint64_t(slice - file.firstSlice) * set.sliceSize;
            return {f, offset, std::min(set.sliceSize, file.length - offset)};
        }
    }
    return {};
}

std::vector<Par2GoodSlice> par2GoodSlices(const Par2Set& set, const std::vector<bool>& present,
                                          const std::vector<uint32_t>& missing) {
    std::vector<Par2GoodSlice> good;
    for (size_t f = 0; f < set.files.size(); ++f) {
        if (!present[f])
            continue;
        const Par2File& file = set.files[f];
        const uint64_t count = par2SliceCountOf(file.length, set.sliceSize);
        for (uint64_t k = 0; k < count; ++k) {
            const uint32_t slice = file.firstSlice + uint32_t(k);
            const uint64_t offset = k * set.sliceSize;
            // The search needs missing in rising order.
            if (!std::binary_search(missing.begin(), missing.end(), slice))
                good.push_back({slice, {f, offset, std::min(set.sliceSize, file.length - offset)}});
        }
    }
    return good;
}
