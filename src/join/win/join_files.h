// The join's file interface on the platform's files.
#pragma once

#include "app/win/handles.h"
#include "join/copy_engine.h"
#include "join/file_identity.h"

#include <string>
#include <vector>

class FileReader : public JoinReader {
  public:
    explicit FileReader(HANDLE h) : file(h) {}
    bool read(uint8_t* buffer, uint32_t capacity, uint32_t& got) override;

  private:
    HANDLE file; // not owned
};

class OwnedFileReader : public JoinReader {
  public:
    explicit OwnedFileReader(FileHandle h) : file(std::move(h)), reader(file.get()) {}
    bool read(uint8_t* buffer, uint32_t capacity, uint32_t& got) override {
        return reader.read(buffer, capacity, got);
    }

  private:
    FileHandle file;
    FileReader reader;
};

class FileWriter : public JoinWriter {
  public:
    explicit FileWriter(HANDLE h) : file(h) {}
    bool write(const uint8_t* data, uint32_t size, uint32_t& written) override;

  private:
    HANDLE file; // not owned
};

// Opens the listed parts by path, for reading.
class PartFiles : public JoinInputs {
  public:
    explicit PartFiles(std::vector<std::wstring> paths) : paths(std::move(paths)) {}
    std::unique_ptr<JoinReader> open(size_t index) override;

  private:
    std::vector<std::wstring> paths;
};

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
