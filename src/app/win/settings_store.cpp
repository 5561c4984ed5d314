#include "app/win/settings_store.h"

#include "app/win/commands.h"
#include "app/win/languages.h"
#include "base/win/file_path.h"
#include "base/win/program_folder.h"
#include "base/win/small_files.h"
#include "base/win/wide.h"
#include "join/win/output_path_edit.h"
#include "res/resource.h"
#include "settings/settings_record.h"
#include "settings/window_position.h"
#include "ui/win/app_state.h"
#include "ui/win/dialog_placement.h"
#include "ui/win/dpi.h"

#include <vector>

namespace {

// A virus scanner or an indexer may hold the old file open for a moment, and the replacement
// then fails as if the file were in use: try again for about a second before giving up.
bool moveIntoPlace(const std::wstring& from, const std::wstring& to) {
    constexpr int attempts = 20;
    constexpr DWORD pauseMs = 50;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
                          error == ERROR_LOCK_VIOLATION;
        if (!busy || attempt == attempts)
            return false;
        Sleep(pauseMs);
    }
}

// Replaces the file at `path` with `data` only once every byte is on disk: the bytes go to a
// temporary file beside it, which then takes the old file's place. A save that fails (a full
// disk, a file in use) leaves the old file as it was and no temporary file behind.
bool replaceFile(const std::wstring& path, const uint8_t* data, size_t size) {
    const std::wstring temporary = fileCallPath(path + L".tmp");
    if (!writeFileThrough(temporary, data, size))
        return false;
    if (moveIntoPlace(temporary, fileCallPath(path)))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

void check(int id, bool on) {
    CheckDlgButton(mainWindow, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Takes in the custom output folder; returns the name of the language file recorded.
std::u16string loadStringsFile() {
    const std::wstring path = stringsFilePath();
    std::vector<uint8_t> bytes;
    // The strings file holds a short folder path and a file name; more than 128 KiB is not ours.
    if (path.empty() || !readSmallFile(path, 2 * 65536 + 16, SmallRead::Start, bytes))
        return {};
    const StringsFileContent content = decodeStringsFile(bytes.data(), bytes.size());
    app.customOutputDirLength = content.folderLength;
    if (content.hasFolder)
        app.customOutputDir = content.folder;
    return content.languageFile;
}

SettingsRecord recordFromWindow() {
    SettingsRecord r;
    r.autoSort = isChecked(IDC_AUTO_SORT);
    r.appendToFirst = isChecked(IDC_APPEND);
    r.clearListAfterJoin = options.clearListAfterJoin;
    r.alwaysOnTop = menuChecked(IDM_TOPMOST);
    r.crcChecked = isChecked(IDC_CRC_CHECK);
    r.md5Checked = isChecked(IDC_MD5_CHECK);
    r.hashPanelShown = !menuChecked(IDM_DISABLE_HASH);
    r.exitChecked = isChecked(IDC_EXIT_DONE);
    r.openFileChecked = isChecked(IDC_OPEN_FILE);
    r.autoLoadDisabled = options.autoLoadDisabled;
    r.recurseSubfolders = options.recurseSubfolders;
    r.deletePartsChecked = isChecked(IDC_DELETE_PARTS);
    r.openFolderChecked = isChecked(IDC_OPEN_FOLDER);
    r.useRecycleBin = options.useRecycleBin;
    r.sortByWholePath = !options.sortByLastNumber;
    r.missingTestOnLoadOff = !options.missingTestOnLoad;
    r.sizeTestOnLoadOff = !options.sizeTestOnLoad;
    r.customOutputFolder = options.customOutputFolder;
    r.rememberWindowPosition = options.rememberWindowPosition;
    if (options.rememberWindowPosition) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(mainWindow, &placement);
        r.windowLeft = placement.rcNormalPosition.left;
        r.windowTop = placement.rcNormalPosition.top;
    }
    r.languageId = currentLanguageId();
    r.missingTestBeforeJoin = options.missingTestBeforeJoin;
    r.sizeTestBeforeJoin = options.sizeTestBeforeJoin;
    return r;
}

// Where workspace coordinates start on the screen: the corner of the primary monitor's work
// area, moved by a taskbar at its top or left.
WindowSpot workspaceOrigin() {
    MONITORINFO primary{};
    primary.cbSize = sizeof primary;
    if (!GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary))
        return {};
    return {primary.rcWork.left - primary.rcMonitor.left,
            primary.rcWork.top - primary.rcMonitor.top};
}

// Puts the window's normal position at (x, y), given as GetWindowPlacement reports it (relative
// to the work area, which starts below or beside a taskbar at the top or left), keeping its
// size. The window stays hidden: the dialog manager shows it once the set-up has run.
void placeWindow(int x, int y) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(mainWindow, &placement))
        return;
    RECT& normal = placement.rcNormalPosition;
    normal = {x, y, x + (normal.right - normal.left), y + (normal.bottom - normal.top)};
    placement.flags = 0;
    placement.showCmd = SW_HIDE;
    SetWindowPlacement(mainWindow, &placement);
    keepOnAMonitor(mainWindow);
}

