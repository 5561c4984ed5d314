/*
 * Resets the state one pass over a join's bytes hashes into and chooses which hashes run.
 * startHashing switches every SHA off, so startSha has to follow it, and both have to come before
 * the first byte is hashed.
 */
#include "hash/join_hashing.h"

#include "hash/crc32.h"

void startHashing(JoinHashing& hashing, bool crcOn, bool md5On, bool partMd5On) {
    hashing.crcOn = crcOn;
    hashing.md5On = md5On;
    // A request for part MD5s without md5On is dropped.
    hashing.partMd5On = md5On && partMd5On;
    hashing.crc = crc32Start;
    if (md5On)
        md5Init(hashing.md5);
    hashing.partCrcs.clear();
    hashing.partMd5s.clear();
    hashing.sha1 = {};
    hashing.sha256 = {};
    hashing.sha512 = {};
}

bool hashesAnything(const JoinHashing& h) {
    return h.crcOn || h.md5On || h.sha1.wholeOn || h.sha1.partsOn || h.sha256.wholeOn ||
           h.sha256.partsOn || h.sha512.wholeOn || h.sha512.partsOn;
}

namespace {

template <class Context, class Digest>
void startAnySha(ShaHashing<Context, Digest>& sha, bool whole, bool parts) {
    sha.wholeOn = whole;
    sha.partsOn = parts;
    // With parts alone, the whole-output context is left uninitialised and must not be updated.
    if (whole)
        hashInit(sha.whole);
    sha.parts.clear();
}

} // namespace

void startSha(Sha1Hashing& sha, bool whole, bool parts) {
    startAnySha(sha, whole, parts);
}
void startSha(Sha256Hashing& sha, bool whole, bool parts) {
    startAnySha(sha, whole, parts);
}
void startSha(Sha512Hashing& sha, bool whole, bool parts) {
    startAnySha(sha, whole, parts);
}
