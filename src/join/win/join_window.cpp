#include "join/win/join_window.h"

#include "base/paths.h"
#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "ui/win/app_state.h"
#include "ui/win/status_line.h"
#include "ui/win/ui_thread.h"

#include <commctrl.h>

#include <atomic>

namespace {

// How long a join runs before the window shows it busy: a join that ends sooner leaves the
// controls as they are.
constexpr UINT busyDelayMs = 150;

// The window's side of a join, on the UI thread only.
struct BusyState {
    bool due = false;   // the busy timer runs: the busy state shows when it fires
    bool shown = false; // the busy state shows
    // The status line's count of messages as the join started, and whether the join set the
    // label's text itself: "Joining..." replaces no message the join has shown.
    unsigned messagesAtStart = 0;
    bool labelSet = false;
} busy;

// The "When done" choices as last noted, for the worker to read once the copy is done.
struct NotedChoices {
    std::atomic<bool> openFolder{false};
    std::atomic<bool> openFile{false};
    std::atomic<bool> deleteParts{false};
    std::atomic<bool> useRecycleBin{false};
    std::atomic<bool> clearList{false};
} noted;

// The busy state (SW_HIDE) or the idle one (SW_SHOWNORMAL): the Join button's text, the
// controls a join disables or hides, the progress bar, and the idle text "Joining...".
void setBusyUi(int show) {
    const bool idle = show != SW_HIDE;
    busy.shown = !idle;
    ShowWindow(app.browseButton, show);
    ShowWindow(app.outputPathEdit, show);
    SetDlgItemTextW(mainWindow, IDC_JOIN, wide(catalogueText(Section::JoinButton, idle ? 1 : 0)));
    EnableWindow(app.appendCheckbox, idle);
    EnableWindow(GetDlgItem(mainWindow, IDC_EXIT_DONE), idle);
    EnableWindow(GetDlgItem(mainWindow, IDC_CRC_CHECK), idle);
    EnableWindow(GetDlgItem(mainWindow, IDC_MD5_CHECK), idle);
    ShowWindow(app.progressBar, idle ? SW_HIDE : SW_SHOWNORMAL);
    if (!idle && !busy.labelSet && app.statusMessages == busy.messagesAtStart)
        SetWindowTextW(app.statusLabel, wide(catalogueText(Section::Messages, msg::Joining)));
}

// An edit control repaints at every new text, an empty one too.
void clearField(HWND field) {
    if (GetWindowTextLengthW(field) != 0)
        SetWindowTextW(field, L"");
}

} // namespace

JoinStart readJoinStart() {
    JoinStart start;
    for (const PartNode* n = listedParts.first; n; n = n->next) {
        start.paths.emplace_back(wide(n->item.path));
        start.sizes.push_back(n->item.size);
    }
    if (options.missingTestBeforeJoin || options.sizeTestBeforeJoin)
        start.questions =
            seriesQuestions(listedParts, options.missingTestBeforeJoin, options.sizeTestBeforeJoin);
    start.missingTest = options.missingTestBeforeJoin;
    start.appendMode = isChecked(IDC_APPEND);
    start.firstInUse = listedParts.first && listedParts.first->item.status == StatusInUse;
    start.exitWhenDone = isChecked(IDC_EXIT_DONE);
    start.hashingOn = !start.exitWhenDone && !menuChecked(IDM_DISABLE_HASH);
    start.crcOn = start.hashingOn && isChecked(IDC_CRC_CHECK);
    start.md5On = start.hashingOn && isChecked(IDC_MD5_CHECK);
    if (start.appendMode) {
        start.outputPath = start.paths.empty() ? std::wstring() : start.paths[0];
    } else if (listedParts.first) {
        // Read where the program proposes the output, beside the first part: the process's
        // current directory is wherever the program was started from (System32, from the file
        // association). The edit keeps what was typed.
        start.outputPath = wide(
            fullPathIn(folderOf(listedParts.first->item.path), controlText(app.outputPathEdit)));
    }
    return start;
}

