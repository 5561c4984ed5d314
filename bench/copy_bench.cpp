// The join's copy engine alone over real files, without the window: the parts are copied into
// OUTPUT, which must not exist yet, and the seconds from creating OUTPUT to closing it are
// printed. Without hashing it gives the benchmark the fixed cost of a join; with --sha1 the copy
// computes the CRC-32 and the SHA-1 of the output as it goes, as a join checked by a SHA1SUMS
// does. Natively on POSIX files; built with MinGW on the Windows layer's files and with the
// program's platform hooks, as the window's join reads, writes and hashes them.
//   copy_bench [--sha1] OUTPUT PART...
#include "join/copy_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#ifdef _WIN32
#include "base/win/file_path.h"
#include "base/win/platform_hooks.h"
#include "join/win/join_files.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

class NoProgress : public JoinProgress {
  public:
    void position(uint32_t) override {}
    bool stopRequested() override { return false; }
};

// The copy of every part into `writer`, computing the CRC-32 and the SHA-1 of the output with
// `withSha1`, as a join that shows no progress.
CopyOutcome copyAll(JoinInputs& inputs, JoinWriter& writer, const std::vector<uint64_t>& sizes,
                    bool withSha1) {
    JoinHashing hashing;
    startHashing(hashing, withSha1, false);
    startSha(hashing.sha1, withSha1, false);
    NoProgress progress;
    JoinBuffers buffers;
    return copyParts(inputs, sizes, 0, writer, hashing, progress, buffers);
}

#ifdef _WIN32
using Path = std::wstring;

bool listedSize(const Path& path, uint64_t& size) {
    FileHandle file = openForReading(path);
    return file && fileSize(file.get(), size);
}

// Copies and closes the output, as the window's join does with a new one.
bool copyInto(const Path& output, const std::vector<Path>& parts,
              const std::vector<uint64_t>& sizes, bool withSha1, CopyOutcome& outcome) {
    FileHandle out(CreateFileW(fileCallPath(output).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out)
        return false;
    PartFiles inputs(parts);
    FileWriter writer(out.get());
    outcome = copyAll(inputs, writer, sizes, withSha1);
    return true;
}
#else
using Path = std::string;

class Fd {
  public:
    explicit Fd(int fd) : fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
    int get() const { return fd; }

  private:
    int fd;
};

class FdReader : public JoinReader {
  public:
    explicit FdReader(int fd) : file(fd) {}
    bool read(uint8_t* buffer, uint32_t capacity, uint32_t& got) override {
        ssize_t n;
        do
            n = ::read(file.get(), buffer, capacity);
        while (n < 0 && errno == EINTR);
        got = n > 0 ? uint32_t(n) : 0;
        return n >= 0;
    }

  private:
    Fd file;
};

class FdWriter : public JoinWriter {
  public:
    explicit FdWriter(int fd) : fd(fd) {}
    bool write(const uint8_t* data, uint32_t size, uint32_t& written) override {
        ssize_t n;
        do
            n = ::write(fd, data, size);
        while (n < 0 && errno == EINTR);
        written = n > 0 ? uint32_t(n) : 0;
        return n >= 0;
    }

  private:
    int fd; // not owned
};

class PartFds : public JoinInputs {
  public:
    explicit PartFds(const std::vector<Path>& paths) : paths(paths) {}
    std::unique_ptr<JoinReader> open(size_t index) override {
        const int fd = ::open(paths[index].c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        return std::make_unique<FdReader>(fd);
    }

  private:
    const std::vector<Path>& paths;
};

bool listedSize(const Path& path, uint64_t& size) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    size = uint64_t(info.st_size);
    return true;
}

bool copyInto(const Path& output, const std::vector<Path>& parts,
              const std::vector<uint64_t>& sizes, bool withSha1, CopyOutcome& outcome) {
    Fd out(open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0)
        return false;
    PartFds inputs(parts);
    FdWriter writer(out.get());
    outcome = copyAll(inputs, writer, sizes, withSha1);
    return true;
}
#endif

// Whether `arg` asks for the SHA-1; the arguments are wide on Windows.
bool isSha1Flag(const Path& arg) {
    const std::string flag = "--sha1";
    return arg.size() == flag.size() && std::equal(flag.begin(), flag.end(), arg.begin());
}

int run(std::vector<Path> args) {
    const bool withSha1 = args.size() > 1 && isSha1Flag(args[1]);
    if (withSha1)
        args.erase(args.begin() + 1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: copy_bench [--sha1] OUTPUT PART...\n");
        return 2;
    }
    const std::vector<Path> parts(args.begin() + 2, args.end());
    std::vector<uint64_t> sizes(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!listedSize(parts[i], sizes[i])) {
            std::fprintf(stderr, "cannot read the size of part %zu\n", i + 1);
            return 1;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    CopyOutcome outcome;
    if (!copyInto(args[1], parts, sizes, withSha1, outcome)) {
        std::fprintf(stderr, "cannot create the output\n");
        return 1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (outcome.kind != CopyOutcome::Done) {
        std::fprintf(stderr, "the copy failed (%d) at part %zu\n", int(outcome.kind),
                     outcome.part + 1);
        return 1;
    }
    std::printf("%.6f\n", seconds.count());
    return 0;
}

} // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    installPlatformHooks();
    return run(std::vector<Path>(argv, argv + argc));
}
#else
int main(int argc, char** argv) {
    return run(std::vector<Path>(argv, argv + argc));
}
#endif
