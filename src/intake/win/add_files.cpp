// Adding parts by path, by series and by folder, and the command line at start-up.
#include "base/paths.h"
#include "base/win/file_path.h"
#include "base/win/folder_listing.h"
#include "base/win/system_text.h"
#include "base/win/wide.h"
#include "i18n/format.h"
#include "intake/command_line.h"
#include "intake/open_buffer.h"
#include "intake/win/intake.h"
#include "join/win/append_undo.h"
#include "join/win/join_files.h"
#include "parts/series_rule.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "ui/win/app_state.h"
#include "ui/win/status_line.h"
#include "verify/checksum_files.h"

#include <optional>
#include <vector>

namespace {

// A link's part is measured as it is added, through the link.
uint64_t listedSize(const WIN32_FIND_DATAW& entry) {
    return listedFileSize(entry).value_or(sizeNotGiven);
}

bool isDirectory(const WIN32_FIND_DATAW& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// False when the scan has been in this folder before (through a link or a mount that leads
// back into the tree). A folder that cannot be examined is entered.
bool firstVisit(const std::u16string& folder, SeenFiles& visited) {
    FileIdentity identity;
    return !identityOfPath(wide(folder), identity) || firstSight(visited, identity);
}

void scanFolderOnce(int32_t& position, const std::u16string& folder, bool recurse,
                    SeenFiles& visited) {
    if (recurse && !firstVisit(folder, visited))
        return;
    listFolder(joinFolder(folder, u"*"), [&](const WIN32_FIND_DATAW& entry) {
        const std::u16string name = utf16(entry.cFileName);
        if (joinFolder(folder, name).size() > maxPathUnits)
            return true;
        if (isDirectory(entry)) {
            // A linked folder may be one above it.
            if (recurse && !isLink(entry))
                scanFolderOnce(position, joinFolder(folder, name), true, visited);
            return true;
        }
        if (position != -1)
            ++position;
        addPartInFolder(folder, position, name, listedSize(entry));
        return true;
    });
}

// The path made absolute against the current directory as it is now, since a file dialog or
// another program may move it later; none when the platform cannot make it absolute.
std::optional<std::u16string> absolutePath(const std::u16string& path) {
    const std::optional<std::wstring> full = systemText([&](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(wide(path), size, buffer, nullptr);
    });
    if (!full)
        return std::nullopt;
    return utf16(*full);
}

// The size of the file at `path`, learnt without reading it; none when it cannot be.
uint64_t measuredSize(const std::u16string& path) {
    FileHandle file(CreateFileW(fileCallPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    uint64_t size = 0;
    return file && fileSize(file.get(), size) ? size : sizeNotGiven;
}

// A first part that an append join the program did not live to end extended is put back,
// where the record beside it proves that; the user hears of it, and of a record that proves
// nothing, in place of the count.
void lookAtAppendRecord(PartItem& first) {
    const InterruptedAppend found = undoInterruptedAppend(std::wstring(wide(first.path)));
    PartStatus status = first.status;
    unsigned notice = 0;
    std::u16string named(fileNameOf(first.path));
    switch (found) {
    case InterruptedAppend::None:
        return;
    case InterruptedAppend::Undone:
        notice = msg::InterruptedAppendUndone;
        break;
    case InterruptedAppend::NotUndone:
        notice = msg::FirstPartNotPutBack;
        status = StatusCannotWrite;
        break;
    case InterruptedAppend::InUse:
        status = StatusInUse;
        break;
    case InterruptedAppend::NotProven:
        notice = msg::AppendRecordNotProven;
        named = appendRecordOf(std::wstring(wide(first.path)));
        break;
    }
    if (notice) {
        app.addedNotice = formatCatalogue(Section::Messages, notice, {named});
        app.addedNoticeColour = found == InterruptedAppend::Undone ? colourBlue : colourRed;
    }
    const uint64_t size = measuredSize(first.path); // what it holds now
    first = makePartItem(std::move(first.path), size, first.ordinal, status);
}

// While the command line's parts come in, the window is not shown yet: the list view is told
// of them, the output path proposed and the series checked once, when all are in.
bool startingUp = false;

} // namespace

void addPart(int32_t position, const std::u16string& given, uint64_t size) {
    PartStatus status = StatusOk;
    // A path that cannot be made absolute cannot be opened either; it is listed as given.
    const std::optional<std::u16string> full = absolutePath(given);
    const std::u16string& path = full ? *full : given;
    FileHandle file(full ? CreateFileW(fileCallPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                         : INVALID_HANDLE_VALUE);
    if (!file && full && GetLastError() == ERROR_SHARING_VIOLATION) {
        // Another program has it open: not a failure, and its size can still be learnt.
        status = StatusInUse;
        if (size == sizeNotGiven)
            size = measuredSize(path);
    } else if (!file) {
        status = StatusCannotRead;
        showStatus(catalogueText(Section::Messages, msg::CannotOpen), colourRed, true);
    } else if (size == sizeNotGiven) {
        fileSize(file.get(), size);
    }
    file.reset();
    insertPart(listedParts, position, isChecked(IDC_AUTO_SORT), path, size, status,
               !options.sortByLastNumber);
    if (startingUp)
        return;
    if (listedParts.count <= 10)
        refreshList();
    else
        validateParts();
}

void addPartInFolder(const std::u16string& folder, int32_t position, const std::u16string& name,
                     uint64_t size) {
    addPart(position, joinFolder(folder, name), size);
}

void reportAdded(uint32_t count, bool autoLoaded) {
    // Once every file is in: parts dropped or found in a folder come in any order, and only
    // the part that ends up first is one an append join may have extended.
    if (listedParts.first)
        lookAtAppendRecord(listedParts.first->item);
    if (!app.addedNotice.empty()) {
        // A warning stays until the next message: the user has to act on it.
        showStatus(app.addedNotice.c_str(), app.addedNoticeColour,
                   app.addedNoticeColour != colourRed);
        app.addedNotice.clear();
        return;
    }
    if (count <= 1)
        return;
    const std::u16string text = formatCatalogue(
        Section::Messages, autoLoaded ? msg::FilesAutoLoaded : msg::FilesAdded, {int32_t(count)});
    showStatus(text.c_str(), colourBlue, true);
}

bool addSeries(const std::u16string& given, int32_t position) {
    if (!isFirstPartPath(given)) {
        addPart(position, given, sizeNotGiven);
        return false;
    }
    // The folder of a relative path such as "C:x.001" is known only once it is absolute.
    const std::optional<std::u16string> path = absolutePath(given);
    if (!path)
        return true;
    std::vector<ListingEntry> listing;
    if (!listFolder(seriesPattern(*path), [&](const WIN32_FIND_DATAW& entry) {
            listing.push_back({utf16(entry.cFileName), isDirectory(entry), listedSize(entry)});
            return true;
        }))
        return true;
    const std::u16string folder = folderOf(*path);
    for (const SeriesPick& pick : pickSeries(listing)) {
        addPartInFolder(folder, position, pick.name, pick.size);
        if (position != -1)
            ++position;
    }
    return true;
}

void scanFolder(int32_t& position, const std::u16string& folder, bool recurse) {
    SeenFiles visited;
    scanFolderOnce(position, folder, recurse, visited);
}

void addFromCommandLine(const wchar_t* commandLine) {
    if (!commandLine)
        return;
    const std::vector<CommandLineToken> tokens = tokenizeCommandLine(utf16(commandLine));
    if (tokens.empty())
        return;
    const uint32_t countBefore = listedParts.count;
    bool autoLoaded = false;
    int32_t position = 0;
    startingUp = true;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::u16string& given = tokens[i].path;
        if (given.empty())
            continue; // "" names nothing, not the current folder
        // A folder adds its files as a dropped folder does.
        const std::optional<std::u16string> full = absolutePath(given);
        const DWORD attributes =
            full ? GetFileAttributesW(fileCallPath(*full).c_str()) : INVALID_FILE_ATTRIBUTES;
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            scanFolder(position, *full, options.recurseSubfolders);
        else if (i == 0 && tokens[i].alone && !options.autoLoadDisabled)
            autoLoaded = addSeries(given, 0);
        else
            addPart(position++, given, sizeNotGiven);
    }
    startingUp = false;
    reportAdded(listedParts.count - countBefore, autoLoaded);
    refreshList();
}
