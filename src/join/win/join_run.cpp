#include "join/win/join_run.h"

#include "base/paths.h"
#include "base/win/file_path.h"
#include "base/win/system_text.h"
#include "base/win/wide.h"
#include "hash/crc32.h"
#include "i18n/catalogue.h"
#include "i18n/format.h"
#include "join/prejoin_checks.h"
#include "join/win/append_undo.h"
#include "join/win/join_files.h"
#include "join/win/join_window.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "ui/win/app_state.h"
#include "ui/win/shell_launch.h"
#include "ui/win/status_line.h"
#include "verify/checksum_files.h"
#include "verify/win/checksum_search.h"
#include "verify/win/output_repair.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

namespace {

void status(unsigned key) {
    showStatus(catalogueText(Section::Messages, key), colourRed, true);
}

// A failure the user must act on: it stays until the next message.
void failure(unsigned key, std::initializer_list<FormatArg> args) {
    showStatus(formatCatalogue(Section::Messages, key, args).c_str(), colourRed, false);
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

// Whether the file at `path` is one of the parts.
bool namesAPart(const std::wstring& path, const JoinStart& parts) {
    FileIdentity identity;
    return identityOfPath(path, identity) && partThatIs(identity, parts, 0) >= 0;
}

// True when the user asked the join to stop (a second Join, a close or a log-off, perhaps while
// a question was open): it then ends with the idle text before it touches another file.
bool stoppedHere() {
    if (!WindowProgress().stopRequested())
        return false;
    showReady();
    return true;
}

// The parts the check keeps open for the copy, at most: a series of three-digit ordinals has
// no more, and the parts after them are opened by the copy as they come.
constexpr size_t partsKeptOpen = 999;

// Whether every part from `first` on opens as the copy opens it and still has the size it was
// listed with, learnt without reading the parts, so that a join that would fail on a locked or
// changed part fails before any file is created, replaced or extended (a part the folder lacks
// is not looked for). A part listed without a size is measured here, and `sizes` are the sizes the
// copy holds the parts to. Reports and marks the first part that fails. In a normal join the
// first parts stay open in `opened` (by list position), so that the copy reads the very files
// measured here, which their share mode keeps from being written, and opens each once. An append
// join keeps none: a part that is the first part again would keep it from being opened for
// writing, and so from being named as what it is.
bool partsAsListed(const JoinStart& start, const std::vector<bool>& absent, size_t first,
                   std::vector<uint64_t>& sizes, std::vector<FileHandle>& opened) {
    sizes = start.sizes;
    opened.resize(start.paths.size());
    for (size_t i = first; i < start.paths.size(); ++i) {
        if (absent[i])
            continue;
        FileHandle part = openForReading(start.paths[i]);
        const bool inUse = !part && GetLastError() == ERROR_SHARING_VIOLATION;
        uint64_t size = 0;
        if (!part || !fileSize(part.get(), size)) {
            status(msg::CannotOpen);
            markPart(i, inUse ? StatusInUse : StatusCannotRead);
            return false;
        }
        if (sizes[i] == sizeNotGiven)
            sizes[i] = size;
        if (size != sizes[i]) {
            status(msg::PartSizeChanged);
            markPart(i, StatusSizeChanged);
            return false;
        }
        if (!start.appendMode && i < partsKeptOpen)
            opened[i] = std::move(part);
    }
    return true;
}

// Opens the output of a normal join, asking before it replaces a file. Returns none after
// a refusal, which it has already reported.
FileHandle createOutput(const std::wstring& path, const JoinStart& parts) {
    // A stream of a part ("a.001:x") is no file of its own: the output would be written inside
    // the part, and go with it when the parts are deleted.
    const std::wstring host(wide(std::u16string(streamHostOf(utf16(path)))));
    if (namesAPart(path, parts) || (host != path && namesAPart(host, parts))) {
        status(msg::OutputIsAPart);
        return {};
    }
    WIN32_FIND_DATAW found;
    FindHandle find(FindFirstFileW(fileCallPath(path).c_str(), &found));
    const bool exists = static_cast<bool>(find);
    find.reset();
    // A folder is no file to replace: asked, a Yes would only fail.
    if (exists && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        status(msg::CannotCreateOutput);
        return {};
    }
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
    // A device name (NUL, CON, COM1, with any extension, in any folder) opens the device: what
    // is written there is in no file, and the join would stand and let the parts go.
    if (out && GetFileType(out.get()) != FILE_TYPE_DISK)
        out.reset();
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

// Opens the first part for appending and hashes what it holds when hashing is on. `size` is
// what it holds at the start. Another window appending to it holds it open, and so refuses
// this join before anything is written.
FileHandle openAppendOutput(const JoinStart& parts, JoinHashing& hashing, JoinBuffers& buffers,
                            uint64_t& size) {
    FileHandle out(CreateFileW(fileCallPath(parts.paths[0]).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    if (!out) {
        const bool inUse = GetLastError() == ERROR_SHARING_VIOLATION;
        return refuseFirstPart(msg::CannotOpen, inUse ? StatusInUse : StatusCannotWrite);
    }
    // What a join the program did not live to end appended goes first; a record that does not
    // prove it was written for this file stops the join, which would otherwise append after
    // bytes it cannot tell apart.
    switch (undoInterruptedAppend(out.get(), parts.paths[0])) {
    case InterruptedAppend::NotUndone:
        reportNotPutBack(parts.paths[0]);
        return {};
    case InterruptedAppend::NotProven:
        failure(msg::AppendRecordNotProven, {appendRecordOf(parts.paths[0])});
        return {};
    default:
        break;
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
        // From its first byte, wherever a cut back left the file position.
        if (!moveTo(out.get(), 0))
            return refuseFirstPart(msg::CannotOpen, StatusCannotRead);
        FileReader reader(out.get());
        WindowProgress stop;
        const CopyOutcome::Kind hashed = hashWholeFile(reader, size, hashing, buffers, stop);
        if (hashed == CopyOutcome::Stopped) {
            showReady();
            return {};
        }
        if (hashed != CopyOutcome::Done)
            return refuseFirstPart(msg::CannotOpen, StatusCannotRead);
    }
    return out;
}

// Whether the part at `path` is still there after it was to be deleted.
bool stillThere(const std::wstring& path) {
    if (GetFileAttributesW(fileCallPath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

void addName(std::u16string& names, const std::wstring& path) {
    names += (names.empty() ? u"" : u", ") + std::u16string(fileNameOf(utf16(path)));
}

// The shell takes neither a path of MAX_PATH units or more nor the extended form, in which a
// part may have come in (from the command line, say). `path` is given as the shell is to have
// it: its normal form where that names the same file.
bool shellTakes(const std::u16string& path) {
    return !isLongPath(path) && !path.starts_with(u"\\\\?\\");
}

// Moves the parts to the Recycle Bin, owned by the main window so that the shell's question
// before a deletion for good shows above it, each path once. A part the shell does not take
// stays where it is rather than be deleted for good unasked, and is named. Returns the names
// of the parts the shell says it left; `tooLong` names those it was not given.
std::u16string recycleParts(const JoinStart& start, size_t first, std::u16string& tooLong) {
    std::wstring list;
    std::vector<std::wstring> handed;
    std::set<std::u16string> seen;
    for (size_t i = first; i < start.paths.size(); ++i) {
        const std::u16string path = normalLengthPath(utf16(start.paths[i]));
        if (!seen.insert(foldFileName(path)).second)
            continue;
        if (!shellTakes(path)) {
            addName(tooLong, start.paths[i]);
            continue;
        }
        list += wide(path);
        list += L'\0';
        handed.push_back(start.paths[i]);
    }
    std::u16string left;
    if (!handed.empty()) {
        list += L'\0';
        if (!shellDeleteToRecycleBin(mainWindow, list))
            for (const std::wstring& path : handed)
                if (stillThere(path))
                    addName(left, path);
    }
    return left;
}

// Deletes the parts for good; returns the names of those that are still there.
std::u16string deleteParts(const JoinStart& start, size_t first) {
    std::u16string left;
    for (size_t i = first; i < start.paths.size(); ++i)
        if (!DeleteFileW(fileCallPath(start.paths[i]).c_str()) && stillThere(start.paths[i]))
            addName(left, start.paths[i]);
    return left;
}

// Explorer by its full path: the shell looks for a program named without one in the current
// directory first, which may be a folder of downloaded parts with an explorer.exe among them.
std::optional<std::wstring> explorerPath() {
    std::optional<std::wstring> folder = systemText(
        [](wchar_t* buffer, DWORD size) { return GetSystemWindowsDirectoryW(buffer, size); });
    if (!folder)
        return std::nullopt;
    if (folder->back() != L'\\')
        *folder += L'\\';
    return *folder + L"explorer.exe";
}

// Carries out the after-join actions in their order, on the parts the join started from, and
// ends with `end`, which holds the join's success. False when a part that was to be deleted is
// still there, which `end` then says.
bool runAfterJoinActions(const JoinStart& start, const AfterJoinChoices& choices, JoinEnd& end) {
    end.clearList = choices.clearList;
    if (!choices.openFolder && !choices.openFile && !choices.deleteParts)
        return true;
    // The success shows while the shell opens and deletes.
    showStatus(end.status.c_str(), end.colour, end.transient);
    // COM for the shell's calls only: an apartment kept through the copy, whose messages the
    // worker never carries out, would stall every program that sends to all windows.
    const ComApartment com;
    const std::wstring outputPath(wide(normalLengthPath(utf16(start.outputPath))));
    // A program opening the file would mostly fail on a path the shell does not take: such an
    // output is neither selected in Explorer nor opened.
    const bool shellTakesOutput = shellTakes(utf16(outputPath));
    const std::optional<std::wstring> explorer = choices.openFolder ? explorerPath() : std::nullopt;
    if (explorer) {
        const std::wstring folder = outputPath.substr(0, outputPath.rfind(L'\\'));
        if (shellTakesOutput) {
            // Quoted, so that a path with commas or spaces selects the right file.
            const std::wstring parameters = L"/n, /select,\"" + outputPath + L"\"";
            shellOpen(mainWindow, explorer->c_str(), parameters.c_str());
        } else if (shellTakes(utf16(folder))) {
            // Explorer cannot select the long output, but it can show its folder.
            shellOpen(mainWindow, explorer->c_str(), (L"/n,\"" + folder + L"\"").c_str());
        }
    }
    if (choices.openFile && shellTakesOutput)
        shellOpen(mainWindow, outputPath.c_str(), nullptr);
    bool everyPartDeleted = true;
    if (choices.deleteParts && !start.paths.empty()) {
        const size_t first = start.appendMode ? 1 : 0;
        std::u16string tooLong;
        std::u16string left =
            choices.useRecycleBin ? recycleParts(start, first, tooLong) : deleteParts(start, first);
        if (!left.empty()) {
            if (!tooLong.empty())
                left += u", " + tooLong;
            // A failure the user must act on: it stays until the next message.
            end.status = formatCatalogue(Section::Messages, msg::PartsNotDeleted, {left});
            end.colour = colourRed;
            end.transient = false;
        } else if (!tooLong.empty()) {
            end.status = formatCatalogue(Section::Messages, msg::NotRecycledPathTooLong, {tooLong});
            end.colour = colourRed;
            end.transient = choices.clearList;
        }
        everyPartDeleted = left.empty() && tooLong.empty();
    }
    return everyPartDeleted;
}

// Whether the file at `path` is known not to be there.
bool notThere(const std::wstring& path) {
    if (GetFileAttributesW(fileCallPath(path).c_str()) != INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Adds to the parts of a normal join those that its recovery set names and the folder lacks,
// each at its place (flagged in `absent`), shows them in the list as missing and, as for a gap,
// asks whether to go on; the checks are then planned for the parts as joined. A part the set
// names that is in the folder but not listed adds none: the user may list it. False when the
// answer was No or a stop was asked for, which it has already shown.
bool addMissingParts(JoinStart& series, std::vector<bool>& absent, ChecksumPlan& checks) {
    ChecksumJoin join;
    for (const std::wstring& path : series.paths)
        join.partPaths.push_back(utf16(path));
    const std::vector<Par2MissingPart> found = par2MissingParts(checks, join);
    if (found.empty() || !std::all_of(found.begin(), found.end(), [](const Par2MissingPart& part) {
            return notThere(std::wstring(wide(part.path)));
        }))
        return true;
    std::vector<MissingRow> rows;
    std::u16string names;
    for (const Par2MissingPart& part : found) {
        const size_t index = part.before + rows.size();
        rows.push_back({index, std::wstring(wide(part.path)), part.length});
        series.paths.insert(series.paths.begin() + std::ptrdiff_t(index), rows.back().path);
        series.sizes.insert(series.sizes.begin() + std::ptrdiff_t(index), part.length);
        absent.insert(absent.begin() + std::ptrdiff_t(index), true);
        names += (names.empty() ? u"" : u", ") + std::u16string(fileNameOf(part.path));
    }
    showMissingParts(rows);
    if (series.missingTest &&
        !askSeriesQuestions({{formatCatalogue(Section::Messages, msg::Par2MissingParts,
                                              {checks.par2->name, names}) +
                                  catalogueText(Section::Messages, msg::ContinueQuestion),
                              catalogueText(Section::Messages, msg::MissingCaption), false}})) {
        showReady();
        return false;
    }
    if (stoppedHere())
        return false;
    checks = findChecksumPlan(series.paths, series.sizes, series.outputPath, series.hashingOn);
    return true;
}

// Marks the parts a verdict found to differ; a part the folder lacks stays marked missing.
void markDiffering(const ChecksumVerdict& verdict, const std::vector<bool>& absent,
                   PartStatus mark) {
    for (int32_t part : verdict.mismatchedParts)
        if (!absent[size_t(part)])
            markPart(size_t(part), mark);
}

// Shows the checksums the boxes ask for: the CRC-32 and the MD5 of the whole output.
void showWholeChecksums(const JoinStart& start, const JoinHashing& hashing,
                        const WholeDigests& whole) {
    const std::string crc = start.crcOn ? crc32Text(hashing.crc) : std::string();
    char digest[33] = {};
    if (start.md5On)
        md5DigestText(whole.md5, digest);
    showChecksums(start.crcOn ? crc.c_str() : nullptr, start.md5On ? digest : nullptr);
}

// Judges the output as a repair left it, read again in the lengths of its parts, and shows its
// checksums: a repair checks only what it rebuilt against its own set, and every checksum file
// of the series is to be heard on the file now on the disk before anything follows the join.
// Empty, with `read` telling why, when the output could not be read again or a stop came.
std::optional<ChecksumVerdict> judgeRepairedOutput(const JoinStart& start,
                                                   const ChecksumPlan& checks,
                                                   const std::vector<uint64_t>& sizes,
                                                   JoinBuffers& buffers, CopyOutcome::Kind& read) {
    JoinHashing hashing;
    startHashingFor(hashing, checks, start.crcOn, start.md5On);
    OutputSections output(start.outputPath, sizes);
    WindowProgress progress;
    read = hashParts(output, sizes, 0, hashing, progress, buffers).kind;
    if (read != CopyOutcome::Done)
        return std::nullopt;
    const WholeDigests whole = finalWholeDigests(hashing);
    showWholeChecksums(start, hashing, whole);
    return verifyChecksums(checks, hashing, whole);
}

// Returns 1 when the program is to close (a successful join with Exit checked). `end` gets the
// message a successful join ends with; a join that fails shows its message as it fails.
int runJoin(const JoinStart& start, JoinEnd& end) {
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
    ChecksumPlan checks = findChecksumPlan(start.paths, start.sizes, outputPath, start.hashingOn);
    // The parts the join copies: the listed ones, and those of a recovery set it rebuilds.
    JoinStart series = start;
    std::vector<bool> absent(start.paths.size());
    if (!appendMode && !addMissingParts(series, absent, checks))
        return 0;
    const bool anyAbsent = std::find(absent.begin(), absent.end(), true) != absent.end();
    JoinHashing hashing;
    startHashingFor(hashing, checks, start.crcOn, start.md5On);
    // The first part of an append join is hashed as the output; its values are all computed.
    const PartsLeftOut partsLeftOut = appendMode ? PartsLeftOut{} : leavePartsOut(hashing, checks);
    JoinBuffers buffers;
    // The first part of an append join is measured once what an interrupted join appended to
    // it is gone.
    std::vector<uint64_t> sizes;
    std::vector<FileHandle> partsOpened;
    if (!partsAsListed(series, absent, appendMode ? 1 : 0, sizes, partsOpened))
        return 0;
    // Listed while another program (another window appending to it, say) had it open, the
    // first part's size tells nothing of what it holds now: what that program appended would
    // be taken for the first part.
    if (appendMode && start.firstInUse) {
        failure(msg::FirstPartWasInUse, {fileNameOf(utf16(start.paths[0]))});
        return 0;
    }
    uint64_t appendFrom = 0;
    FileHandle out = appendMode ? openAppendOutput(start, hashing, buffers, appendFrom)
                                : createOutput(outputPath, series);
    if (!out)
        return 0;

    CopyOutcome outcome;
    ChecksumVerdict verdict;
    AfterJoinChoices choices;
    WholeDigests whole;
    bool firstPartAsItWas = true;
    bool recordStays = false;
    bool stoppedWhole = false;
    {
        AppendUndo undo;
        if (appendMode) {
            uint64_t sizeAfter = appendFrom;
            for (size_t i = 1; i < sizes.size(); ++i)
                sizeAfter += sizes[i];
            if (!undo.begin(out.get(), start.paths[0], appendFrom, sizeAfter)) {
                refuseFirstPart(msg::WriteFailed, StatusCannotWrite);
                return 0;
            }
            // The parts go after the end as it was measured, or the join fails: never over
            // the start.
            if (!moveToEnd(out.get(), appendFrom)) {
                refuseFirstPart(msg::CannotOpen, StatusCannotWrite);
                return 0;
            }
        }
        showCopyStarted();
        SeriesFiles inputs(series.paths, sizes, absent, std::move(partsOpened));
        FileWriter writer(out.get());
        WindowProgress progress;
        outcome = copyParts(inputs, sizes, appendMode ? 1 : 0, writer, hashing, progress, buffers);
        // A stop that came after the last chunk still counts, though the output is whole.
        if (outcome.kind == CopyOutcome::Done && progress.stopRequested()) {
            outcome.kind = CopyOutcome::Stopped;
            stoppedWhole = true;
        }
        if (outcome.kind == CopyOutcome::Done) {
            whole = finalWholeDigests(hashing);
            // A part that cannot be read again, or a stop, leaves the parts unnamed: the verdict
            // is still that the whole output differs. The parts are read as the copy read them,
            // those the folder lacks as their zeros, so that each value is of its own place.
            if (auto again = partsToHashAgain(checks, hashing, whole, partsLeftOut)) {
                SeriesFiles parts(series.paths, sizes, absent);
                if (hashParts(parts, sizes, 0, *again, progress, buffers).kind == CopyOutcome::Done)
                    addPartValues(hashing, std::move(*again));
            }
            verdict = verifyChecksums(checks, hashing, whole);
        }
        if (outcome.kind == CopyOutcome::Done && joinStands(verdict))
            choices = readAfterJoinChoices();
        // Kept only when it stands: a first part that the checksum files call damaged, or do
        // not vouch for, goes back as after any other failure. What stands is on the disk
        // before a part is deleted.
        bool kept = false;
        if (outcome.kind == CopyOutcome::Done && joinStands(verdict)) {
            if (appendMode) {
                const AppendUndo::Kept result = undo.keep();
                kept = result != AppendUndo::Kept::NotOnDisk;
                recordStays = result == AppendUndo::Kept::RecordStays;
            } else {
                kept = !choices.deleteParts || FlushFileBuffers(out.get());
            }
            if (!kept)
                outcome.kind = CopyOutcome::WriteFailed;
        }
        if (appendMode && !kept)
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
        // An appended first part went back as it was; a new output stays as far as it got.
        if (appendMode || (stoppedWhole && !anyAbsent))
            showReady();
        else
            failure(msg::StoppedPartOfTheParts, {fileNameOf(utf16(outputPath))});
        return 0;
    case CopyOutcome::Done:
        break;
    }

    // The boxes show what the boxes ask for (what the checksum files alone asked for is not
    // shown) of the output as it is on the disk: of what was copied while nothing else wrote
    // to it, of what was read again once a repair did, and nothing where neither holds.
    if (!joinStands(verdict) && !appendMode && par2CanRepair(checks, verdict, sizes)) {
        WindowProgress progress;
        progress.position(0);
        const OutputRepair repair =
            repairOutput(*checks.par2, verdict, series.paths, sizes, absent, outputPath,
                         app.stopRequested, [&](uint32_t at) { progress.position(at); });
        if (repair.kind == OutputRepair::Stopped) {
            // As a stopped copy ends, the boxes empty: the output holds the parts as they are,
            // and none that the folder lacks, or what the repair wrote when the stop came as it
            // checked it.
            if (anyAbsent)
                failure(msg::StoppedPartOfTheParts, {fileNameOf(utf16(outputPath))});
            else
                showReady();
            return 0;
        }
        if (repair.kind == OutputRepair::Shortfall) {
            showWholeChecksums(start, hashing, whole);
            markDiffering(verdict, absent, StatusChecksumMismatch);
            // The output stays, as after any mismatch; but where a part is missing it holds
            // zeros, which the user must be told.
            if (anyAbsent)
                failure(msg::Par2ShortfallMissing,
                        {checks.par2->name, int32_t(repair.slices), fileNameOf(utf16(outputPath))});
            else
                failure(msg::Par2Shortfall, {checks.par2->name, int32_t(repair.slices)});
            return 0;
        }
        if (repair.kind == OutputRepair::Repaired) {
            // The repaired output is on the disk: once it is judged again, what follows a join
            // may run, on the parts that were listed.
            markDiffering(verdict, absent, StatusRepaired);
            CopyOutcome::Kind read = CopyOutcome::Done;
            const std::optional<ChecksumVerdict> repaired =
                judgeRepairedOutput(start, checks, sizes, buffers, read);
            if (!repaired) {
                // The repaired output stays, whole; only the after-join actions wait for a
                // verdict.
                if (read == CopyOutcome::Stopped)
                    showReady();
                else
                    failure(msg::Par2NotChecked,
                            {fileNameOf(utf16(outputPath)), checks.par2->name});
                return 0;
            }
            if (!joinStands(*repaired)) {
                markDiffering(*repaired, absent, StatusChecksumMismatch);
                showStatus(checksumVerdictText(*repaired).c_str(), colourRed, false);
                return 0;
            }
            choices = readAfterJoinChoices();
            end = {formatCatalogue(Section::Messages, msg::Par2Repaired,
                                   {int32_t(repair.slices), checks.par2->name}),
                   colourBlue, choices.clearList};
            const bool everyPartDeleted = runAfterJoinActions(start, choices, end);
            return start.exitWhenDone && everyPartDeleted ? 1 : 0;
        }
        if (repair.changed) {
            // Written to and then not found right, or not read back: the output is neither
            // what was copied nor known to be what the set describes.
            markDiffering(verdict, absent, StatusChecksumMismatch);
            failure(msg::Par2NotChecked, {fileNameOf(utf16(outputPath)), checks.par2->name});
            return 0;
        }
    }
    showWholeChecksums(start, hashing, whole);
    if (!joinStands(verdict)) {
        // A new output stays for the user to inspect (an appended first part went back), and
        // nothing after the join runs: above all, no part is deleted that a checksum file
        // calls damaged or does not vouch for.
        markDiffering(verdict, absent, StatusChecksumMismatch);
        if (anyAbsent)
            failure(msg::Par2NotRebuilt, {fileNameOf(utf16(outputPath))});
        else
            showStatus(checksumVerdictText(verdict).c_str(), colourRed, false);
        return 0;
    }
    if (recordStays) {
        // By its sizes such a record can never cut the joined file; but it is no success to
        // delete parts after.
        failure(msg::AppendRecordStays, {appendRecordOf(start.paths[0])});
        return 0;
    }
    end = {checksumVerdictText(verdict), colourBlue, choices.clearList};
    // With Exit, the program stays open to say which parts it could not delete.
    const bool everyPartDeleted = runAfterJoinActions(start, choices, end);
    return start.exitWhenDone && everyPartDeleted ? 1 : 0;
}

// Runs the join it is handed, and owns it.
DWORD WINAPI joinWorker(void* handed) noexcept {
    const std::unique_ptr<const JoinStart> start(static_cast<const JoinStart*>(handed));
    int result = 0;
    JoinEnd end;
    try {
        result = runJoin(*start, end);
    } catch (const std::bad_alloc&) {
        end = JoinEnd();
        status(msg::LowMemory);
    } catch (const std::system_error&) { // a thread of the run could not be started
        end = JoinEnd();
        status(msg::LowMemory);
    }
    showJoinEnded(end);
    app.joinBusy = false;
    // Posted after every progress value, and once the join no longer counts as busy: a Join
    // pressed as its end was shown was taken as a stop and set the button indeterminate.
    taskbarProgressState(TBPF_NOPROGRESS);
    if (result)
        closeAfterJoin();
    return 0;
}

// The listed parts a join starts from: the rows an earlier join put in for parts the folder
// lacks go as it starts, and are none.
size_t partsToJoin() {
    size_t count = 0;
    for (const PartNode* n = listedParts.first; n; n = n->next)
        count += n->item.status != StatusMissing;
    return count;
}

} // namespace

void toggleJoin() {
    taskbarProgressState(TBPF_INDETERMINATE);
    if (app.joinBusy) {
        app.stopRequested = true;
        return;
    }
    // A worker that has cleared joinBusy is in its last steps, none of which waits for this
    // thread: its handle is closed only once it has ended.
    if (app.workerThread)
        WaitForSingleObject(app.workerThread.get(), INFINITE);
    app.workerThread.reset();
    const size_t count = partsToJoin();
    if (count == 0) {
        status(msg::ListEmpty);
    } else if (count == 1) {
        status(msg::OnlyOneFile);
    } else if (isChecked(IDC_APPEND) && listedParts.first->item.status == StatusMissing) {
        // The first part, which an append join extends, is not there: the part after it would
        // be taken for it.
        status(msg::CannotOpen);
    } else {
        showJoinStarting();
        std::unique_ptr<JoinStart> start;
        try {
            start = std::make_unique<JoinStart>(readJoinStart());
        } catch (const std::bad_alloc&) {
            status(msg::LowMemory);
            taskbarProgressState(TBPF_NOPROGRESS);
            return;
        }
        // Busy before the worker runs: a second Join is then a stop request, even while the
        // button still reads "Join"; no command changes the list under the worker, and a stop
        // given from here on reaches it.
        app.stopRequested = false;
        app.joinBusy = true;
        app.workerThread.reset(CreateThread(nullptr, 0, joinWorker, start.get(), 0, nullptr));
        if (app.workerThread) {
            start.release(); // the worker's now
            showJoinStarted();
            return;
        }
        app.joinBusy = false;
        MessageBoxW(nullptr, wide(catalogueText(Section::Messages, msg::CannotCreateThread)),
                    productName, MB_TOPMOST | MB_ICONERROR);
    }
    taskbarProgressState(TBPF_NOPROGRESS);
}
