// The plainest copy a Windows program can make of a series, the peer of the join's own copy:
// the parts are appended to OUTPUT, which must not exist yet, through one 64 KiB buffer by
// ReadFile and WriteFile, and the seconds from creating OUTPUT to closing it are printed.
//   plain_copy OUTPUT PART...
#include <windows.h>

#include <chrono>
#include <cstdio>

namespace {

// Writes all `size` bytes of `data`.
bool writeAll(HANDLE out, const char* data, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(out, data, size, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Appends the file at `path` to `out`.
bool append(HANDLE out, const wchar_t* path, char* buffer, DWORD capacity) {
    HANDLE in = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer, capacity, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!writeAll(out, buffer, got)) {
            ok = false;
            break;
        }
    }
    CloseHandle(in);
    return ok;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: plain_copy OUTPUT PART...\n");
        return 2;
    }
    static char buffer[65536];
    const auto start = std::chrono::steady_clock::now();
    HANDLE out = CreateFileW(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot create the output (error %lu)\n", GetLastError());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        if (!append(out, argv[i], buffer, sizeof buffer)) {
            std::fprintf(stderr, "cannot copy part %d (error %lu)\n", i - 1, GetLastError());
            CloseHandle(out);
            return 1;
        }
    }
    if (!CloseHandle(out)) {
        std::fprintf(stderr, "cannot close the output (error %lu)\n", GetLastError());
        return 1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", seconds.count());
    return 0;
}
