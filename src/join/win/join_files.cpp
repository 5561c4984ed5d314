#include "join/win/join_files.h"

#include "app/win/file_path.h"

bool FileReader::read(uint8_t* buffer, uint32_t capacity, uint32_t& got) {
    DWORD n = 0;
    const BOOL ok = ReadFile(file, buffer, capacity, &n, nullptr);
    got = n;
    return ok != FALSE;
}

bool FileWriter::write(const uint8_t* data, uint32_t size, uint32_t& written) {
    DWORD n = 0;
    const BOOL ok = WriteFile(file, data, size, &n, nullptr);
    written = n;
    return ok != FALSE;
}

FileHandle openForReading(const std::wstring& path) {
    return FileHandle(CreateFileW(fileCallPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::unique_ptr<JoinReader> PartFiles::open(size_t index) {
    FileHandle file = openForReading(paths[index]);
    if (!file)
        return nullptr;
    return std::make_unique<OwnedFileReader>(std::move(file));
}

bool identityOf(HANDLE file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return false;
    identity = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

bool identityOfPath(const std::wstring& path, FileIdentity& identity) {
    // Opened without read or write access, so that a file in use by others can be examined.
    FileHandle file(CreateFileW(fileCallPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file && identityOf(file.get(), identity);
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

bool truncateFile(HANDLE file, uint64_t size) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}
