/*
 * Checks SHA-1, SHA-256 and SHA-512 against known digests, and checks the block functions on offer
 * at run time against one another. One struct per hash gives the templates the same names to work
 * with, and its paths() lists the block functions, the portable one first. hexOf runs init, puts
 * the chosen block function into the context, feeds the bytes through update and turns the result
 * of final into hex text. That text is compared with the tables of expected digests or with what
 * path 0 gives for the same bytes.
 */
#include "hash/sha1.h"
#include "hash/sha256.h"
#include "hash/sha512.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The three hashes behind one interface, each with the block functions it has.
struct Sha1 {
    using Context = Sha1Context;
    using Blocks = Sha1Blocks;
    using Digest = Sha1Digest;
    // auto makes each of these a constant function pointer, so the templates can call Hash::init
    // and the rest for any of the hashes. The name on the right must have a single overload, as
    // auto can't choose between several.
    static constexpr auto init = sha1Init;
    static constexpr auto update = sha1Update;
    static constexpr auto final = sha1Final;
    static std::vector<Blocks> paths() {
        // The portable function has to stay at index 0: the trace message names it so, and
        // checkEveryLengthAndOffset takes paths[0] as its reference and starts comparing at 1.
        std::vector<Blocks> paths = {sha1BlocksPortable};
        // A null pointer stands for a function that can't be had here. It is left out, so the
        // callers use the entries without a null check.
        if (Blocks fast = sha1BlocksWithShaExtensions())
            paths.push_back(fast);
        return paths;
    }
};

struct Sha256 {
    using Context = Sha256Context;
    using Blocks = Sha256Blocks;
    using Digest = Sha256Digest;
    static constexpr auto init = sha256Init;
    static constexpr auto update = sha256Update;
    static constexpr auto final = sha256Final;
    static std::vector<Blocks> paths() {
        std::vector<Blocks> paths = {sha256BlocksPortable};
        if (Blocks fast = sha256BlocksWithShaExtensions())
            paths.push_back(fast);
        return paths;
    }
};

struct Sha512 {
    using Context = Sha512Context;
    using Blocks = Sha512Blocks;
    using Digest = Sha512Digest;
    static constexpr auto init = sha512Init;
    static constexpr auto update = sha512Update;
    static constexpr auto final = sha512Final;
    static std::vector<Blocks> paths() {
        std::vector<Blocks> paths = {sha512BlocksPortable};
        // A null result leaves no gap, so only index 0 stands for a fixed function. With all three
        // present AVX2 is path 2; without the one before it, AVX2 is path 1. Mind this when
        // reading the path number in a failure.
        if (Blocks vectors = sha512BlocksWithVectors())
            paths.push_back(vectors);
        if (Blocks avx2 = sha512BlocksWithAvx2())
            paths.push_back(avx2);
        if (Blocks avx512 = sha512BlocksWithAvx512())
            paths.push_back(avx512);
        return paths;
    }
};

// The hash of the `size` bytes at `p` fed in pieces of `split` bytes (all at once with 0).
template <class Hash>
std::string hexOf(const uint8_t* p, size_t size, typename Hash::Blocks path, size_t split = 0) {
    typename Hash::Context context;
    Hash::init(context);
    // Set after init, so that nothing init writes can replace it, and before the first update, so
    // that the whole message goes through the chosen function.
    context.blocks = path;
    // A step of 0 would never move i on. With size + 1 the loop makes a single turn and hands over
    // min(size + 1, size) = size bytes.
    if (split == 0)
        split = size + 1;
    // The last piece is cut to what is left: 65553 bytes in pieces of 65536 go in as 65536 and 17.
    // An empty message never reaches update.
    for (size_t i = 0; i < size; i += split)
        Hash::update(context, p + i, std::min(split, size - i));
    typename Hash::Digest digest;
    Hash::final(context, digest);
    return hexText(digest);
}

template <class Hash>
std::string hexOf(const std::string& data, typename Hash::Blocks path, size_t split = 0) {
    return hexOf<Hash>(reinterpret_cast<const uint8_t*>(data.data()), data.size(), path, split);
}

// The bytes of the files below: a fixed pseudo-random sequence.
std::string testBytes(size_t size) {
    std::string data(size, '\0');
    // The sequence starts afresh in each call, so a shorter result is the beginning of a longer
    // one. The digests in `files` hold only for this start value, multiplier and increment.
    uint32_t x = 12345;
    for (char& b : data) {
        // Unsigned arithmetic wraps modulo 2^32, so the bytes are the same on every platform. The
        // top byte is used because the low bits repeat quickly; the lowest merely alternates. The
        // first step gives 0xD3DC167E and so the byte 0xD3.
        x = x * 1103515245u + 12345u;
        b = char(x >> 24);
    }
    return data;
}

