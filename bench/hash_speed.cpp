// The seconds each SHA takes on each of its paths to hash MEGABYTES MiB, as one build of the
// program runs them (the MinGW builds under Wine): one chunk of the copy's size hashed over and
// over, as a join feeds it, once; make bench runs it a round at a time, in turn with its peers.
// Arguments: MEGABYTES [HASH PATH], the latter to measure only that path. Prints
// "<hash> <path> <seconds>" lines, none for a path the processor lacks.
#include "hash/sha1.h"
#include "hash/sha256.h"
#include "hash/sha512.h"
#include "join/copy_engine.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> chunk() {
    std::vector<uint8_t> data(copyChunkSize);
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 24);
    }
    return data;
}

const char* onlyHash = nullptr;
const char* onlyPath = nullptr;

template <class Context, class Blocks, auto init, auto update>
void measure(const char* hash, const char* path, Blocks blocks, int megabytes) {
    if (!blocks || (onlyHash && (std::strcmp(hash, onlyHash) || std::strcmp(path, onlyPath))))
        return;
    const auto data = chunk();
    Context context;
    init(context);
    context.blocks = blocks;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < megabytes * int((1 << 20) / copyChunkSize); ++i)
        update(context, data.data(), data.size());
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (context.state[0] == 0x12345678) // keeps the work from being dropped
        std::puts("");
    std::printf("%s %s %.6f\n", hash, path, seconds.count());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 256;
    if (argc > 3) {
        onlyHash = argv[2];
        onlyPath = argv[3];
    }
    measure<Sha1Context, Sha1Blocks, sha1Init, sha1Update>(
        "sha1", "fast", sha1BlocksWithShaExtensions(), megabytes);
    measure<Sha1Context, Sha1Blocks, sha1Init, sha1Update>("sha1", "portable", sha1BlocksPortable,
                                                           megabytes);
    measure<Sha256Context, Sha256Blocks, sha256Init, sha256Update>(
        "sha256", "fast", sha256BlocksWithShaExtensions(), megabytes);
    measure<Sha256Context, Sha256Blocks, sha256Init, sha256Update>("sha256", "portable",
                                                                   sha256BlocksPortable, megabytes);
    // SHA-512's fastest path is the one sha512Init chooses; AVX2's is shown apart where AVX-512
    // is chosen over it.
    Sha512Context chosen;
    sha512Init(chosen);
    measure<Sha512Context, Sha512Blocks, sha512Init, sha512Update>("sha512", "fast", chosen.blocks,
                                                                   megabytes);
    if (chosen.blocks != sha512BlocksWithAvx2())
        measure<Sha512Context, Sha512Blocks, sha512Init, sha512Update>(
            "sha512", "avx2", sha512BlocksWithAvx2(), megabytes);
    measure<Sha512Context, Sha512Blocks, sha512Init, sha512Update>(
        "sha512", "sse", sha512BlocksWithVectors(), megabytes);
    measure<Sha512Context, Sha512Blocks, sha512Init, sha512Update>("sha512", "portable",
                                                                   sha512BlocksPortable, megabytes);
    return 0;
}
