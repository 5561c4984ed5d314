// Our CRC-32 and MD5 against zlib's crc32 and OpenSSL's MD5, over one stream of 64 KiB chunks.
#include "join/crc32.h"
#include "join/md5.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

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

void opensslMd5(benchmark::State& state) {
    const auto data = chunk();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    for (auto _ : state) {
        EVP_DigestUpdate(context, data.data(), data.size());
        benchmark::ClobberMemory();
    }
    EVP_MD_CTX_free(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

} // namespace

BENCHMARK(ourCrc);
BENCHMARK(zlibCrc);
BENCHMARK(ourMd5);
BENCHMARK(opensslMd5);
BENCHMARK_MAIN();
