#include "verify/par2_repair.h"

#include "verify/gf16.h"

#include <algorithm>
#include <new>

std::vector<uint32_t> par2ConstantLogs(uint32_t count) {
    std::vector<uint32_t> logs;
    logs.reserve(count);
    for (uint32_t n = 1; logs.size() < count; ++n)
        if (n % 3 && n % 5 && n % 17 && n % 257)
            logs.push_back(n);
    return logs;
}

namespace {

using Row = std::vector<uint16_t>;

void addScaledRow(Row& to, const Row& from, uint16_t factor) {
    for (size_t c = 0; c < to.size(); ++c)
        to[c] ^= gf16Multiply(from[c], factor);
}

// The inverse of a square matrix of n rows, by Gauss-Jordan elimination; the rows given are
// known to be independent. Empty once `stop` is set.
std::vector<uint16_t> inverted(std::vector<Row> a, const std::atomic<bool>& stop) {
    const size_t n = a.size();
    std::vector<Row> b(n, Row(n));
    for (size_t r = 0; r < n; ++r)
        b[r][r] = 1;
    for (size_t c = 0; c < n; ++c) {
        if (stop)
            return {};
        size_t pivot = c;
        while (!a[pivot][c])
            ++pivot;
        std::swap(a[c], a[pivot]);
        std::swap(b[c], b[pivot]);
        const uint16_t scale = gf16Inverse(a[c][c]);
        for (size_t k = 0; k < n; ++k) {
            a[c][k] = gf16Multiply(a[c][k], scale);
            b[c][k] = gf16Multiply(b[c][k], scale);
        }
        for (size_t r = 0; r < n; ++r)
            if (r != c && a[r][c]) {
                const uint16_t factor = a[r][c];
                addScaledRow(a[r], a[c], factor);
                addScaledRow(b[r], b[c], factor);
            }
    }
    std::vector<uint16_t> flat;
    flat.reserve(n * n);
    for (const Row& row : b)
        flat.insert(flat.end(), row.begin(), row.end());
    return flat;
}

// Adds factor times the bytes to a slice from an offset that may be odd: a byte at an odd
// offset is the high byte of its word, one at an even offset the low byte.
void addScaled(std::vector<uint8_t>& slice, uint64_t offset, const uint8_t* data, size_t size,
               uint16_t factor) {
    if (!factor || !size)
        return;
    size_t at = size_t(offset);
    if (at & 1) {
        const uint16_t p = gf16Multiply(uint16_t(data[0] << 8), factor);
        slice[at - 1] ^= uint8_t(p);
        slice[at] ^= uint8_t(p >> 8);
        ++at, ++data, --size;
    }
    const size_t even = size & ~size_t(1);
    gf16MultiplyAdd(slice.data() + at, data, even, factor);
    if (size & 1) {
        const uint16_t p = gf16Multiply(data[even], factor);
        slice[at + even] ^= uint8_t(p);
        slice[at + even + 1] ^= uint8_t(p >> 8);
    }
}

// The bytes a share adds at a time to each rebuilt slice: these and the same bytes of every
// piece stay in the processor's cache from one rebuilt slice to the next.
constexpr uint64_t stripe = 16 << 10;

// Where a piece's bytes that lie in a slice end.
uint64_t endWithin(const Par2Rebuild& rebuild, const Par2Pieces& p, const Par2Piece& piece) {
    return std::min(rebuild.sliceSize, p.offset + piece.size);
}

// Share `share` of `shares` of adding the pieces: as many of their bytes as every other share's,
// in stripes.
void addShare(Par2Rebuild& rebuild, const Par2Pieces& p, unsigned share, unsigned shares) {
    uint64_t end = p.offset;
    for (const Par2Piece& piece : p.pieces)
        end = std::max(end, endWithin(rebuild, p, piece));
    const uint64_t length = end - p.offset;
    const uint64_t each = ((length + shares - 1) / shares + 63) & ~uint64_t(63);
    // Shares meet at even offsets, so that no word has its two bytes added to by two threads.
    const auto startOf = [&](unsigned s) {
        return s ? std::min(end, (p.offset + each * s + 1) & ~uint64_t(1)) : p.offset;
    };
    const uint64_t first = startOf(share), last = startOf(share + 1);
    const size_t m = rebuild.missing.size();
    for (uint64_t from = first; from < last; from += stripe) {
        const uint64_t to = std::min(last, from + stripe);
        for (size_t j = 0; j < m; ++j)
            for (size_t i = 0; i < p.pieces.size(); ++i) {
                const uint64_t pieceEnd = std::min(to, endWithin(rebuild, p, p.pieces[i]));
                if (pieceEnd > from)
                    addScaled(rebuild.slices[j], from, p.pieces[i].data + (from - p.offset),
                              size_t(pieceEnd - from), p.factors[i * m + j]);
            }
    }
}

} // namespace

