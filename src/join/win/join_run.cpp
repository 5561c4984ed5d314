#include "join/win/join_run.h"

#include "app/win/app_state.h"
#include "app/win/file_path.h"
#include "app/win/shell_launch.h"
#include "app/win/status_line.h"
#include "app/win/wide.h"
#include "i18n/catalogue.h"
#include "i18n/format.h"
#include "join/checksum_files.h"
#include "join/crc32.h"
#include "join/prejoin_checks.h"
#include "join/win/append_undo.h"
#include "join/win/checksum_search.h"
#include "join/win/join_files.h"
#include "join/win/join_window.h"

#include <new>
#include <system_error>
#include <vector>

namespace {

void status(unsigned key) {
    showStatus(catalogueText(Section::Messages, key), colourRed, true);
}

// The first listed part, from `first` on, that is the file `output`; -1 when none is.
int partThatIs(const FileIdentity& output, const JoinStart& parts, size_t first) {
    for (size_t i = first; i < parts.paths.size(); ++i) {
        FileIdentity identity;
        if (identityOfPath(parts.paths[i], identity) && sameFile(identity, output))
            return static_cast<int>(i);
    }
    return -1;
}

// True when the user asked the join to stop (a second Join, a close or a log-off, perhaps while
// a question was open): it then ends with the idle text before it touches another file.
bool stoppedHere() {
    if (!WindowProgress().stopRequested())
        return false;
    showReady();
    return true;
}

// Whether every part from `first` on that is listed with a size still has it, learnt without
// reading the parts, so that a join that would fail on a changed part fails before any file is
// created, replaced or extended. Reports and marks the first one that has not.
bool partsAsListed(const JoinStart& start, size_t first) {
    // One listing of the folder answers for every part it shows with the size listed, where
    // opening each in turn would cost a part's open; any other answer is asked of the file.
    const std::vector<uint64_t> inFolder = folderListedSizes(start.paths, first);
    for (size_t i = first; i < start.paths.size(); ++i) {
        if (start.sizes[i] == sizeNotGiven || inFolder[i] == start.sizes[i])
            continue;
        FileHandle part(CreateFileW(fileCallPath(start.paths[i]).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
        uint64_t size = 0;
        if (!part || !fileSize(part.get(), size)) {
            status(msg::CannotOpen);
            markPart(i, StatusCannotRead);
            return false;
        }
        if (size != start.sizes[i]) {
            status(msg::PartSizeChanged);
            markPart(i, StatusSizeChanged);
            return false;
        }
    }
    return true;
}

// Opens the output of a normal join, asking before it replaces a file. Returns none after
// a refusal, which it has already reported.
FileHandle createOutput(const std::wstring& path, const JoinStart& parts) {
    FileIdentity existing;
    if (identityOfPath(path, existing) && partThatIs(existing, parts, 0) >= 0) {
        status(msg::OutputIsAPart);
        return {};
    }
    WIN32_FIND_DATAW found;
    FindHandle find(FindFirstFileW(fileCallPath(path).c_str(), &found));
    const bool exists = static_cast<bool>(find);
    find.reset();
    if (exists && !askOverwrite()) {
        showReadyText();
        return {};
    }
    // A Join pressed again while the question was open asked for a stop: the file stays.
    if (stoppedHere())
        return {};
    // A new file is created as new, which spares the file system a truncation. A file replaced
    // is given its own hidden and system attributes again, without which it cannot be replaced.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (exists) {
        const DWORD old = GetFileAttributesW(fileCallPath(path).c_str());
        const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if (old != INVALID_FILE_ATTRIBUTES && (old & kept))
            attributes = old & kept;
    }
    FileHandle out(CreateFileW(fileCallPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               exists ? CREATE_ALWAYS : CREATE_NEW, attributes, nullptr));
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

// Says that the first part, at `path`, still holds what a join appended to it, and marks it:
// whatever else went wrong, that is what the user must know.
void reportNotPutBack(const std::wstring& path) {
    showStatus(
        formatCatalogue(Section::Messages, msg::FirstPartNotPutBack, {fileNameOf(utf16(path))})
            .c_str(),
        colourRed, true);
    markPart(0, StatusCannotWrite);
}

// Opens the first part for appending, hashes what it holds when hashing is on, and leaves the
// file position at its end. `size` is what it holds at the start.
FileHandle openAppendOutput(const JoinStart& parts, JoinHashing& hashing, JoinBuffers& buffers,
                            uint64_t& size) {
    FileHandle out(CreateFileW(fileCallPath(parts.paths[0]).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    if (!out)
        return refuseFirstPart(msg::CannotOpen, StatusCannotWrite);
    // What a join the program did not live to end appended goes first.
    if (undoInterruptedAppend(out.get(), parts.paths[0]) == InterruptedAppend::NotUndone) {
        reportNotPutBack(parts.paths[0]);
        return {};
    }
    // Appending a file to itself would never end.
    FileIdentity output;
    if (identityOf(out.get(), parts.paths[0], output) && partThatIs(output, parts, 1) >= 0) {
        status(msg::OutputIsAPart);
        return {};
    }
    if (!fileSize(out.get(), size))
        return refuseFirstPart(msg::CannotOpen, StatusCannotWrite);
    // A first part that is no longer what was listed (one a kept append join extended, say)
    // would not give the joined file.
    if (parts.sizes[0] != sizeNotGiven && parts.sizes[0] != size)
        return refuseFirstPart(msg::PartSizeChanged, StatusSizeChanged);
    if (hashesAnything(hashing)) {
        FileReader reader(out.get());
        WindowProgress stop;
        const CopyOutcome::Kind hashed = hashWholeFile(reader, hashing, buffers, stop);
        if (hashed == CopyOutcome::Stopped) {
            showReady();
            return {};
        }
        if (hashed != CopyOutcome::Done)
            return refuseFirstPart(msg::CannotOpen, StatusCannotRead);
    }
    // The parts go after the end as it was measured, or the join fails: never over the start.
    if (!moveToEnd(out.get(), size))
        return refuseFirstPart(msg::CannotOpen, StatusCannotWrite);
    return out;
}

// Moves the parts to the Recycle Bin, owned by the main window so that the shell's question
// before a deletion for good shows above it. The shell takes no long path here either: such a
// part stays where it is rather than be deleted for good unasked, and is named.
void recycleParts(const JoinStart& start, size_t first, bool transient) {
    std::wstring list;
    size_t characters = 0;
    std::u16string tooLong;
    for (size_t i = first; i < start.paths.size(); ++i) {
        const std::u16string path = utf16(start.paths[i]);
        if (isLongPath(path)) {
            tooLong += (tooLong.empty() ? u"" : u", ") + std::u16string(fileNameOf(path));
            continue;
        }
        list += start.paths[i];
        list += L'\0';
        characters += start.paths[i].size();
    }
    if (characters > 0) {
        list += L'\0';
        shellDeleteToRecycleBin(mainWindow, list);
    }
    if (!tooLong.empty())
        showStatus(
            formatCatalogue(Section::Messages, msg::NotRecycledPathTooLong, {tooLong}).c_str(),
            colourRed, transient);
}

// Carries out the after-join actions in their order, on the parts the join started from.
void runAfterJoinActions(const JoinStart& start, const AfterJoinChoices& choices) {
    // COM for the shell's calls only: an apartment kept through the copy, whose messages the
    // worker never carries out, would stall every program that sends to all windows.
    const ComApartment com;
    const std::wstring& outputPath = start.outputPath;
    // The shell takes neither a path of MAX_PATH units or more nor its extended form, and a
    // program opening the file would mostly fail on it: a long output is neither selected in
    // Explorer nor opened.
    const bool shellTakesOutput = !isLongPath(utf16(outputPath));
    if (choices.openFolder) {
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
    if (choices.openFile && shellTakesOutput)
        shellOpen(mainWindow, outputPath.c_str(), nullptr);
    if (choices.deleteParts && !start.paths.empty()) {
        const size_t first = start.appendMode ? 1 : 0;
        if (choices.useRecycleBin) {
            recycleParts(start, first, choices.clearList);
        } else {
            for (size_t i = first; i < start.paths.size(); ++i)
                DeleteFileW(fileCallPath(start.paths[i]).c_str());
        }
    }
    if (choices.clearList)
        clearListAfterJoin();
}

// Returns 1 when the program is to close (a successful join with Exit checked).
int runJoin(const JoinStart& start) {
    if (!askSeriesQuestions(start.questions)) {
        showReady();
        return 0;
    }
    if (stoppedHere())
        return 0;
    const bool appendMode = start.appendMode;
    const std::wstring& outputPath = start.outputPath;
    if (outputPath.empty()) {
        status(msg::NoOutputPath);
        return 0;
    }
    // Read before the output is created, which may replace a file beside the parts.
    const ChecksumPlan checks = findChecksumPlan(start.paths, outputPath, start.hashingOn);
    JoinHashing hashing;
    startHashingFor(hashing, checks, start.crcOn, start.md5On);
    JoinBuffers buffers;
    // The first part of an append join is measured once what an interrupted join appended to
    // it is gone.
    if (!partsAsListed(start, appendMode ? 1 : 0))
        return 0;
    uint64_t appendFrom = 0;
    FileHandle out = appendMode ? openAppendOutput(start, hashing, buffers, appendFrom)
                                : createOutput(outputPath, start);
    if (!out)
        return 0;

    CopyOutcome outcome;
    ChecksumVerdict verdict;
    std::string crc;
    char digest[33] = {};
    bool firstPartAsItWas = true;
    {
        AppendUndo undo;
        if (appendMode && !undo.begin(out.get(), start.paths[0], appendFrom)) {
            refuseFirstPart(msg::WriteFailed, StatusCannotWrite);
            return 0;
        }
        showCopyStarted();
        PartFiles inputs(start.paths);
        FileWriter writer(out.get());
        WindowProgress progress;
        outcome =
            copyParts(inputs, start.sizes, appendMode ? 1 : 0, writer, hashing, progress, buffers);
        // A stop that came after the last chunk still counts.
        if (outcome.kind == CopyOutcome::Done && progress.stopRequested())
            outcome.kind = CopyOutcome::Stopped;
        if (outcome.kind == CopyOutcome::Done) {
            if (start.crcOn)
                crc = crc32Text(hashing.crc);
            const WholeDigests whole = finalWholeDigests(hashing);
            if (start.md5On)
                md5DigestText(whole.md5, digest);
            verdict = verifyChecksums(checks, hashing, whole);
        }
        // Kept only when it stands: a first part that the checksum files call damaged, or do
        // not vouch for, goes back as after any other failure.
        if (appendMode && outcome.kind == CopyOutcome::Done && joinStands(verdict))
            undo.keep();
        else if (appendMode)
            firstPartAsItWas = undo.undo();
    }
    out.reset();
    if (!firstPartAsItWas) {
        reportNotPutBack(start.paths[0]);
        return 0;
    }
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

    // What the boxes ask for: what the checksum files alone asked for is not shown.
    showChecksums(start.crcOn ? crc.c_str() : nullptr, start.md5On ? digest : nullptr);
    if (!joinStands(verdict)) {
        // A new output stays for the user to inspect (an appended first part went back), and
        // nothing after the join runs: above all, no part is deleted that a checksum file
        // calls damaged or does not vouch for.
        for (int32_t part : verdict.mismatchedParts)
            markPart(size_t(part), StatusChecksumMismatch);
        showStatus(checksumVerdictText(verdict).c_str(), colourRed, false);
        return 0;
    }
    const AfterJoinChoices choices = readAfterJoinChoices();
    showStatus(checksumVerdictText(verdict).c_str(), colourBlue, choices.clearList);
    runAfterJoinActions(start, choices);
    return start.exitWhenDone ? 1 : 0;
}

DWORD WINAPI joinWorker(void*) noexcept {
    showJoinStarted();
    int result = 0;
    size_t partCount = 0;
    try {
        const JoinStart start = readJoinStart();
        partCount = start.paths.size();
        result = runJoin(start);
    } catch (const std::bad_alloc&) {
        status(msg::LowMemory);
    } catch (const std::system_error&) { // a thread of the run could not be started
        status(msg::LowMemory);
    }
    showJoinEnded(partCount);
    app.joinBusy = false;
    if (result)
        closeAfterJoin();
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
