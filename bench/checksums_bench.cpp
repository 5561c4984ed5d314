// Our CRC-32, MD5 and SHAs against zlib's crc32 and OpenSSL's digests, over one stream of 64 KiB
// chunks; each SHA on each of its paths; and the copy engine with its hash stages against the
// slowest of its hashes alone, over parts in memory; and the GF(2^16) multiply-add of a PAR2
// rebuild on each of its paths.
#include "hash/crc32.h"
#include "hash/md5.h"
#include "hash/sha1.h"
#include "hash/sha256.h"
#include "hash/sha512.h"
#include "join/copy_engine.h"
#include "verify/gf16.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> chunk() {
    std::vector<uint8_t> data(65536);
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    return data;
}

void ourCrc(benchmark::State& state) {
    const auto data = chunk();
    uint32_t value = crc32Start;
    for (auto _ : state) {
        crc32Update(data.data(), data.size(), value);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void zlibCrc(benchmark::State& state) {
    const auto data = chunk();
    uLong value = crc32(0, nullptr, 0);
    for (auto _ : state) {
        value = crc32(value, data.data(), uInt(data.size()));
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void ourMd5(benchmark::State& state) {
    const auto data = chunk();
    Md5Context context;
    md5Init(context);
    for (auto _ : state) {
        md5Update(context, data.data(), data.size());
        benchmark::DoNotOptimize(context.state[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void openssl(benchmark::State& state, const EVP_MD* digest) {
    const auto data = chunk();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, digest, nullptr);
    for (auto _ : state) {
        EVP_DigestUpdate(context, data.data(), data.size());
        benchmark::ClobberMemory();
    }
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// One of our SHAs with the block function `blocks`; skipped where the processor lacks it.
template <class Context, class Blocks, auto init, auto update>
void ourSha(benchmark::State& state, Blocks blocks) {
    if (!blocks) {
        state.SkipWithError("not on this processor");
        return;
    }
    const auto data = chunk();
    Context context;
    init(context);
    context.blocks = blocks;
    for (auto _ : state) {
        update(context, data.data(), data.size());
        benchmark::DoNotOptimize(context.state[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// The GF(2^16) multiply-add of a 64 KiB region on one of its paths, as a rebuild adds a piece
// of a slice to a slice it rebuilds.
void gf16(benchmark::State& state, Gf16MultiplyAdd multiplyAdd) {
    if (!multiplyAdd) {
        state.SkipWithError("not on this processor");
        return;
    }
    const auto data = chunk();
    std::vector<uint8_t> out(data.size());
    uint16_t factor = 0x1234;
    for (auto _ : state) {
        multiplyAdd(out.data(), data.data(), data.size(), factor++ | 1);
        benchmark::DoNotOptimize(out[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void ourSha1(benchmark::State& state, Sha1Blocks blocks) {
    ourSha<Sha1Context, Sha1Blocks, sha1Init, sha1Update>(state, blocks);
}
void ourSha256(benchmark::State& state, Sha256Blocks blocks) {
    ourSha<Sha256Context, Sha256Blocks, sha256Init, sha256Update>(state, blocks);
}
void ourSha512(benchmark::State& state, Sha512Blocks blocks) {
    ourSha<Sha512Context, Sha512Blocks, sha512Init, sha512Update>(state, blocks);
}
// The block function sha512Init chooses for this processor.
Sha512Blocks chosenSha512Blocks() {
    Sha512Context context;
    sha512Init(context);
    return context.blocks;
}

// 32 parts of 2 MiB in memory, copied to nowhere.
class MemoryInputs : public JoinInputs {
  public:
    class Reader : public JoinReader {
      public:
        explicit Reader(const std::vector<uint8_t>& data) : data(data) {}
        bool read(uint8_t* buffer, uint32_t capacity, uint32_t& got) override {
            got = uint32_t(std::min<size_t>(capacity, data.size() - offset));
            std::memcpy(buffer, data.data() + offset, got);
            offset += got;
            return true;
        }

      private:
        const std::vector<uint8_t>& data;
        size_t offset = 0;
    };
    std::vector<uint8_t> part = std::vector<uint8_t>(2 << 20, 0x5a);
    std::unique_ptr<JoinReader> open(size_t) override { return std::make_unique<Reader>(part); }
};

class Discard : public JoinWriter {
  public:
    bool write(const uint8_t*, uint32_t size, uint32_t& written) override {
        written = size;
        return true;
    }
};

class NoProgress : public JoinProgress {
  public:
    void position(uint32_t) override {}
    bool stopRequested() override { return false; }
};

// The copy engine with the whole output's SHA-256, or with CRC-32, MD5 and every SHA at once.
void copyEngine(benchmark::State& state, bool everything) {
    MemoryInputs inputs;
    Discard out;
    NoProgress progress;
    JoinBuffers buffers;
    const std::vector<uint64_t> sizes(32, inputs.part.size());
    for (auto _ : state) {
        JoinHashing hashing;
        startHashing(hashing, everything, everything);
        startSha(hashing.sha256, true, false);
        if (everything) {
            startSha(hashing.sha1, true, false);
            startSha(hashing.sha512, true, false);
        }
        copyParts(inputs, sizes, 0, out, hashing, progress, buffers);
        benchmark::DoNotOptimize(hashing.sha256.whole.state[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 32 * int64_t(inputs.part.size()));
}

} // namespace

BENCHMARK(ourCrc);
BENCHMARK(zlibCrc);
BENCHMARK(ourMd5);
BENCHMARK_CAPTURE(openssl, Md5, EVP_md5());
BENCHMARK_CAPTURE(ourSha1, Fast, sha1BlocksWithShaExtensions());
BENCHMARK_CAPTURE(ourSha1, Portable, sha1BlocksPortable);
BENCHMARK_CAPTURE(openssl, Sha1, EVP_sha1());
BENCHMARK_CAPTURE(ourSha256, Fast, sha256BlocksWithShaExtensions());
BENCHMARK_CAPTURE(ourSha256, Portable, sha256BlocksPortable);
BENCHMARK_CAPTURE(openssl, Sha256, EVP_sha256());
BENCHMARK_CAPTURE(ourSha512, Fast, chosenSha512Blocks());
BENCHMARK_CAPTURE(ourSha512, Avx2, sha512BlocksWithAvx2());
BENCHMARK_CAPTURE(ourSha512, Sse, sha512BlocksWithVectors());
BENCHMARK_CAPTURE(ourSha512, Portable, sha512BlocksPortable);

BENCHMARK_CAPTURE(openssl, Sha512, EVP_sha512());
BENCHMARK_CAPTURE(gf16, Avx2, gf16MultiplyAddAvx2());
BENCHMARK_CAPTURE(gf16, Ssse3, gf16MultiplyAddSsse3());
BENCHMARK_CAPTURE(gf16, Portable, gf16MultiplyAddPortable);
BENCHMARK_CAPTURE(copyEngine, Sha256, false)->UseRealTime();
BENCHMARK_CAPTURE(copyEngine, Everything, true)->UseRealTime();
BENCHMARK_MAIN();