void applyRecord(const SettingsRecord& r, const std::u16string& languageFile) {
    setTopmost(r.alwaysOnTop);
    if (!r.autoSort)
        check(IDC_AUTO_SORT, false);
    if (r.appendToFirst) {
        check(IDC_APPEND, true);
        toggleAppend();
    }
    if (!r.clearListAfterJoin)
        CheckMenuItem(app.mainMenu, IDM_CLEAR_AFTER_JOIN, MF_BYCOMMAND | MF_UNCHECKED);
    options.clearListAfterJoin = r.clearListAfterJoin;
    setHashPanelShown(hashDisabledByteInverted(r) ? !r.hashPanelShown : r.hashPanelShown);
    if (r.crcChecked) {
        check(IDC_CRC_CHECK, true);
        crcCheckboxChanged();
    }
    if (r.md5Checked) {
        check(IDC_MD5_CHECK, true);
        md5CheckboxChanged();
    }
    if (r.exitChecked)
        check(IDC_EXIT_DONE, true);
    if (r.openFileChecked)
        check(IDC_OPEN_FILE, true);
    options.autoLoadDisabled = r.autoLoadDisabled;
    options.recurseSubfolders = r.recurseSubfolders;
    if (r.deletePartsChecked)
        check(IDC_DELETE_PARTS, true);
    if (r.openFolderChecked)
        check(IDC_OPEN_FOLDER, true);
    if (!hasExtendedFields(r))
        return;
    options.useRecycleBin = r.useRecycleBin;
    options.sortByLastNumber = !r.sortByWholePath;
    options.missingTestOnLoad = !r.missingTestOnLoadOff;
    options.sizeTestOnLoad = !r.sizeTestOnLoadOff;
    options.customOutputFolder = r.customOutputFolder && app.customOutputDir.has_value();
    if (r.languageId != 0)
        app.languageRestored = pickLanguageById(r.languageId, languageFile);
    if (r.rememberWindowPosition) {
        // Against every monitor together: a window closed on a second monitor opens there.
        const ScreenArea screen{
            GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
        const WindowSpot spot =
            clampWorkspaceSpot({r.windowLeft, r.windowTop}, workspaceOrigin(), screen,
                               scaled(50, app.dpi), scaled(700, app.dpi), scaled(450, app.dpi));
        placeWindow(spot.x, spot.y);
    }
    options.rememberWindowPosition = r.rememberWindowPosition;
    options.missingTestBeforeJoin = r.missingTestBeforeJoin;
    options.sizeTestBeforeJoin = r.sizeTestBeforeJoin;
}

} // namespace

std::wstring settingsFilePath() {
    const std::wstring path = modulePath();
    if (path.size() <= 5 || path[path.size() - 4] != L'.')
        return {};
    return path.substr(0, path.size() - 4);
}

std::wstring stringsFilePath() {
    const std::wstring folder = programFolder();
    return folder.empty() ? std::wstring() : folder + L"strings";
}

bool loadSettings() {
    const std::wstring settingsPath = settingsFilePath();
    if (settingsPath.empty() || stringsFilePath().empty())
        return false;
    std::vector<uint8_t> bytes;
    const bool opened = readSmallFile(settingsPath, settingsRecordSize, SmallRead::Start, bytes);
    const std::u16string languageFile = loadStringsFile();
    if (!opened)
        return false;
    const auto record = decodeSettingsRecord(bytes.data(), bytes.size());
    if (record)
        applyRecord(*record, languageFile);
    return record.has_value();
}

void saveSettings() {
    const std::wstring settingsPath = settingsFilePath();
    if (settingsPath.empty())
        return;
    const auto record = encodeSettingsRecord(recordFromWindow());
    if (!replaceFile(settingsPath, record.data(), record.size()))
        return;
    const std::wstring stringsPath = stringsFilePath();
    if (stringsPath.empty())
        return;
    const std::u16string* folder = app.customOutputDir ? &*app.customOutputDir : nullptr;
    const std::vector<uint8_t> strings = encodeStringsFile(folder, currentLanguageFile());
    replaceFile(stringsPath, strings.data(), strings.size());
}
