#include "base/win/small_files.h"

#include "base/win/file_path.h"
#include "base/win/files.h"
#include "base/win/handles.h"

#include <algorithm>

bool readSmallFile(const std::wstring& path, size_t limit, SmallRead mode,
                   std::vector<uint8_t>& bytes) {
    bytes.clear();
    FileHandle file(CreateFileW(fileCallPath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    uint64_t size = 0;
    if (!file || !fileSize(file.get(), size))
        return false;
    if (mode == SmallRead::Whole && size > limit)
        return false;
    // Every byte measured must come (a read that fails or comes short fails the whole); one
    // byte more than measured shows that the file has grown since.
    const size_t measured = size_t(std::min<uint64_t>(size, limit));
    bytes.resize(measured + (mode == SmallRead::Whole ? 1 : 0));
    const size_t got = readAt(file.get(), 0, bytes.data(), bytes.size());
    if (got < measured || (mode == SmallRead::Whole && got > measured)) {
        bytes.clear();
        return false;
    }
    bytes.resize(got);
    return true;
}

bool writeFileThrough(const std::wstring& path, const uint8_t* data, size_t size) {
    // Made anew and held unshared until it is whole: a failed write takes it away through this
    // very handle, so that nothing but the file made here can go.
    FileHandle file(CreateFileW(fileCallPath(path).c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH,
                                nullptr));
    if (!file)
        return false;
    if (writeAt(file.get(), 0, data, size) && FlushFileBuffers(file.get()))
        return CloseHandle(file.release()) != FALSE;
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof gone);
    return false;
}
