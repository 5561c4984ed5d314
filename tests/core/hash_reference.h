#pragma once

#include "hash/crc32.h"
#include "join/copy_engine.h"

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
