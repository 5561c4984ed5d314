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
    // Writes the record for the first part at `path`, open as `file`, of `size` bytes before
    // the join; false when it cannot be written, and then nothing may be appended.
    bool begin(HANDLE file, const std::wstring& path, uint64_t size);
    // The join stands: the first part keeps what was appended, and the record goes.
    void keep();
    // Cuts the first part back and removes the record; false, the record kept for the next
    // start, when the part could not be cut back.
    bool undo();

  private:
    HANDLE file = nullptr; // not owned
    std::wstring recordPath;
    uint64_t size = 0;
};

enum class InterruptedAppend { None, Undone, NotUndone };
// Where the record beside the first part at `path` (open as `file` with write access) tells of
// an append join the program did not live to end, and fits the file, cuts the file back to the
// size recorded and removes the record. A record that does not fit is left alone.
InterruptedAppend undoInterruptedAppend(HANDLE file, const std::wstring& path);
// The same for a file being listed, opened for it; nothing is opened when it has no record.
InterruptedAppend undoInterruptedAppend(const std::wstring& path);
