#include "join/win/join_window.h"

#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "ui/win/app_state.h"
#include "ui/win/ui_thread.h"

#include <commctrl.h>

JoinStart readJoinStart() {
    JoinStart start;
    runOnUiThread([&] {
        for (const PartNode* n = listedParts.first; n; n = n->next) {
            start.paths.emplace_back(wide(n->item.path));
            start.sizes.push_back(n->item.size);
        }
        if (options.missingTestBeforeJoin || options.sizeTestBeforeJoin)
            start.questions = seriesQuestions(listedParts, options.missingTestBeforeJoin,
                                              options.sizeTestBeforeJoin);
        start.missingTest = options.missingTestBeforeJoin;
        start.appendMode = isChecked(IDC_APPEND);
        start.firstInUse = listedParts.first && listedParts.first->item.status == StatusInUse;
        start.exitWhenDone = isChecked(IDC_EXIT_DONE);
        start.hashingOn = !start.exitWhenDone && !menuChecked(IDM_DISABLE_HASH);
        start.crcOn = start.hashingOn && isChecked(IDC_CRC_CHECK);
        start.md5On = start.hashingOn && isChecked(IDC_MD5_CHECK);
        if (start.appendMode)
            start.outputPath = start.paths.empty() ? std::wstring() : start.paths[0];
        else
            start.outputPath = wide(controlText(app.outputPathEdit));
    });
    return start;
}

void showJoinStarted() {
    runOnUiThread([] {
        // A "does not match" or "repaired" mark, or a missing part's row, speaks of an earlier
        // join; this one judges the parts anew.
        bool cleared = removeMissingParts();
        for (PartNode* n = listedParts.first; n; n = n->next) {
            if (n->item.status == StatusChecksumMismatch || n->item.status == StatusRepaired) {
                setPartStatus(n->item, StatusOk);
                cleared = true;
            }
        }
        if (cleared) {
            validateParts();
            redrawList();
        }
        SendMessageW(app.progressBar, PBM_SETPOS, 0, 0);
        SetWindowTextW(app.crcEdit, L"");
        SetWindowTextW(app.md5Edit, L"");
        setBusyUi(SW_HIDE);
        SetWindowTextW(app.statusLabel, wide(catalogueText(Section::Messages, msg::Joining)));
    });
}

void setBusyUi(int show) {
    runOnUiThread([show] {
        const bool idle = show != SW_HIDE;
        ShowWindow(app.browseButton, show);
        ShowWindow(app.outputPathEdit, show);
        SetDlgItemTextW(mainWindow, IDC_JOIN,
                        wide(catalogueText(Section::JoinButton, idle ? 1 : 0)));
        EnableWindow(app.appendCheckbox, idle);
        EnableWindow(GetDlgItem(mainWindow, IDC_EXIT_DONE), idle);
        EnableWindow(GetDlgItem(mainWindow, IDC_CRC_CHECK), idle);
        EnableWindow(GetDlgItem(mainWindow, IDC_MD5_CHECK), idle);
        ShowWindow(app.progressBar, idle ? SW_HIDE : SW_SHOWNORMAL);
    });
}

void showReadyText() {
    runOnUiThread([] {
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
    runOnUiThread([&] {
        if (crc)
            SetWindowTextA(app.crcEdit, crc);
        if (md5)
            SetWindowTextA(app.md5Edit, md5);
    });
}

AfterJoinChoices readAfterJoinChoices() {
    AfterJoinChoices choices;
    runOnUiThread([&] {
        choices.openFolder = isChecked(IDC_OPEN_FOLDER);
        choices.openFile = isChecked(IDC_OPEN_FILE);
        choices.deleteParts = isChecked(IDC_DELETE_PARTS);
        choices.useRecycleBin = options.useRecycleBin;
        choices.clearList = options.clearListAfterJoin;
    });
    return choices;
}

void clearListAfterJoin() {
    runOnUiThread([] { removeAll(true); });
}

void showJoinEnded(size_t partCount) {
    runOnUiThread([&] {
        SendMessageW(app.listView, LVM_REDRAWITEMS, 0, static_cast<LPARAM>(partCount));
        UpdateWindow(app.listView);
    });
    // Posted from here, so that it comes after every progress value posted before it.
    taskbarProgressState(TBPF_NOPROGRESS);
    setBusyUi(SW_SHOWNORMAL);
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
