// The join's file interface on the platform's files.
#pragma once

#include "app/win/handles.h"
#include "base/file_identity.h"
#include "join/copy_engine.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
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

// Opens the listed parts by path, for reading. Each open asks a thread of its own to open the
// next part meanwhile: an open costs the system about as much as copying a few chunks, which
// tells with many small parts. A part that could not be opened ahead is opened again when its
// turn comes, so the answer is the one the file gives then. The thread allocates nothing: every
// failure to allocate comes from the constructor or open, on the caller's thread.
class PartFiles : public JoinInputs {
  public:
    explicit PartFiles(const std::vector<std::wstring>& paths);
    PartFiles(const PartFiles&) = delete;
    PartFiles& operator=(const PartFiles&) = delete;
    ~PartFiles() override;
    std::unique_ptr<JoinReader> open(size_t index) override;

  private:
    void openAhead();

    static constexpr size_t none = SIZE_MAX;
    std::vector<std::wstring> callPaths; // as the system is given them
    std::mutex lock;
    std::condition_variable changed;
    size_t wanted = none; // the part the thread is to open or is opening
    size_t ready = none;  // the part `opened` holds
    FileHandle opened;
    bool closing = false;
    std::thread opener; // started with the first open that has a next part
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