// The expected results for one input, in lower-case hex. size is the length to ask of testBytes
// and counts only in `files`; the examples carry their input beside them and leave it 0.
struct Digests {
    size_t size;
    const char* sha1;
    const char* sha256;
    const char* sha512;
};

// The FIPS 180-4 examples, the empty message and a million letters a.
const std::string twoBlocks256 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// These 112 bytes, the padding's first byte and a 16-byte length make 129, one more than a SHA-512
// block, so a second block is needed. The 56 bytes above do the same to blocks of 64: 56 + 1 + 8 =
// 65.
const std::string twoBlocks512 = "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmn"
                                 "hijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
// Has to stay below the two strings it copies, since objects at namespace scope are initialised in
// the order of their definitions. The million letters are exactly 15625 blocks of 64 bytes, which
// leaves the padding a block of its own.
const std::pair<std::string, Digests> examples[] = {
    {"",
     {0, "da39a3ee5e6b4b0d3255bfef95601890afd80709",
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
      "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877e"
      "ec2f63b931bd47417a81a538327af927da3e"}},
    {"abc",
     {0, "a9993e364706816aba3e25717850c26c9cd0d89d",
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fe"
      "ebbd454d4423643ce80e2a9ac94fa54ca49f"}},
    {twoBlocks256,
     {0, "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
      "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
      "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea5778"
      "9ca031ad85c7a71dd70354ec631238ca3445"}},
    {twoBlocks512,
     {0, "a49b2446a02c645bf419f995b67091253a04a259",
      "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
      "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5"
      "433ac7d329eeb6dd26545e96e55b874be909"}},
    {std::string(1000000, 'a'),
     {0, "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
      "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
      "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577"
      "c31beb009c5c2c49aa2e4eadb217ad8cc09b"}},
};

