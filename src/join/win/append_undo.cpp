#include "join/win/append_undo.h"

#include "base/paths.h"
#include "base/win/file_path.h"
#include "base/win/handles.h"
#include "base/win/small_files.h"
#include "base/win/system_text.h"
#include "base/win/wide.h"
#include "join/append_record.h"
#include "join/win/join_files.h"
#include "verify/checksum_files.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Named after the file's long name however it was listed: a short (8.3) name would name
// another record.
std::wstring recordPathOf(const std::wstring& path) {
    const std::wstring call = fileCallPath(path);
    const std::optional<std::wstring> full = systemText(
        [&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(call.c_str(), buffer, size); });
    if (!full)
        return fileCallPath(appendRecordPath(utf16(path)));
    return fileCallPath(*full + L".kelvane-append");
}

bool hasRecord(const std::wstring& recordPath) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(recordPath.c_str(), GetFileExInfoStandard, &data) &&
           !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<AppendRecord> readRecord(const std::wstring& recordPath) {
    std::vector<uint8_t> bytes;
    if (!readSmallFile(recordPath, appendRecordSize, SmallRead::Whole, bytes) ||
        bytes.size() != appendRecordSize)
        return std::nullopt;
    return decodeAppendRecord(bytes.data(), bytes.size());
}

// Written through to the disk, so that it is there whatever becomes of the process.
bool writeRecord(const std::wstring& recordPath, const AppendRecord& record) {
    const auto bytes = encodeAppendRecord(record);
    return writeFileThrough(recordPath, bytes.data(), bytes.size());
}

// A scanner or a sync client that has just seen the new file may hold it for a moment.
bool removeRecord(const std::wstring& recordPath) {
    for (int attempt = 0;; ++attempt) {
        if (DeleteFileW(recordPath.c_str()))
            return true;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return true;
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt == 20)
            return false;
        Sleep(50);
    }
}

// The digest of the file's `length` bytes from `offset`, read through `file`.
bool digestSpan(HANDLE file, uint64_t offset, uint64_t length, Sha256Digest& digest) {
    Sha256Context context;
    sha256Init(context);
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(length, appendProofSpan)));
    for (uint64_t done = 0; done < length;) {
        const size_t wanted = size_t(std::min<uint64_t>(length - done, buffer.size()));
        const size_t got = readAt(file, offset + done, buffer.data(), wanted);
        if (got == 0)
            return false;
        sha256Update(context, buffer.data(), got);
        done += got;
    }
    sha256Final(context, digest);
    return true;
}

// What the record at `recordPath` proves of the file open as `file`: nothing, unless it can
// be read and the file shown to be the one it was written for.
RecordVerdict judgeRecord(const std::wstring& recordPath, HANDLE file, const std::wstring& path,
                          AppendRecord& record) {
    const std::optional<AppendRecord> read = readRecord(recordPath);
    FileIdentity identity;
    uint64_t size = 0;
    if (!read || !identityOf(file, path, identity) || !fileSize(file, size))
        return RecordVerdict::NotProven;
    record = *read;
    return judgeAppendRecord(record, identity.id, size,
                             [file](uint64_t offset, uint64_t length, Sha256Digest& digest) {
                                 return digestSpan(file, offset, length, digest);
                             });
}

} // namespace

bool AppendUndo::begin(HANDLE first, const std::wstring& path, uint64_t sizeBefore,
                       uint64_t sizeAfter) {
    AppendRecord record{sizeBefore, sizeAfter, {}, {}, {}};
    FileIdentity identity;
    if (!identityOf(first, path, identity))
        return false;
    record.id = identity.id;
    const ProofSpans spans = proofSpans(sizeBefore);
    if (!digestSpan(first, 0, spans.headLength, record.head) ||
        !digestSpan(first, spans.tailStart, spans.tailLength, record.tail))
        return false;
    recordPath = recordPathOf(path);
    if (!writeRecord(recordPath, record))
        return false;
    file = first;
    size = sizeBefore;
    return true;
}

AppendUndo::Kept AppendUndo::keep() {
    // The record goes only once what it guards is on the disk.
    if (!FlushFileBuffers(file))
        return Kept::NotOnDisk;
    file = nullptr;
    return removeRecord(recordPath) ? Kept::Yes : Kept::RecordStays;
}

bool AppendUndo::undo() {
    const HANDLE first = std::exchange(file, nullptr);
    if (!truncateFile(first, size))
        return false;
    // A record left behind now proves a file that holds nothing appended: it goes unheard of.
    if (FlushFileBuffers(first))
        removeRecord(recordPath);
    return true;
}

InterruptedAppend undoInterruptedAppend(HANDLE file, const std::wstring& path) {
    const std::wstring recordPath = recordPathOf(path);
    if (!hasRecord(recordPath))
        return InterruptedAppend::None;
    AppendRecord record;
    switch (judgeRecord(recordPath, file, path, record)) {
    case RecordVerdict::NotProven:
        return InterruptedAppend::NotProven;
    case RecordVerdict::Unchanged:
        removeRecord(recordPath);
        return InterruptedAppend::None;
    case RecordVerdict::Undo:
        break;
    }
    if (!truncateFile(file, record.sizeBefore))
        return InterruptedAppend::NotUndone;
    if (FlushFileBuffers(file))
        removeRecord(recordPath);
    return InterruptedAppend::Undone;
}

InterruptedAppend undoInterruptedAppend(const std::wstring& path) {
    if (!hasRecord(recordPathOf(path)))
        return InterruptedAppend::None;
    const std::wstring filePath = fileCallPath(path);
    FileHandle file(CreateFileW(filePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file)
        return undoInterruptedAppend(file.get(), path);
    // Another program has it open (another window appending to it, say): not a failure.
    if (GetLastError() == ERROR_SHARING_VIOLATION)
        return InterruptedAppend::InUse;
    // Read-only, or not ours to write: judged so that the user hears of it, never cut.
    FileHandle reader(CreateFileW(filePath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!reader)
        return GetLastError() == ERROR_SHARING_VIOLATION ? InterruptedAppend::InUse
                                                         : InterruptedAppend::None;
    AppendRecord record;
    switch (judgeRecord(recordPathOf(path), reader.get(), path, record)) {
    case RecordVerdict::Undo:
        return InterruptedAppend::NotUndone;
    case RecordVerdict::NotProven:
        return InterruptedAppend::NotProven;
    case RecordVerdict::Unchanged:
        break;
    }
    return InterruptedAppend::None;
}

std::u16string appendRecordOf(const std::wstring& path) {
    return std::u16string(fileNameOf(utf16(recordPathOf(path))));
}
