#include "join/win/join_run.h"

#include "app/win/app_state.h"
#include "app/win/file_path.h"
#include "app/win/shell_launch.h"
#include "app/win/status_line.h"
#include "app/win/wide.h"
#include "i18n/catalogue.h"
#include "join/crc32.h"
#include "join/prejoin_checks.h"
#include "join/win/checksum_search.h"
#include "join/win/join_files.h"
#include "res/resource.h"

#include <commctrl.h>

#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace {

void status(unsigned key) { showStatus(catalogueText(Section::Messages, key), colourRed, true); }

// Failure marks are written on the UI thread, which also paints them.
void markPart(size_t index, PartStatus mark) {
    SendMessageW(mainWindow, WM_APP_MARK_PART, index, mark);
}

class WindowProgress : public JoinProgress {
  public:
    // Posted: a join sends up to a thousand of these, and waiting each time for the UI
    // thread to wake and paint would take longer than the copy itself.
    void position(uint32_t thousandths) override {
        PostMessageW(mainWindow, WM_APP_PROGRESS, thousandths, 0);
    }
    bool stopRequested() override { return app.stopRequested; }
};

struct ListedParts {
    std::vector<std::wstring> paths;
    std::vector<uint64_t> sizes;
};

ListedParts listedParts() {
    ListedParts parts;
    for (const PartNode* n = app.parts.first; n; n = n->next) {
        parts.paths.emplace_back(wide(n->item.path));
        parts.sizes.push_back(n->item.size);
    }
    return parts;
}

// The first listed part, from `first` on, that is the file `output`; -1 when none is.
int partThatIs(const FileIdentity& output, const ListedParts& parts, size_t first) {
    for (size_t i = first; i < parts.paths.size(); ++i) {
        FileIdentity identity;
        if (identityOfPath(parts.paths[i], identity) && identity == output)
            return static_cast<int>(i);
    }
    return -1;
}