// sha1sum, sha256sum and sha512sum of testBytes(size): sizes on both sides of the padding's
// limits (55/56 and 119/120 bytes), of whole blocks, and two larger than the 64 KiB pieces they
// are also fed in.
const Digests files[] = {
    {0, "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877ee"
     "c2f63b931bd47417a81a538327af927da3e"},
    {1, "b34db2b72d63f33dbef80fb30e094cc0a91d6322",
     "28969cdfa74a12c82f3bad960b0b000aca2ac329deea5c2328ebc6f2ba9802c1",
     "fff202f312fd00eda106601b2e7abeafe3edf1395753c76a088ddd7de34092dbff7bf054053f837abe555bc7bff7f"
     "680cd1ed22bf83b476b6c1812b61fa602a6"},
    {55, "2334518c9599ff2810c2a3ef340305abd3c0482a",
     "de8ecaacd17b7b3c930ce92aee684f01be0f9d51e79cac480468285357ea222c",
     "748e99869f14e1568e944af2af39287f414ee11bd4c6b21b4f25260c8e8186696e6c2a15a375b1f165d0d87d4b906"
     "e064631c57084e1ef98dda3cc12acc5138d"},
    {56, "14508be4998823a53e7466179b707e240870891f",
     "e387cd9820f9f40de1c32a9520672bc83118e44dc460a53ada22a0e37b395148",
     "f89a9ed95fe56e7412f8ebe6b89119820abd2c97f3e18c419fb0e16aa9c792bdf0a23f438acd9a0d27c0a256a8a4c"
     "8ea473d5adf36ca2cd865c2a813704b8695"},
    {63, "3f85ad16be941e41eff83d8324493b3aba00b94d",
     "aabcb078117b89e753bf3288fbab76bdc4ff41a4c50c4895712ae628203eb260",
     "7ec96cabba4b78c4972e70573411a3aad5280c216027fc5be1caa551adea44cc2d345de71847b82dc93c517db2eb7"
     "3c1a2e067b9cd47ea46e2d83b9bd7af57ae"},
    {64, "516e64fb97f3c802a17af5cb4c3219b4bc83ff49",
     "07ef99a5568f61060103669d5ba609650b3f9e4b8934c6056bb23de35e0412a7",
     "9ef7cc9970cc2b3b51c6ce8f086ff404922e9acd7316367f31de5f48872b816888105ba892f2ff685ffb346692152"
     "3f365c25545ced9e5d95ce81271f76f0ac3"},
    {65, "bb6bb5d528d442143863d4446dbbe86da464a3d6",
     "9905034cd389d4abb4c51b8cfb978c15e3ad5d4b77e68b7a978d6e1f5d50a3aa",
     "28ac4d5cf7202d7d3e499803f30dc3d3b400bc365e6a60f6cffc982b085ca52a80a862d96fd3bde8aa781ac5cc0f8"
     "981ae7159d11c7403906b6246fb4215d4bb"},
    {111, "ab51ae55be7ef2b146c959f8c9f0c3526b284abd",
     "60f16713b492d9b0579772e48105d981f7081f576643bb44c2e0f607799ace01",
     "78ab6131ff7398be356cebc2e47ceedb63b510162de9f1966116b25b12fc94444ba23cf57faad2f92eacab825bfcf"
     "3eeefbf65c5468900e6335c3b6d13936500"},
    {112, "5a003b3e3a47de993ac46c09863dd1e2ec5e1378",
     "9eca59feb5c7c9f642fa24bed1b062aeaf412c0aa143b459e473db21cdd402de",
     "9709005e8228a9a50163b78fdd407554dfd0f77487b56c1825683076c21ec51f2fc2f9911e417875615084fb4f28d"
     "32f5635829fdeeb262c0da49d5b3c63ee0b"},
    {119, "e67d39c790ab8f268b2b7d7185c4bc873a9bd042",
     "d59842df4f4fbdbe412eb4bcf550d98d24549937567f707a072a6f8598d4fb6d",
     "dbf9a3fae9cc467d619339b804598d253c4e78e4f77d024a1379f78ccea15e46026dc5fd9005cb858ccf04bdc555f"
     "cfd4ea51a0dba1c0fa0eaacae7249172def"},
    {120, "602c934cddbe19ba6fcf5435532c2d63b7372690",
     "16cf2e045872e5532e48bdb3392465e7931b818f04bf558f92919344dc07428b",
     "9934f4b73ba0fc18055d64c93a094b47a30f0b35ac47c8a374ba0d700587409940c0c10114c248373dfbb62008fb5"
     "b2b6a1e50e75901c02707fc7c9cba0fd25a"},
    {127, "1094b56eedef1f51da189fbc8d6087b03ddebe12",
     "41ab4f972f820d1f283fdcb07def09d8ddecbe409203745e0bb04bd404e036aa",
     "d1d43dfa944538ca7499479febea389d2ff61261fe0a4897a049e5b0084dffec1b3097b6da18d12d613e54acdfadd"
     "ece5c21c9b4f17215cd62ef7cb150a9c29d"},
    {128, "89f86e5137f943f76b0f732fd6a71a6bdbb73abe",
     "fd17f7afa513c8ac8ed05adccae814d1fc4e7d27743747653791a6f655fe9bc8",
     "aa2250b66d180294c100361fe09485d919861c3aae88c78ac3e0b109d56deb07159d9f1ea1e8ea1ac899863f6e6d3"
     "d7106ea63a822b1c298ac50b42a5aea2259"},
    {129, "16db976a8ffa0bfa3f7bf82ff727f48d049d9f1c",
     "6f7f06b727924ed872b26295a31a352c5c0628cb376e9030a274bf68e13c1509",
     "55ae220d5db548d029a5f703e1d29df5ddf2828489bb0400e614987524f3c0984d544408e42bcc3d28917bef3df9d"
     "1b34bf39093659018c0bcaef8c09fd0cf02"},
    {239, "b7c3fc4b2202f824766b7d946a88941eb319f371",
     "cfbf6ad744917e0c10b8c90acf2231d45f5819b9e328ff3d2431c2068fd2122d",
     "bfd573004d056638ee3101d5acb06a1706eca8718fd5db6a1952ebc4b19df34368b9059ec4970460445aee3150df5"
     "463993d85a39e3db18cef13ce4b902f058c"},
    {240, "f760952694ed42889c383ea8986bfb7704cb2841",
     "ba9739711a919e004d15c394d7a113b5bacefa22dc85abc61423f0d578946765",
     "5469dd08bf509c120ee2910a03e7d0cf7df23cb077cdfa4324f96b36eda1c6bed094ff0dadfdeeb259fcfea749488"
     "a0ca9c5d80960149c5e187fcae34f5d01dd"},
    {1000, "757addf858119e713ed88b0c38736afa4c920f08",
     "6af465987131433aa3e51f0cfc683739f03f442b82cdf13e3aac9848d104e8ec",
     "678adbef43b011ba7f24329b29d1d56c03a498885b66b572dced8d2ac4904bac946e17f9c5b786e41db911b5f175a"
     "6fbd15856417859a79f4a02bbc73eb79512"},
    {65553, "5a0afe452af81462d3f9bad4c8ab35acbc6b8251",
     "f82458950e67fb23b9a69d59f7bd0edf43de2eef944edec5c6ca77a78adfddaa",
     "d0a98949fff5d5b6c5e4bc33e1e12e20b96656a8681a5e44f955be82d1834c5fc27880f5ac408744648f9887c83c6"
     "57ebf97feab3111c679f5c37b55f7148e68"},
    {1000003, "71709a6aae6627d6038edbaa16bc68168411593a",
     "30b31b63750522997d187d66fe9d5db1a7ca581c8653a62dbc291e487a7e9576",
     "78e96b458babd146970c75acd7f2491f5b3154512aae8328e2e15bfb2d0306364c37e77964420a98851e7dd55d01a"
     "a0410f28ab92b44bb7a568af445440c75a3"},
};