Par2Rebuild planPar2Rebuild(uint32_t sliceCount, uint64_t sliceSize, std::vector<uint32_t> missing,
                            const std::vector<uint32_t>& exponents, const std::atomic<bool>& stop) {
    Par2Rebuild rebuild;
    rebuild.sliceSize = sliceSize;
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    const size_t m = missing.size();
    if (!m)
        return rebuild;
    rebuild.constantLogs = par2ConstantLogs(sliceCount);

    // Recovery slices are taken in turn while each adds a row independent of those before: the
    // rows are those of the missing slices' constants raised to the slice's exponent. Rows are
    // kept reduced, each with a leading 1 in a column no other row leads in.
    std::vector<Row> reduced, chosen;
    std::vector<size_t> leads;
    for (uint32_t e : exponents) {
        if (stop)
            return {};
        if (chosen.size() == m)
            break;
        Row row(m);
        for (size_t j = 0; j < m; ++j)
            row[j] = gf16Exp2(uint32_t(uint64_t(rebuild.constantLogs[missing[j]]) * e % 65535));
        Row rest = row;
        for (size_t r = 0; r < reduced.size(); ++r)
            if (rest[leads[r]])
                addScaledRow(rest, reduced[r], rest[leads[r]]);
        const auto lead = std::find_if(rest.begin(), rest.end(), [](uint16_t v) { return v; });
        if (lead == rest.end())
            continue; // a sum of the rows before: it tells nothing new
        const uint16_t scale = gf16Inverse(*lead);
        for (uint16_t& v : rest)
            v = gf16Multiply(v, scale);
        leads.push_back(size_t(lead - rest.begin()));
        reduced.push_back(std::move(rest));
        chosen.push_back(std::move(row));
        rebuild.exponents.push_back(e);
    }
    if (chosen.size() < m) {
        rebuild.shortfall = uint32_t(m - chosen.size());
        rebuild.exponents.clear();
        return rebuild;
    }
    // What is rebuilt is held whole, once the set is known to have what it takes: in a 32-bit
    // process the slices may not even be addressable, and no vector holds more than its largest
    // size, 2 GiB there (past it the vector throws std::length_error, which would end the join's
    // thread and the program). What can be held below that is the caller's to judge.
    if (sliceSize > std::vector<uint8_t>().max_size() || sliceSize > SIZE_MAX / m)
        throw std::bad_alloc();
    rebuild.inverse = inverted(std::move(chosen), stop);
    if (rebuild.inverse.empty())
        return {};
    rebuild.missing = std::move(missing);
    rebuild.slices.assign(m, std::vector<uint8_t>(size_t(sliceSize)));
    return rebuild;
}

void setPar2Factors(const Par2Rebuild& rebuild, Par2Pieces& p) {
    const size_t m = rebuild.missing.size();
    p.factors.assign(p.pieces.size() * m, 0);
    for (size_t i = 0; i < p.pieces.size(); ++i) {
        uint16_t* factors = p.factors.data() + i * m;
        const uint32_t slice = p.pieces[i].slice;
        if (p.recovery) {
            for (size_t j = 0; j < m; ++j)
                factors[j] = rebuild.inverse[j * m + slice];
            continue;
        }
        // Input slice i counts in rebuilt slice j by the sum over the chosen exponents e_k of
        // the inverse's (j, k) times i's constant to the power e_k.
        const uint64_t log = rebuild.constantLogs[slice];
        for (size_t k = 0; k < m; ++k) {
            const uint16_t power = gf16Exp2(uint32_t(log * rebuild.exponents[k] % 65535));
            for (size_t j = 0; j < m; ++j)
                factors[j] ^= gf16Multiply(rebuild.inverse[j * m + k], power);
        }
    }
}

void startAddingPar2Pieces(Par2Rebuild& rebuild, const Par2Pieces& pieces, WorkShare& workers) {
    const unsigned shares = workers.shares();
    workers.start(
        [&rebuild, &pieces, shares](unsigned share) { addShare(rebuild, pieces, share, shares); });
}
