// The hashes one pass over a join's bytes computes: CRC-32, MD5 and the SHAs, each of the whole
// output, of each part, or of both.
#pragma once

#include "hash/md5.h"
#include "hash/sha1.h"
#include "hash/sha256.h"
#include "hash/sha512.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One SHA of a join, of the whole output, of each part, or of both.
template <class Context, class Digest> struct ShaHashing {
    bool wholeOn = false;
    bool partsOn = false;
    Context whole{};           // the running hash of the whole output, with wholeOn
    std::vector<Digest> parts; // the hash of each part, with partsOn
};
using Sha1Hashing = ShaHashing<Sha1Context, Sha1Digest>;
using Sha256Hashing = ShaHashing<Sha256Context, Sha256Digest>;
using Sha512Hashing = ShaHashing<Sha512Context, Sha512Digest>;

struct JoinHashing {
    bool crcOn = false;
    bool md5On = false;
    bool partMd5On = false;
    uint32_t crc = 0xFFFFFFFFu;      // the running CRC-32 of the whole output
    Md5Context md5{};                // the running MD5 of the whole output
    std::vector<uint32_t> partCrcs;  // the final CRC-32 of each part, with crcOn
    std::vector<Md5Digest> partMd5s; // the MD5 of each part, with partMd5On
    Sha1Hashing sha1;
    Sha256Hashing sha256;
    Sha512Hashing sha512;
};

// An MD5 per part is computed only with `partMd5On` (and md5On). Every SHA starts off.
void startHashing(JoinHashing& hashing, bool crcOn, bool md5On, bool partMd5On = false);
// Whether any hash is on.
bool hashesAnything(const JoinHashing& hashing);
// Turns a SHA on for the run startHashing began: of the whole output, of each part, or both.
void startSha(Sha1Hashing& sha, bool whole, bool parts);
void startSha(Sha256Hashing& sha, bool whole, bool parts);
void startSha(Sha512Hashing& sha, bool whole, bool parts);

// Each hash under one name, for code that runs any of them.
inline void hashUpdate(Md5Context& c, const uint8_t* data, size_t size) {
    md5Update(c, data, size);
}
inline void hashUpdate(Sha1Context& c, const uint8_t* data, size_t size) {
    sha1Update(c, data, size);
}
inline void hashUpdate(Sha256Context& c, const uint8_t* data, size_t size) {
    sha256Update(c, data, size);
}
inline void hashUpdate(Sha512Context& c, const uint8_t* data, size_t size) {
    sha512Update(c, data, size);
}
inline void hashInit(Md5Context& c) {
    md5Init(c);
}
inline void hashInit(Sha1Context& c) {
    sha1Init(c);
}
inline void hashInit(Sha256Context& c) {
    sha256Init(c);
}
inline void hashInit(Sha512Context& c) {
    sha512Init(c);
}
inline void hashFinal(Md5Context& c, Md5Digest& digest) {
    md5Final(c, digest);
}
inline void hashFinal(Sha1Context& c, Sha1Digest& digest) {
    sha1Final(c, digest);
}
inline void hashFinal(Sha256Context& c, Sha256Digest& digest) {
    sha256Final(c, digest);
}
inline void hashFinal(Sha512Context& c, Sha512Digest& digest) {
    sha512Final(c, digest);
}
