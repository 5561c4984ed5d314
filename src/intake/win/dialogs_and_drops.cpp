// The interactive ways of adding parts: the folder browser, the file-open dialog, drops.
#include "base/paths.h"
#include "base/win/file_path.h"
#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "intake/open_buffer.h"
#include "intake/win/intake.h"
#include "parts/win/list_view.h"
#include "ui/win/app_state.h"
#include "ui/win/file_filter.h"
#include "ui/win/folder_browser.h"
#include "ui/win/status_line.h"
#include "ui/win/system_library.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <vector>

namespace {

// Room for thousands of long names: a selection that does not fit makes the dialog fail, and
// nothing would be added.
constexpr DWORD openBufferSize = 1 << 20;

// Auto-load is off for this action: the option, inverted while Shift is held.
bool autoLoadOff() {
    const bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    return options.autoLoadDisabled != shift;
}

void finishIntake(uint32_t countBefore, bool autoLoaded) {
    // A change of the list ends a message that stayed; what the adding tells may stay.
    if (app.stickyStatus)
        showReady();
    reportAdded(listedParts.count - countBefore, autoLoaded);
    refreshList();
}

// Releases the drop on every way out.
struct DropOwner {
    HDROP drop;
    ~DropOwner() {
        if (drop)
            DragFinish(drop);
    }
};

} // namespace

void addFolderFromDialog() {
    if (refuseWhileJoining())
        return;
    const std::optional<std::u16string> folder = browseForFolder(mainWindow);
    if (!folder)
        return;
    const uint32_t countBefore = listedParts.count;
    int32_t position = -1;
    scanFolder(position, *folder, options.recurseSubfolders);
    finishIntake(countBefore, false);
}

void addFilesFromDialog() {
    if (refuseWhileJoining())
        return;
    std::vector<wchar_t> buffer(openBufferSize, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = mainWindow;
    const std::wstring filter =
        fileFilter({{msg::FilterAll, L"*.*"}, {msg::FilterFirstParts, L"*.001"}});
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = openBufferSize;
    // The dialog would otherwise move the current directory to the chosen folder.
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER |
                   OFN_DONTADDTORECENT | OFN_NOCHANGEDIR;
    const auto getOpenFileName =
        systemFunction<decltype(GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
    if (!getOpenFileName)
        return;
    if (!getOpenFileName(&dialog)) {
        // Cancelled, or a selection too long for the buffer: that one the user can make smaller.
        if (fileDialogError() == FNERR_BUFFERTOOSMALL)
            showStatus(catalogueText(Section::Messages, msg::TooManyChosen), colourRed, true);
        return;
    }
    const OpenSelection selection = readOpenSelection(utf16(buffer.data()), openBufferSize);
    const uint32_t countBefore = listedParts.count;
    bool autoLoaded = false;
    if (selection.multiple) {
        for (const std::u16string& name : selection.names)
            addPartInFolder(selection.first, -1, name, sizeNotGiven);
    } else if (listedParts.count > 0 || autoLoadOff()) {
        addPart(-1, selection.first, sizeNotGiven);
    } else {
        autoLoaded = addSeries(selection.first, -1);
    }
    finishIntake(countBefore, autoLoaded);
}

void addDroppedItems(HDROP drop) {
    DropOwner owner{drop};
    if (refuseWhileJoining())
        return;
    const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (n == 0)
        return;
    POINT point;
    if (!DragQueryPoint(drop, &point))
        return;
    int32_t position = -1;
    ClientToScreen(mainWindow, &point);
    RECT listRect;
    GetWindowRect(app.listView, &listRect);
    if (PtInRect(&listRect, point)) {
        ScreenToClient(app.listView, &point);
        LVHITTESTINFO hit{};
        hit.pt = point;
        position = static_cast<int32_t>(
            SendMessageW(app.listView, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    }
    const bool autoOff = autoLoadOff();
    const uint32_t countBefore = listedParts.count;
    bool autoLoaded = false;
    for (UINT i = n; i-- > 0;) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0 || length > maxPathUnits)
            continue;
        std::vector<wchar_t> path(length + 1);
        DragQueryFileW(drop, i, path.data(), length + 1);
        const std::u16string item(utf16(path.data()), length);
        const DWORD attributes = GetFileAttributesW(fileCallPath(item).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            continue;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            scanFolder(position, item, options.recurseSubfolders);
        } else if (n == 1 && listedParts.count == 0 && !autoOff) {
            autoLoaded = addSeries(item, position);
        } else {
            if (position != -1)
                ++position;
            addPart(position, item, sizeNotGiven);
        }
    }
    DragFinish(owner.drop);
    owner.drop = nullptr;
    finishIntake(countBefore, autoLoaded);
}
