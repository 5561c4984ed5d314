// Putting the first part of an append join back as it was: at the end of a join that does not
// stand, and at the next start after a join the program did not live to end.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// Puts the first part back to the size it had before the join unless the join is kept, and
// keeps the record of that size beside it on disk for as long as it may have to (see
// join/append_record.h). It acts on every way out of the run the program sees, a stop (the one
// a close or a log-off asks for as well) and a thrown failure included.
class AppendUndo {
  public:
    AppendUndo() = default;
    AppendUndo(const AppendUndo&) = delete;
    AppendUndo& operator=(const AppendUndo&) = delete;
    ~AppendUndo() {
        if (file)
            undo();
    }
    // Writes the record for the first part at `path`, open as `file` with read access, which
    // holds `sizeBefore` bytes and will hold `sizeAfter` once every part is appended; false
    // when it cannot be written, and then nothing may be appended. Moves the file position.
    bool begin(HANDLE file, const std::wstring& path, uint64_t sizeBefore, uint64_t sizeAfter);
    enum class Kept { Yes, NotOnDisk, RecordStays };
    // The join stands: the first part is flushed to the disk, then the record goes. NotOnDisk
    // when the flush failed (nothing changed: the join can still be undone); RecordStays when
    // the record could not be removed, which the join then keeps (it cannot cut the file back:
    // the file holds every byte the record says the join was to write).
    Kept keep();
    // Cuts the first part back and removes the record; false, the record kept for the next
    // start, when the part could not be cut back.
    bool undo();

  private:
    HANDLE file = nullptr; // not owned
    std::wstring recordPath;
    uint64_t size = 0;
};

enum class InterruptedAppend {
    None,      // no record, or one of a join that had appended nothing (removed)
    Undone,    // what an interrupted join appended was cut off
    NotUndone, // it could not be cut off
    InUse,     // another program has the file open: nothing was looked at
    NotProven, // a record that does not prove the file is the one it was written for
};
// Where the record beside the first part at `path` (open as `file` with read and write access)
// proves that an append join the program did not live to end extended the file, cuts the file
// back to the size recorded and removes the record. Any other record is left as it is, and so
// is the file.
InterruptedAppend undoInterruptedAppend(HANDLE file, const std::wstring& path);
// The same for a file being listed as the first part, opened for it; nothing is opened when it
// has no record.
InterruptedAppend undoInterruptedAppend(const std::wstring& path);
// The path of the record beside the file at `path`, as the user knows it.
std::u16string appendRecordOf(const std::wstring& path);
