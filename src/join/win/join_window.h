// Everything the join worker reads from or does to the window. It is handed the window, the
// list and the options, read on the UI thread as the join is started, in a JoinStart; after
// that it shows and asks only through the functions below, each named with the thread its work
// happens on. The UI thread owns every window: work "on the UI thread" is carried there by
// runOnUiThread, and the worker waits for it. Beyond these, status messages go through
// showStatus, which carries itself over the same way, and the shell calls of the after-join
// actions name the main window as owner.
#pragma once

#include "join/copy_engine.h"
#include "join/prejoin_checks.h"
#include "parts/part_list.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What a join works from, read when it starts. No command changes the list while a join
// runs, so every later step (the questions, the marks, the redraw, the deletions) uses these.
struct JoinStart {
    std::vector<std::wstring> paths;       // the listed parts in list order
    std::vector<uint64_t> sizes;           // their sizes as listed
    std::vector<SeriesQuestion> questions; // the questions the options ask before a join
    bool missingTest = false;              // missing parts are asked about before a join
    bool appendMode = false;
    bool firstInUse = false; // the first part was marked in use: not known as it is now
    bool exitWhenDone = false;
    bool hashingOn = false; // neither disabled nor left out for Exit: checksum files are checked
    bool crcOn = false;     // shown: ticked, with hashing on
    bool md5On = false;
    std::wstring outputPath; // the first part in append mode, else the output edit's text in full
};

// What follows a successful copy. The "When done" checkboxes and the menu's "Clear list" stay
// enabled during a join: the window notes each change as it is made, and the worker reads the
// last one once the copy is done, so a change made during the join counts.
struct AfterJoinChoices {
    bool openFolder = false;
    bool openFile = false;
    bool deleteParts = false;
    bool useRecycleBin = false;
    bool clearList = false;
};

// How a join ends on the window: the message it leaves on the status line (none where it has
// shown its own), and whether the list goes.
struct JoinEnd {
    std::u16string status; // empty: the status line stays as it is
    COLORREF colour = 0;
    bool transient = false;
    bool clearList = false;
};

// On the UI thread, as the join is started: the window readied for it (marks of parts that
// did not match cleared, the bar at 0, the checksum fields emptied, the choices noted), then
// what it works from, then, once its worker runs, the busy timer armed. The window shows the
// busy state only if the join still runs when that fires, so that a short join never flickers.
void showJoinStarting();
JoinStart readJoinStart();
void showJoinStarted();
// The main window's part: the busy timer fired (WM_TIMER, busyTimerId).
void onBusyTimer();
// Whether the window shows the busy state ("Stop", "Joining...").
bool busyShown();
// A "When done" choice changed, or a join starts: the choices are noted for the worker.
void noteAfterJoinChoices();

// The status label reads "Ready"; its colour and timer stay as they are.
void showReadyText();
// The part's row is painted anew when the UI thread is next idle.
void markPart(size_t index, PartStatus mark);
// Rows marked missing, each put in at its list position (`index` counts the rows put in before
// it), for the parts that a recovery set names and the folder lacks.
struct MissingRow {
    size_t index = 0;
    std::wstring path;
    uint64_t size = 0;
};
void showMissingParts(const std::vector<MissingRow>& rows);
// The checksum fields; a null text leaves its field as it is.
void showChecksums(const char* crc, const char* md5);
// Any thread: the choices as last noted.
AfterJoinChoices readAfterJoinChoices();
// One call onto the UI thread: the status first, then the list cleared, the taskbar's progress
// ended and the window made idle again. Nothing is painted before the UI thread is next idle.
void showJoinEnded(const JoinEnd& end);

// Posted to the UI thread, in order, without waiting: the taskbar's progress at 0 when the
// copy begins, each new progress value, and the close after a join that asked for Exit.
void showCopyStarted();
class WindowProgress : public JoinProgress {
  public:
    void position(uint32_t thousandths) override;
    bool stopRequested() override;
};
void closeAfterJoin();

// On the worker's thread, in message boxes owned by the main window: true when each question
// is answered Yes.
bool askSeriesQuestions(const std::vector<SeriesQuestion>& questions);
bool askOverwrite();