// Opens the output of a normal join, asking before it replaces a file. Returns none after
// a refusal, which it has already reported.
FileHandle createOutput(const std::wstring& path, const ListedParts& parts) {
    FileIdentity existing;
    if (identityOfPath(path, existing) && partThatIs(existing, parts, 0) >= 0) {
        status(msg::OutputIsAPart);
        return {};
    }
    WIN32_FIND_DATAW found;
    FindHandle find(FindFirstFileW(fileCallPath(path).c_str(), &found));
    const bool exists = static_cast<bool>(find);
    find.reset();
    if (exists &&
        MessageBoxW(mainWindow, wide(catalogueText(Section::Messages, msg::OverwriteQuestion)),
                    productName, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        SetWindowTextW(app.statusLabel, wide(catalogueText(Section::Messages, msg::Ready)));
        return {};
    }
    // A new file is created as new, which spares the file system a truncation.
    FileHandle out(CreateFileW(fileCallPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               exists ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out)
        status(msg::CannotCreateOutput);
    return out;
}

// Reports why the first part cannot take the other parts, and marks it.
FileHandle refuseFirstPart(unsigned key, PartStatus mark) {
    status(key);
    markPart(0, mark);
    return {};
}

// Opens the first part for appending, hashes what it holds when hashing is on, and leaves the
// file position at its end. `size` is what it holds at the start.
FileHandle openAppendOutput(const ListedParts& parts, JoinHashing& hashing, JoinBuffers& buffers,
                            uint64_t& size) {
    FileHandle out(CreateFileW(fileCallPath(parts.paths[0]).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    if (!out)
        return refuseFirstPart(msg::CannotOpen, StatusCannotWrite);
    // Appending a file to itself would never end.
    FileIdentity output;
    if (identityOf(out.get(), output) && partThatIs(output, parts, 1) >= 0) {
        status(msg::OutputIsAPart);
        return {};
    }
    if (!fileSize(out.get(), size))
        return refuseFirstPart(msg::CannotOpen, StatusCannotWrite);
    // A first part that is no longer what was listed (one a kept append join extended, say)
    // would not give the joined file.
    if (parts.sizes[0] != sizeNotGiven && parts.sizes[0] != size)
        return refuseFirstPart(msg::PartSizeChanged, StatusSizeChanged);
    if (hashing.crcOn || hashing.md5On) {
        FileReader reader(out.get());
        if (!hashWholeFile(reader, hashing, buffers))
            return refuseFirstPart(msg::CannotOpen, StatusCannotRead);
    }
    // The parts go after the end as it was measured, or the join fails: never over the start.
    if (!moveToEnd(out.get(), size))
        return refuseFirstPart(msg::CannotOpen, StatusCannotWrite);
    return out;
}

DWORD WINAPI joinWorker(void*) noexcept {
    const ComApartment com; // for the shell calls of the after-join actions
    SendMessageW(app.progressBar, PBM_SETPOS, 0, 0);
    SetWindowTextW(app.crcEdit, L"");
    SetWindowTextW(app.md5Edit, L"");
    setBusyUi(SW_HIDE);
    SetWindowTextW(app.statusLabel, wide(catalogueText(Section::Messages, msg::Joining)));
    int result = 0;
    try {
        result = runJoin();
    } catch (const std::bad_alloc&) {
        status(msg::LowMemory);
    } catch (const std::system_error&) { // a thread of the run could not be started
        status(msg::LowMemory);
    }
    SendMessageW(app.listView, LVM_REDRAWITEMS, 0, app.parts.count);
    UpdateWindow(app.listView);
    taskbarProgressState(TBPF_NOPROGRESS);
    setBusyUi(SW_SHOWNORMAL);
    app.joinBusy = false;
    if (result)
        PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    return 0;
}

} // namespace

void toggleJoin() {
    taskbarProgressState(TBPF_INDETERMINATE);
    if (app.joinBusy) {
        app.stopRequested = true;
        return;
    }
    app.workerThread.reset();
    if (app.parts.count == 0) {
        status(msg::ListEmpty);
    } else if (app.parts.count == 1) {
        status(msg::OnlyOneFile);
    } else {
        // Busy before the worker runs: a second Join is then a stop request, no command changes
        // the list under the worker, and a stop given from here on reaches it.
        app.stopRequested = false;
        app.joinBusy = true;
        app.workerThread.reset(CreateThread(nullptr, 0, joinWorker, nullptr, 0, nullptr));
        if (app.workerThread)
            return;
        app.joinBusy = false;
        MessageBoxW(nullptr, wide(catalogueText(Section::Messages, msg::CannotCreateThread)),
                    productName, MB_TOPMOST | MB_ICONERROR);
    }
    taskbarProgressState(TBPF_NOPROGRESS);
}

void setBusyUi(int show) {
    const bool idle = show != SW_HIDE;
    ShowWindow(app.browseButton, show);
    ShowWindow(app.outputPathEdit, show);
    SetDlgItemTextW(mainWindow, IDC_JOIN, wide(catalogueText(Section::JoinButton, idle ? 1 : 0)));
    EnableWindow(app.appendCheckbox, idle);
    EnableWindow(GetDlgItem(mainWindow, IDC_EXIT_DONE), idle);
    EnableWindow(GetDlgItem(mainWindow, IDC_CRC_CHECK), idle);
    EnableWindow(GetDlgItem(mainWindow, IDC_MD5_CHECK), idle);
    ShowWindow(app.progressBar, idle ? SW_HIDE : SW_SHOWNORMAL);
}

bool confirmSeries(bool missingTest, bool sizeTest) {
    for (const SeriesQuestion& q : seriesQuestions(app.parts, missingTest, sizeTest)) {
        const UINT style = q.information ? MB_YESNO | MB_ICONINFORMATION
                                         : MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
        if (MessageBoxW(mainWindow, wide(q.text), wide(q.caption), style) != IDYES)
            return false;
    }
    return true;
}

int runJoin() {
    const bool appendMode = isChecked(IDC_APPEND);
    const bool exitWhenDone = isChecked(IDC_EXIT_DONE);
    if (options.missingTestBeforeJoin || options.sizeTestBeforeJoin) {
        if (!confirmSeries(options.missingTestBeforeJoin, options.sizeTestBeforeJoin)) {
            showReady();
            return 0;
        }
    }
    const bool hashingOff = exitWhenDone || menuChecked(IDM_DISABLE_HASH);
    const bool crcOn = !hashingOff && isChecked(IDC_CRC_CHECK);
    const bool md5On = !hashingOff && isChecked(IDC_MD5_CHECK);
    const ListedParts parts = listedParts();
    const std::wstring outputPath =
        appendMode ? parts.paths[0] : std::wstring(wide(controlText(app.outputPathEdit)));
    if (outputPath.empty()) {
        status(msg::NoOutputPath);
        return 0;
    }
    // Read before the output is created, which may replace a file beside the parts.
    const ChecksumPlan checks = findChecksumPlan(parts.paths, outputPath, crcOn, md5On);
    JoinHashing hashing;
    startHashing(hashing, crcOn, md5On, needsPartMd5(checks));
    JoinBuffers buffers;
    uint64_t appendFrom = 0;
    FileHandle out = appendMode ? openAppendOutput(parts, hashing, buffers, appendFrom)
                                : createOutput(outputPath, parts);
    if (!out)
        return 0;

    CopyOutcome outcome;
    {
        std::optional<AppendUndo> undo;
        if (appendMode)
            undo.emplace(out.get(), appendFrom);
        taskbarProgressValue(0);
        PartFiles inputs(parts.paths);
        FileWriter writer(out.get());
        WindowProgress progress;
        outcome =
            copyParts(inputs, parts.sizes, appendMode ? 1 : 0, writer, hashing, progress, buffers);
        // A stop that came after the last chunk still counts.
        if (outcome.kind == CopyOutcome::Done && app.stopRequested)
            outcome.kind = CopyOutcome::Stopped;
        if (undo && outcome.kind == CopyOutcome::Done)
            undo->keep();
    }
    out.reset();
    switch (outcome.kind) {
    case CopyOutcome::OpenFailed:
    case CopyOutcome::ReadFailed:
        status(msg::CannotOpen);
        markPart(outcome.part, StatusCannotRead);
        return 0;
    case CopyOutcome::SizeChanged:
        status(msg::PartSizeChanged);
        markPart(outcome.part, StatusSizeChanged);
        return 0;
    case CopyOutcome::WriteFailed:
        status(msg::WriteFailed);
        return 0;
    case CopyOutcome::Stopped:
        // Nothing to report; the idle text replaces "Joining...".
        showReady();
        return 0;
    case CopyOutcome::Done:
        break;
    }

    if (hashing.crcOn)
        SetWindowTextA(app.crcEdit, crc32Text(hashing.crc).c_str());
    Md5Digest wholeMd5{};
    if (hashing.md5On) {
        md5FinalDigest(hashing.md5, wholeMd5);
        char digest[33];
        md5DigestText(wholeMd5, digest);
        SetWindowTextA(app.md5Edit, digest);
    }
    const ChecksumVerdict verdict = verifyChecksums(checks, hashing, wholeMd5);
    if (verdict.counted && !verdict.matches()) {
        // The output stays for the user to inspect, and nothing after the join runs: above
        // all, no part that a checksum file calls damaged is deleted.
        for (int32_t part : verdict.mismatchedParts)
            markPart(size_t(part), StatusChecksumMismatch);
        showStatus(checksumVerdictText(verdict).c_str(), colourRed, false);
        return 0;
    }
    const bool clearList = options.clearListAfterJoin;
    const std::u16string success = verdict.counted
                                       ? checksumVerdictText(verdict)
                                       : catalogueText(Section::Messages, msg::JoinedSuccessfully);
    showStatus(success.c_str(), colourBlue, clearList);
    runAfterJoinActions(outputPath, appendMode, clearList);
    return exitWhenDone ? 1 : 0;
}

void runAfterJoinActions(const std::wstring& outputPath, bool appendMode, bool clearList) {
    // The shell takes neither a path of MAX_PATH units or more nor its extended form, and a
    // program opening the file would mostly fail on it: a long output is neither selected in
    // Explorer nor opened.
    const bool shellTakesOutput = !isLongPath(utf16(outputPath));
    if (isChecked(IDC_OPEN_FOLDER)) {
        const std::wstring folder = outputPath.substr(0, outputPath.rfind(L'\\'));
        if (shellTakesOutput) {
            // Quoted, so that a path with commas or spaces selects the right file.
            const std::wstring parameters = L"/n, /select,\"" + outputPath + L"\"";
            shellOpen(mainWindow, L"explorer", parameters.c_str());
        } else if (!isLongPath(utf16(folder))) {
            // Explorer cannot select the long output, but it can show its folder.
            shellOpen(mainWindow, L"explorer", (L"/n,\"" + folder + L"\"").c_str());
        }
    }
    if (isChecked(IDC_OPEN_FILE) && shellTakesOutput)
        shellOpen(mainWindow, outputPath.c_str(), nullptr);
    if (isChecked(IDC_DELETE_PARTS) && app.parts.first) {
        const PartNode* start = appendMode ? app.parts.first->next : app.parts.first;
        if (options.useRecycleBin) {
            // Nor can the shell's file operation move a long path to the Recycle Bin: such a
            // part stays where it is rather than be deleted for good unasked.
            std::wstring list;
            size_t characters = 0;
            for (const PartNode* n = start; n; n = n->next) {
                if (isLongPath(n->item.path))
                    continue;
                list += wide(n->item.path);
                list += L'\0';
                characters += n->item.path.size();
            }
            if (characters > 0) {
                list += L'\0';
                shellDeleteToRecycleBin(list);
            }
        } else {
            for (const PartNode* n = start; n; n = n->next)
                DeleteFileW(fileCallPath(n->item.path).c_str());
        }
    }
    if (clearList)
        SendMessageW(mainWindow, WM_APP_REMOVE_ALL, 0, 0);
}
