#pragma once

#include "hash/crc32.h"
#include "hash/join_hashing.h"

#include <string>

// The checksums of some bytes in one go, as a reference for what a join computed.
inline JoinHashing hashesOf(const std::string& bytes) {
    JoinHashing h;
    startHashing(h, true, true);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    crc32UpdateByTable(p, bytes.size(), h.crc);
    md5Update(h.md5, p, bytes.size());
    return h;
}

// One digest of some bytes in one go, by any hash of the one shape (init, update, final).
template <class Context, class Digest>
Digest digestOf(const std::string& bytes, void (*init)(Context&),
                void (*update)(Context&, const uint8_t*, size_t),
                void (*final)(Context&, Digest&)) {
    Context context;
    init(context);
    update(context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    Digest digest;
    final(context, digest);
    return digest;
}
inline Md5Digest md5Of(const std::string& bytes) {
    return digestOf(bytes, md5Init, md5Update, md5Final);
}
inline Sha1Digest sha1Of(const std::string& bytes) {
    return digestOf(bytes, sha1Init, sha1Update, sha1Final);
}
inline Sha256Digest sha256Of(const std::string& bytes) {
    return digestOf(bytes, sha256Init, sha256Update, sha256Final);
}
inline Sha512Digest sha512Of(const std::string& bytes) {
    return digestOf(bytes, sha512Init, sha512Update, sha512Final);
}
