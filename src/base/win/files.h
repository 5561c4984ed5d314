// The file calls the program makes on open files, each with its failure told: opening for
// reading, identity, size, positioned reads and writes, moving and cutting.
#pragma once

#include "base/file_identity.h"
#include "base/win/handles.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Opens a file for reading, sharing it with readers only; `callPath` is in the form the file
// functions take (fileCallPath).
FileHandle openCallPathForReading(const std::wstring& callPath);
FileHandle openForReading(const std::wstring& path);

FileHandle openForReading(const std::wstring& path);

// The identity of an open file; `path` is the name it was opened by, the fallback where the
// system cannot name the file itself.
bool identityOf(HANDLE file, const std::wstring& path, FileIdentity& identity);
// The identity of the file at `path`, when it exists and can be examined.
bool identityOfPath(const std::wstring& path, FileIdentity& identity);

// The file's size; false when it cannot be learnt.
bool fileSize(HANDLE file, uint64_t& size);
// Reads up to size bytes at `offset`, wherever the file position stands; returns how many it
// read, fewer only at an error or the end.
size_t readAt(HANDLE file, uint64_t offset, uint8_t* buffer, size_t size);
// Writes all size bytes at `offset`, wherever the file position stands.
bool writeAt(HANDLE file, uint64_t offset, const uint8_t* data, size_t size);
// Moves the file position to `position` bytes from the start.
bool moveTo(HANDLE file, uint64_t position);
// Moves the file position to the end; false unless it then stands at `size`.
bool moveToEnd(HANDLE file, uint64_t size);
// Cuts the file back to its first `size` bytes.
bool truncateFile(HANDLE file, uint64_t size);