void showJoinStarting() {
    // A "does not match" or "repaired" mark, or a missing part's row, speaks of an earlier join;
    // this one judges the parts anew.
    bool cleared = removeMissingParts();
    for (PartNode* n = listedParts.first; n; n = n->next) {
        if (n->item.status == StatusChecksumMismatch || n->item.status == StatusRepaired) {
            setPartStatus(n->item, StatusOk);
            cleared = true;
        }
    }
    if (cleared) {
        validateParts();
        invalidateList();
    }
    SendMessageW(app.progressBar, PBM_SETPOS, 0, 0);
    clearField(app.crcEdit);
    clearField(app.md5Edit);
    noteAfterJoinChoices();
}

void showJoinStarted() {
    busy.messagesAtStart = app.statusMessages;
    busy.labelSet = false;
    busy.due = SetTimer(mainWindow, busyTimerId, busyDelayMs, nullptr) != 0;
    // Without a timer the busy state shows at once: Stop must be there to be seen.
    if (!busy.due)
        setBusyUi(SW_HIDE);
}

void onBusyTimer() {
    KillTimer(mainWindow, busyTimerId);
    // A tick already queued when the join ended, or as the next one began, shows nothing.
    if (!busy.due)
        return;
    busy.due = false;
    setBusyUi(SW_HIDE);
}

bool busyShown() {
    return busy.shown;
}

void noteAfterJoinChoices() {
    noted.openFolder = isChecked(IDC_OPEN_FOLDER);
    noted.openFile = isChecked(IDC_OPEN_FILE);
    noted.deleteParts = isChecked(IDC_DELETE_PARTS);
    noted.useRecycleBin = options.useRecycleBin;
    noted.clearList = options.clearListAfterJoin;
}

void showReadyText() {
    runOnUiThread([] {
        busy.labelSet = true;
        SetWindowTextW(app.statusLabel, wide(catalogueText(Section::Messages, msg::Ready)));
    });
}

void markPart(size_t index, PartStatus mark) {
    runOnUiThread([&] { setListedPartStatus(static_cast<int32_t>(index), mark); });
}

void showMissingParts(const std::vector<MissingRow>& rows) {
    runOnUiThread([&] {
        for (const MissingRow& row : rows)
            insertMissingPart(static_cast<int32_t>(row.index), utf16(row.path), row.size);
    });
}

void showChecksums(const char* crc, const char* md5) {
    if (!crc && !md5)
        return;
    runOnUiThread([&] {
        if (crc)
            SetWindowTextA(app.crcEdit, crc);
        if (md5)
            SetWindowTextA(app.md5Edit, md5);
    });
}

AfterJoinChoices readAfterJoinChoices() {
    return {noted.openFolder, noted.openFile, noted.deleteParts, noted.useRecycleBin,
            noted.clearList};
}

void showJoinEnded(const JoinEnd& end) {
    runOnUiThread([&] {
        if (!end.status.empty())
            showStatus(end.status.c_str(), end.colour, end.transient);
        // A mark was painted as it was set: a join that marked nothing redraws no row.
        if (end.clearList)
            emptyList();
        busy.due = false;
        KillTimer(mainWindow, busyTimerId);
        if (busy.shown)
            setBusyUi(SW_SHOWNORMAL);
    });
}

void showCopyStarted() {
    taskbarProgressValue(0);
}

// Posted: a join sends up to a thousand of these, and waiting each time for the UI thread to
// wake and paint would take longer than the copy itself.
void WindowProgress::position(uint32_t thousandths) {
    PostMessageW(mainWindow, WM_APP_PROGRESS, thousandths, 0);
}

bool WindowProgress::stopRequested() {
    return app.stopRequested;
}

void closeAfterJoin() {
    PostMessageW(mainWindow, WM_CLOSE, 0, 0);
}

bool askSeriesQuestions(const std::vector<SeriesQuestion>& questions) {
    for (const SeriesQuestion& q : questions) {
        const UINT style = q.information ? MB_YESNO | MB_ICONINFORMATION
                                         : MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
        if (MessageBoxW(mainWindow, wide(q.text), wide(q.caption), style) != IDYES)
            return false;
    }
    return true;
}

bool askOverwrite() {
    return MessageBoxW(mainWindow, wide(catalogueText(Section::Messages, msg::OverwriteQuestion)),
                       productName, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}
