// Everything the join worker reads from or does to the window. It reads the window, the list
// and the options once, at its start, into a JoinStart; after that it shows and asks only
// through the functions below, each named with the thread its work happens on. The UI thread
// owns every window: work "on the UI thread" is carried there by runOnUiThread, and the worker
// waits for it. Beyond these, status messages go through showStatus, which carries itself over
// the same way, and the shell calls of the after-join actions name the main window as owner.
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
    std::wstring outputPath; // the first part in append mode, else the output edit's text
};

// What follows a successful copy. The "When done" checkboxes stay enabled during a join, so
// they are read once the copy is done.
struct AfterJoinChoices {
    bool openFolder = false;
    bool openFile = false;
    bool deleteParts = false;
    bool useRecycleBin = false;
    bool clearList = false;
};

// On the UI thread.
JoinStart readJoinStart();
// The marks of parts that did not match cleared and the rows of missing parts gone, the bar at 0,
// the checksum fields emptied, the busy state, "Joining...".
void showJoinStarted();
// The busy state (SW_HIDE) or the idle one (SW_SHOWNORMAL): the Join button's text, the
// controls a join disables or hides, the progress bar.
void setBusyUi(int show);
// The status label reads "Ready"; its colour and timer stay as they are.
void showReadyText();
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
AfterJoinChoices readAfterJoinChoices();
void clearListAfterJoin();
// The parts' marks painted, the taskbar's progress ended and the window made idle again.
void showJoinEnded(size_t partCount);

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
