#include "join/win/append_undo.h"

#include "app/win/file_path.h"
#include "app/win/handles.h"
#include "app/win/wide.h"
#include "join/append_record.h"
#include "join/win/join_files.h"

#include <optional>
#include <utility>

namespace {

std::wstring recordPathOf(const std::wstring& path) {
    return fileCallPath(appendRecordPath(utf16(path)));
}

bool hasRecord(const std::wstring& recordPath) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(recordPath.c_str(), GetFileExInfoStandard, &data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<AppendRecord> readRecord(const std::wstring& recordPath) {
    FileHandle file(CreateFileW(recordPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    uint64_t size = 0;
    uint8_t bytes[appendRecordSize + 1];
    DWORD got = 0;
    if (!file || !fileSize(file.get(), size) || size != appendRecordSize ||
        !ReadFile(file.get(), bytes, sizeof bytes, &got, nullptr))
        return std::nullopt;
    return decodeAppendRecord(bytes, got);
}

// Written through to the disk, so that it is there whatever becomes of the process.
bool writeRecord(const std::wstring& recordPath, const AppendRecord& record) {
    FileHandle file(CreateFileW(recordPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!file)
        return false;
    const auto bytes = encodeAppendRecord(record);
    DWORD written = 0;
    if (WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file.get()))
        return true;
    file.reset();
    DeleteFileW(recordPath.c_str());
    return false;
}

// Whether the record describes the file open as `file`, and the size it holds now.
bool recordFitsFile(const AppendRecord& record, HANDLE file, const std::wstring& path,
                    uint64_t& size) {
    FileIdentity identity;
    if (!identityOf(file, path, identity) || !fileSize(file, size))
        return false;
    return recordFits(record, identity.id.volume, identity.id.high, identity.id.low, size);
}

} // namespace

bool AppendUndo::begin(HANDLE first, const std::wstring& path, uint64_t sizeBefore) {
    FileIdentity identity;
    if (!identityOf(first, path, identity))
        return false;
    recordPath = recordPathOf(path);
    // One left from an earlier join that did not fit this file (it was not undone) is replaced.
    if (!writeRecord(recordPath,
                     {sizeBefore, identity.id.volume, identity.id.high, identity.id.low}))
        return false;
    file = first;
    size = sizeBefore;
    return true;
}

void AppendUndo::keep() {
    file = nullptr;
    DeleteFileW(recordPath.c_str());
}

bool AppendUndo::undo() {
    const HANDLE first = std::exchange(file, nullptr);
    if (!truncateFile(first, size))
        return false;
    DeleteFileW(recordPath.c_str());
    return true;
}

InterruptedAppend undoInterruptedAppend(HANDLE file, const std::wstring& path) {
    const std::wstring recordPath = recordPathOf(path);
    const std::optional<AppendRecord> record = readRecord(recordPath);
    uint64_t size = 0;
    if (!record || !recordFitsFile(*record, file, path, size))
        return InterruptedAppend::None;
    if (size > record->size && !truncateFile(file, record->size))
        return InterruptedAppend::NotUndone;
    DeleteFileW(recordPath.c_str());
    // Nothing to tell when the join had not appended a byte yet.
    return size > record->size ? InterruptedAppend::Undone : InterruptedAppend::None;
}

InterruptedAppend undoInterruptedAppend(const std::wstring& path) {
    if (!hasRecord(recordPathOf(path)))
        return InterruptedAppend::None;
    FileHandle file(CreateFileW(fileCallPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (file)
        return undoInterruptedAppend(file.get(), path);
    // It cannot be cut back now (read-only, in use): that matters only when the record fits.
    const std::optional<AppendRecord> record = readRecord(recordPathOf(path));
    FileHandle query(CreateFileW(fileCallPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    uint64_t size = 0;
    return record && query && recordFitsFile(*record, query.get(), path, size) &&
                   size > record->size
               ? InterruptedAppend::NotUndone
               : InterruptedAppend::None;
}
