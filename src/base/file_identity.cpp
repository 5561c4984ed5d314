/*
 * Compares files by known id or non-empty path; either match suffices.
 */
#include "base/file_identity.h"

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    if (a.id.known() && b.id.known() && a.id == b.id)
        return true;
    return !a.path.empty() && a.path == b.path;
}

bool firstSight(SeenFiles& seen, const FileIdentity& file) {
    // Both inserts run before the result is combined, so a repeated path still records its id.
    const bool newPath = file.path.empty() || seen.paths.insert(file.path).second;
    const bool newId = !file.id.known() || seen.ids.insert(file.id).second;
    return newPath && newId;
}
