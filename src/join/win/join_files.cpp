/*
 * Carries bytes between the join and Windows files. Readers hand out a part's bytes until they
 * report none, and the input classes choose a reader for each part. SeriesFiles gives zeros for
 * absent parts and passes the others to PartFiles, which shares its state with one helper thread
 * under a mutex and a condition variable. OutputSections cuts a single file into consecutive
 * parts, so its sections must be opened and read in order.
 */
#include "join/win/join_files.h"

#include "base/win/file_path.h"
#include "base/win/wide.h"

#include <algorithm>

bool FileReader::read(uint8_t* buffer, uint32_t capacity, uint32_t& got) {
    DWORD n = 0;
    const BOOL ok = ReadFile(file, buffer, capacity, &n, nullptr);
    got = n;
    // At the end of a file ReadFile succeeds with no bytes, so true with `got` 0 means the end and
    // false a failure.
    return ok != FALSE;
}

bool FileWriter::write(const uint8_t* data, uint32_t size, uint32_t& written) {
    DWORD n = 0;
    const BOOL ok = WriteFile(file, data, size, &n, nullptr);
    written = n;
    return ok != FALSE;
}

namespace {

std::vector<std::wstring> callPathsOf(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> callPaths;
    for (const std::wstring& path : paths)
        callPaths.push_back(fileCallPath(path));
    return callPaths;
}

// The entries of the parts that are there, in order.
template <class T>
std::vector<T> presentOf(std::vector<T> entries, const std::vector<bool>& absent) {
    std::vector<T> present;
    // Runs over the entries, not the flags, so an empty list of handles stays empty; PartFiles
    // then pads it.
    for (size_t i = 0; i < entries.size(); ++i)
        if (!absent[i])
            present.push_back(std::move(entries[i]));
    return present;
}

} // namespace

PartFiles::PartFiles(const std::vector<std::wstring>& paths, std::vector<FileHandle> opened)
    : callPaths(callPathsOf(paths)), given(std::move(opened)) {
    given.resize(callPaths.size());
}

PartFiles::~PartFiles() {
    if (!opener.joinable())
        return;
    {
        // The lock is released before the join below: the thread needs it to wake and see
        // `closing`.
        std::lock_guard<std::mutex> hold(lock);
        closing = true;
    }
    changed.notify_all();
    opener.join();
}

std::unique_ptr<JoinReader> PartFiles::open(size_t index) {
    // A part given open is never opened ahead.
    FileHandle file = std::move(given[index]);
    {
        std::unique_lock<std::mutex> hold(lock);
        // While the thread is still opening this very part, waiting for it avoids a second open.
        changed.wait(hold, [&] { return wanted != index; });
        if (ready == index)
            file = std::move(opened);
        ready = none;
        if (index + 1 < callPaths.size() && !given[index + 1]) {
            wanted = index + 1;
            if (!opener.joinable())
                opener = std::thread([this] { openAhead(); });
            changed.notify_all();
        }
    }
    if (!file)
        file = openCallPathForReading(callPaths[index]);
    if (!file)
        return nullptr;
    return std::make_unique<OwnedFileReader>(std::move(file));
}

void PartFiles::openAhead() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        changed.wait(hold, [&] { return closing || wanted != none; });
        if (closing)
            return;
        const size_t index = wanted;
        // Opened without the lock, so that the caller can go on meanwhile; `wanted` keeps its
        // value until the result is stored.
        hold.unlock();
        FileHandle file = openCallPathForReading(callPaths[index]);
        hold.lock();
        opened = std::move(file);
        ready = index;
        wanted = none;
        changed.notify_all();
    }
}

bool ZeroReader::read(uint8_t* buffer, uint32_t capacity, uint32_t& got) {
    // Compared in 64 bits: 4 GiB left, narrowed first, would become 0 and look like the end.
    got = uint32_t(std::min<uint64_t>(capacity, left));
    std::fill(buffer, buffer + got, uint8_t(0));
    left -= got;
    return true;
}

SeriesFiles::SeriesFiles(const std::vector<std::wstring>& paths, const std::vector<uint64_t>& sizes,
                         const std::vector<bool>& absent, std::vector<FileHandle> opened)
    : sizes(sizes), absent(absent),
      files(presentOf(paths, absent), presentOf(std::move(opened), absent)) {
    size_t next = 0;
    // With the middle of three parts absent this gives 0, 0, 1; the absent part's 0 is never used,
    // as open returns zeros before looking it up.
    for (bool notThere : absent)
        fileOf.push_back(notThere ? 0 : next++);
}

std::unique_ptr<JoinReader> SeriesFiles::open(size_t index) {
    if (absent[index])
        return std::make_unique<ZeroReader>(sizes[index]);
    return files.open(fileOf[index]);
}

namespace {

// The next `left` bytes of a file read in order.
class SectionReader : public JoinReader {
  public:
    SectionReader(HANDLE file, uint64_t size) : reader(file), left(size) {}
    bool read(uint8_t* buffer, uint32_t capacity, uint32_t& got) override {
        got = 0;
        // Ends the section without touching the file, whose position is then where the next
        // section starts.
        if (left == 0)
            return true;
        if (!reader.read(buffer, uint32_t(std::min<uint64_t>(capacity, left)), got))
            return false;
        left -= got;
        return true;
    }

  private:
    FileReader reader;
    uint64_t left;
};

} // namespace

std::unique_ptr<JoinReader> OutputSections::open(size_t index) {
    if (!file)
        return nullptr;
    // The last goes on to the end of the file, so that an output longer than its parts fails
    // the reading as a part that grew does.
    const bool last = index + 1 == sizes.size();
    return std::make_unique<SectionReader>(file.get(), last ? UINT64_MAX : sizes[index]);
}
