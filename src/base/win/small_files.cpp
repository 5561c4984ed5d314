#include "base/win/small_files.h"

#include "base/win/file_path.h"
#include "base/win/handles.h"

#include <algorithm>

bool readSmallFile(const std::wstring& path, size_t limit, SmallRead mode,
                   std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (limit >= DWORD(-1))
        return false;
    FileHandle file(CreateFileW(fileCallPath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0)
        return false;
    if (mode == SmallRead::Whole && uint64_t(size.QuadPart) > limit)
        return false;
    // One byte more than the file had when measured shows that it has grown since.
    const size_t wanted = size_t(std::min<uint64_t>(uint64_t(size.QuadPart), limit)) +
                          (mode == SmallRead::Whole ? 1 : 0);
    bytes.resize(wanted);
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data(), DWORD(wanted), &got, nullptr) ||
        (mode == SmallRead::Whole && got > limit)) {
        bytes.clear();
        return false;
    }
    bytes.resize(got);
    return true;
}

bool writeFileThrough(const std::wstring& path, const uint8_t* data, size_t size) {
    const std::wstring callPath = fileCallPath(path);
    if (size > DWORD(-1))
        return false;
    FileHandle file(CreateFileW(callPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file)
        return false;
    DWORD written = 0;
    const bool complete = WriteFile(file.get(), data, DWORD(size), &written, nullptr) &&
                          written == size && FlushFileBuffers(file.get());
    const bool closed = CloseHandle(file.release()) != FALSE;
    if (complete && closed)
        return true;
    DeleteFileW(callPath.c_str());
    return false;
}
