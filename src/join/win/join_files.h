// The join's file interface on the platform's files.
#pragma once

#include "base/win/files.h"
#include "base/win/handles.h"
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

// Opens the listed parts for reading: by the handles it is given (by list position, none where
// it is given none), else by path. Each open by path asks a thread of its own to open the next
// part meanwhile, when it has no handle: an open costs the system about as much as copying a few
// chunks, which tells with many small parts. A part that could not be opened ahead is opened
// again when its turn comes, so the answer is the one the file gives then. The thread allocates
// nothing: every failure to allocate comes from the constructor or open, on the caller's thread.
class PartFiles : public JoinInputs {
  public:
    explicit PartFiles(const std::vector<std::wstring>& paths, std::vector<FileHandle> opened = {});
    PartFiles(const PartFiles&) = delete;
    PartFiles& operator=(const PartFiles&) = delete;
    ~PartFiles() override;
    std::unique_ptr<JoinReader> open(size_t index) override;

  private:
    void openAhead();

    static constexpr size_t none = SIZE_MAX;
    std::vector<std::wstring> callPaths; // as the system is given them
    std::vector<FileHandle> given;       // by list position, taken by open
    std::mutex lock;
    std::condition_variable changed;
    size_t wanted = none; // the part the thread is to open or is opening
    size_t ready = none;  // the part `opened` holds
    FileHandle opened;
    bool closing = false;
    std::thread opener; // started with the first open that has a next part
};

// A part the folder lacks, read as zeros of its length: its room in the output, which a repair
// fills.
class ZeroReader : public JoinReader {
  public:
    explicit ZeroReader(uint64_t size) : left(size) {}
    bool read(uint8_t* buffer, uint32_t capacity, uint32_t& got) override;

  private:
    uint64_t left;
};

// The parts of a series by path, those flagged absent read as zeros and never opened; those
// given in `opened` (by series position) are read from that handle.
class SeriesFiles : public JoinInputs {
  public:
    SeriesFiles(const std::vector<std::wstring>& paths, const std::vector<uint64_t>& sizes,
                const std::vector<bool>& absent, std::vector<FileHandle> opened = {});
    std::unique_ptr<JoinReader> open(size_t index) override;

  private:
    const std::vector<uint64_t>& sizes;
    const std::vector<bool>& absent;
    std::vector<size_t> fileOf; // each present part's place among the files opened
    PartFiles files;
};

// A joined output read again in the lengths of its parts, in order, through one handle: the
// parts' values of the file as it is on the disk. The last part is read to the end of the file,
// which its share mode keeps from being written meanwhile: a file that is not the parts' length
// fails the reading as a part of another size does. Every part fails to open when the output
// cannot be opened.
class OutputSections : public JoinInputs {
  public:
    OutputSections(const std::wstring& outputPath, const std::vector<uint64_t>& sizes)
        : file(openForReading(outputPath)), sizes(sizes) {}
    std::unique_ptr<JoinReader> open(size_t index) override;

  private:
    FileHandle file;
    const std::vector<uint64_t>& sizes;
};
