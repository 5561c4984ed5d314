// Whether two names lead to one file: by the id the file system gives a file, and by full
// path where it gives none.
#pragma once

#include <compare>
#include <cstdint>
#include <set>
#include <string>

// A file's volume and its 128-bit id on that volume. Some file systems (WebDAV, shared folders
// of virtual machines) give every file the id 0: such an id tells nothing.
struct FileId {
    uint64_t volume = 0;
    uint64_t high = 0;
    uint64_t low = 0;
    bool known() const { return high != 0 || low != 0; }
    auto operator<=>(const FileId&) const = default;
};

struct FileIdentity {
    FileId id;
    std::u16string path; // the file's full path, folded for comparison without regard to case
};

// True when both identities are of one file: their ids are known and equal, or their paths are.
bool sameFile(const FileIdentity& a, const FileIdentity& b);

// The files a walk has met, by id where it is known and always by path.
struct SeenFiles {
    std::set<FileId> ids;
    std::set<std::u16string> paths;
};
// Records the file; false when the walk has met it before.
bool firstSight(SeenFiles& seen, const FileIdentity& file);