// Whatever is neither Sha1 nor Sha256 gets the SHA-512 text, so another hash needs its own branch.
// The callers compare the result with a std::string, hence by content and not by address.
template <class Hash> const char* expected(const Digests& d) {
    if constexpr (std::is_same_v<Hash, Sha1>)
        return d.sha1;
    else if constexpr (std::is_same_v<Hash, Sha256>)
        return d.sha256;
    else
        return d.sha512;
}

template <class Hash> void checkExamplesAndFiles() {
    const std::vector<typename Hash::Blocks> paths = Hash::paths();
    for (size_t n = 0; n < paths.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "path " << n << " (0 is the portable one)");
        const typename Hash::Blocks path = paths[n];
        for (const auto& [input, digests] : examples) {
            SCOPED_TRACE(input.substr(0, 20));
            EXPECT_EQ(hexOf<Hash>(input, path), expected<Hash>(digests));
        }
        // SHA-512's padding takes at least 17 bytes of a 128-byte block, so its limits are 111/112
        // (111 + 17 = 128) and 239/240 (239 + 17 = 256), which is why those sizes are in the table
        // too.
        for (const Digests& file : files) {
            SCOPED_TRACE(file.size);
            const std::string data = testBytes(file.size);
            EXPECT_EQ(hexOf<Hash>(data, path), expected<Hash>(file));
            // True for 65553 and 1000003 only. Both are larger than the largest piece below, so
            // each split really cuts the input into several updates.
            if (file.size > 65536) {
                // Fed in odd pieces: whatever the buffer holds when a piece ends, the hash is
                // the same. Two to five blocks at a time: the paths that take blocks by pairs
                // end on a pair or on an odd block, after one pair or more.
                for (size_t split : {1, 3, 63, 65, 127, 129, 256, 384, 512, 640, 65536})
                    EXPECT_EQ(hexOf<Hash>(data, path, split), expected<Hash>(file)) << split;
            }
        }
    }
}

// Every path against the portable one at every length up to five and a half blocks, each fed at
// once from every offset to a 16-byte boundary: the whole blocks go to the path straight from
// the caller's bytes, wherever they lie, one to five at a time.
template <class Hash> void checkEveryLengthAndOffset() {
    const std::vector<typename Hash::Blocks> paths = Hash::paths();
    constexpr size_t block = sizeof(typename Hash::Context{}.buffer);
    // Room for the longest message at the furthest offset: with 128-byte blocks that is 15 + 5 *
    // 128 + 64 = 719 of the 720 bytes. A higher offset or length needs a larger array.
    alignas(16) uint8_t bytes[5 * 128 + 64 + 16];
    const std::string data = testBytes(sizeof bytes);
    std::copy(data.begin(), data.end(), bytes);
    // Path 0 is the reference and isn't compared with itself. Where it is the only path, nothing
    // is compared here and the expected digests are the check.
    for (size_t n = 1; n < paths.size(); ++n) {
        SCOPED_TRACE(testing::Message() << "path " << n);
        // As the array is aligned to 16, offset is the real distance from such a boundary. The
        // first mismatch leaves this function, which has to return void for ASSERT_EQ; the calling
        // test still goes on to the next hash.
        for (size_t offset = 0; offset < 16; ++offset)
            for (size_t size = 0; size <= 5 * block + block / 2; ++size)
                ASSERT_EQ(hexOf<Hash>(bytes + offset, size, paths[n]),
                          hexOf<Hash>(bytes + offset, size, paths[0]))
                    << "offset " << offset << ", size " << size;
    }
}

} // namespace

TEST(Sha1, ExamplesAndFilesOnEveryPath) {
    checkExamplesAndFiles<Sha1>();
}

TEST(Sha256, ExamplesAndFilesOnEveryPath) {
    checkExamplesAndFiles<Sha256>();
}

TEST(Sha512, ExamplesAndFilesOnEveryPath) {
    checkExamplesAndFiles<Sha512>();
}

TEST(Sha, EveryPathAgreesWithThePortableOneAtEveryLengthAndOffset) {
    checkEveryLengthAndOffset<Sha1>();
    checkEveryLengthAndOffset<Sha256>();
    checkEveryLengthAndOffset<Sha512>();
}
