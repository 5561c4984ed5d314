#include "base/win/files.h"

#include "base/platform_hooks.h"
#include "base/win/file_path.h"
#include "base/win/system_text.h"
#include "base/win/wide.h"

#include <cstring>

FileHandle openCallPathForReading(const std::wstring& callPath) {
    return FileHandle(CreateFileW(callPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle openForReading(const std::wstring& path) {
    return openCallPathForReading(fileCallPath(path));
}

namespace {

// FILE_ID_INFO and its class, which the headers declare for Windows 8 on: on Windows 7 the
// call fails, and the 64-bit file index stands in.
struct FileIdRecord {
    ULONGLONG volumeSerialNumber;
    BYTE fileId[16];
};
constexpr auto fileIdInfoClass = FILE_INFO_BY_HANDLE_CLASS(18);

// The volume and the id of the file: the 128-bit id where the system has it (ReFS needs all of
// it), else the 64-bit file index.
bool fileIdOf(HANDLE file, FileId& id) {
    FileIdRecord info;
    if (GetFileInformationByHandleEx(file, fileIdInfoClass, &info, sizeof info)) {
        id.volume = info.volumeSerialNumber;
        std::memcpy(&id.low, info.fileId, sizeof id.low);
        std::memcpy(&id.high, info.fileId + sizeof id.low, sizeof id.high);
        // Some file systems give no 128-bit id but do give the index.
        if (id.known())
            return true;
    }
    BY_HANDLE_FILE_INFORMATION byHandle;
    if (!GetFileInformationByHandle(file, &byHandle))
        return false;
    id.volume = byHandle.dwVolumeSerialNumber;
    id.high = 0;
    id.low = uint64_t(byHandle.nFileIndexHigh) << 32 | byHandle.nFileIndexLow;
    return true;
}

// The file's full path as the system names it, with links and short names resolved and
// without the extended-length prefix; `given` where the file system cannot say.
std::u16string fullPathOf(HANDLE file, const std::wstring& given) {
    const std::optional<std::wstring> named = systemText([&](wchar_t* buffer, DWORD size) {
        return GetFinalPathNameByHandleW(file, buffer, size,
                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
    if (!named)
        return utf16(given);
    const std::wstring& path = *named;
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return utf16(L"\\\\" + path.substr(8));
    if (path.starts_with(L"\\\\?\\"))
        return utf16(path.substr(4));
    return utf16(path);
}

} // namespace

bool identityOf(HANDLE file, const std::wstring& path, FileIdentity& identity) {
    if (!fileIdOf(file, identity.id))
        identity.id = {};
    identity.path = foldFileName(fullPathOf(file, path));
    return true;
}

bool identityOfPath(const std::wstring& path, FileIdentity& identity) {
    // Opened without read or write access, so that a file in use by others can be examined.
    FileHandle file(CreateFileW(fileCallPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && identityOf(file.get(), path, identity);
}

bool fileSize(HANDLE file, uint64_t& size) {
    LARGE_INTEGER value;
    if (!GetFileSizeEx(file, &value))
        return false;
    size = static_cast<uint64_t>(value.QuadPart);
    return true;
}

bool moveToEnd(HANDLE file, uint64_t size) {
    LARGE_INTEGER position;
    return SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_END) &&
           static_cast<uint64_t>(position.QuadPart) == size;
}

namespace {

OVERLAPPED at(uint64_t offset) {
    OVERLAPPED position = {};
    position.Offset = DWORD(offset);
    position.OffsetHigh = DWORD(offset >> 32);
    return position;
}

// ReadFile and WriteFile take at most a DWORD, and a large one may fail for want of memory.
constexpr size_t ioPiece = 1 << 20;

} // namespace

size_t readAt(HANDLE file, uint64_t offset, uint8_t* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        OVERLAPPED position = at(offset + done);
        DWORD got = 0;
        const DWORD ask = DWORD(std::min(size - done, ioPiece));
        if (!ReadFile(file, buffer + done, ask, &got, &position) || got == 0)
            break;
        done += got;
    }
    return done;
}

bool writeAt(HANDLE file, uint64_t offset, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        OVERLAPPED position = at(offset + done);
        DWORD written = 0;
        const DWORD ask = DWORD(std::min(size - done, ioPiece));
        if (!WriteFile(file, data + done, ask, &written, &position) || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool moveTo(HANDLE file, uint64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

bool truncateFile(HANDLE file, uint64_t size) {
    return moveTo(file, size) && SetEndOfFile(file);
}
