/*
 * Checks how the main window's state goes out to the settings and strings files and comes back.
 * Destroying the window saves both and creating it again loads them, so a test either sets
 * controls and options and lets the window save them, or encodes a record and writes it from
 * recreateWindow's callback, ahead of the new window's load. The results are read from the
 * controls, from the globals options and app, or from the bytes on disk. The globals outlive a
 * window, so a test that must prove a value was loaded resets them first.
 */
#include "win_test_support.h"

#include "app/win/commands.h"
#include "app/win/languages.h"
#include "app/win/settings_store.h"
#include "res/resource.h"
#include "settings/settings_record.h"

#include <algorithm>

namespace {

// CREATE_ALWAYS empties a file that is already there, so shorter content leaves no old tail, and a
// size of 0 still makes an empty file. The handle shares nothing, so it has to be closed before
// the program can open the file.
void writeWholeFile(const std::wstring& path, const void* bytes, size_t size) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(h, bytes, DWORD(size), &n, nullptr);
    CloseHandle(h);
}

void writeSettings(const std::vector<uint8_t>& bytes) {
    writeWholeFile(settingsFilePath(), bytes.data(), bytes.size());
}

RECT windowRect() {
    RECT r;
    GetWindowRect(mainWindow, &r);
    return r;
}

} // namespace

TEST_F(MainWindowTest, SaveThenLoadRestoresEverything) {
    for (int id : {IDC_CRC_CHECK, IDC_MD5_CHECK, IDC_EXIT_DONE, IDC_OPEN_FILE, IDC_OPEN_FOLDER,
                   IDC_DELETE_PARTS, IDC_APPEND})
        setChecked(id, true);
    setChecked(IDC_AUTO_SORT, false);
    command(IDM_TOPMOST);
    command(IDM_DISABLE_HASH); // shows the panel
    command(IDM_CLEAR_AFTER_JOIN);
    Options flipped;
    flipped.missingTestOnLoad = false;
    flipped.sizeTestOnLoad = false;
    flipped.missingTestBeforeJoin = true;
    flipped.sizeTestBeforeJoin = true;
    flipped.sortByLastNumber = false;
    flipped.clearListAfterJoin = false;
    flipped.autoLoadDisabled = true;
    flipped.recurseSubfolders = true;
    flipped.useRecycleBin = false;
    flipped.customOutputFolder = true;
    // Assigned after the menu commands, so the whole set holds whatever those commands changed in
    // it.
    options = flipped;
    app.customOutputDir = u"E:\\out";
    app.customOutputDirLength = 7;
    SetWindowPos(window, nullptr, 123, 77, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const RECT before = windowRect();

    options.rememberWindowPosition = true;
    destroyWindow();
    // Four bytes, then the folder in UTF-16 with its terminator: E:\out is 6 characters, so 4 + 2
    // * 7 = 18 bytes.
    EXPECT_EQ(readWholeFile(stringsFilePath()).size(), 4u + 2 * (6 + 1));
    // Reset only once the files are written, or the defaults would be saved instead. Without the
    // reset the checks below could pass on values left in memory.
    options = Options{};
    app.customOutputDir.reset();
    recreateWindow();

    for (int id : {IDC_CRC_CHECK, IDC_MD5_CHECK, IDC_EXIT_DONE, IDC_OPEN_FILE, IDC_OPEN_FOLDER,
                   IDC_DELETE_PARTS, IDC_APPEND})
        EXPECT_TRUE(checked(id)) << id;
    EXPECT_FALSE(checked(IDC_AUTO_SORT));
    EXPECT_TRUE(menuChecked(IDM_TOPMOST));
    EXPECT_FALSE(menuChecked(IDM_DISABLE_HASH));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_CRC_CHECK)));
    EXPECT_FALSE(menuChecked(IDM_CLEAR_AFTER_JOIN));
    EXPECT_TRUE(IsWindowEnabled(app.crcEdit));
    EXPECT_FALSE(IsWindowEnabled(app.outputPathEdit)); // append mode restored
    flipped.rememberWindowPosition = true;
    EXPECT_EQ(options.missingTestOnLoad, flipped.missingTestOnLoad);
    EXPECT_EQ(options.sizeTestOnLoad, flipped.sizeTestOnLoad);
    EXPECT_EQ(options.missingTestBeforeJoin, flipped.missingTestBeforeJoin);
    EXPECT_EQ(options.sizeTestBeforeJoin, flipped.sizeTestBeforeJoin);
    EXPECT_EQ(options.sortByLastNumber, flipped.sortByLastNumber);
    EXPECT_EQ(options.clearListAfterJoin, flipped.clearListAfterJoin);
    EXPECT_EQ(options.autoLoadDisabled, flipped.autoLoadDisabled);
    EXPECT_EQ(options.recurseSubfolders, flipped.recurseSubfolders);
    EXPECT_EQ(options.useRecycleBin, flipped.useRecycleBin);
    EXPECT_EQ(options.customOutputFolder, flipped.customOutputFolder);
    EXPECT_EQ(options.rememberWindowPosition, true);
    ASSERT_TRUE(app.customOutputDir);
    EXPECT_EQ(*app.customOutputDir, u"E:\\out");
    EXPECT_EQ(windowRect().left, before.left);
    EXPECT_EQ(windowRect().top, before.top);
}

TEST_F(MainWindowTest, PositionNotRememberedIsSavedAsZero) {
    options.rememberWindowPosition = false;
    // Moved away from the corner, so that zeros in the file cannot come from a window standing at
    // 0, 0.
    SetWindowPos(window, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    destroyWindow();
    const std::string bytes = readWholeFile(settingsFilePath());
    ASSERT_EQ(bytes.size(), 40u);
    // The two window coordinates, four bytes each.
    for (int i = 24; i < 32; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(uint8_t(bytes[32]), 0x09); // English: 0x409
    EXPECT_EQ(uint8_t(bytes[33]), 0x04);
    // With no folder there are the 4 bytes and a lone terminator, 6 in all. The length is passed
    // because the zeros in the literal would otherwise end the string early.
    EXPECT_EQ(readWholeFile(stringsFilePath()), std::string("\1\0\0\0\0\0", 6));
    EXPECT_FALSE(fileExists(settingsFilePath() + L".tmp"));
    EXPECT_FALSE(fileExists(stringsFilePath() + L".tmp"));
}

TEST_F(MainWindowTest, WindowPositionIsClampedToTheScreen) {
    SettingsRecord r;
    r.autoSort = true;
    r.clearListAfterJoin = true;
    r.rememberWindowPosition = true;
    r.useRecycleBin = true;
    r.windowLeft = GetSystemMetrics(SM_CXSCREEN) - 50;
    r.windowTop = GetSystemMetrics(SM_CYSCREEN) + 10;
    const auto bytes = encodeSettingsRecord(r);
    recreateWindow([&] { writeSettings({bytes.begin(), bytes.end()}); });
    // Pulled back by 700 and 450, and no further than the whole window needs to be seen.
    const RECT shown = windowRect();
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    MONITORINFO info{sizeof info};
    GetMonitorInfoW(MonitorFromRect(&shown, MONITOR_DEFAULTTONEAREST), &info);
    // On a screen 1920 wide the stored left is 1870 and the first limit 1920 - 700 = 1220. A
    // window 800 wide in a work area ending at 1920 may start no further right than 1120, so the
    // smaller value, 1120, is expected.
    EXPECT_EQ(shown.left, std::min<LONG>(GetSystemMetrics(SM_CXSCREEN) - 700,
                                         info.rcWork.right - (shown.right - shown.left)));
    EXPECT_EQ(shown.top, std::min<LONG>(GetSystemMetrics(SM_CYSCREEN) - 450,
                                        info.rcWork.bottom - (shown.bottom - shown.top)));
}

// A save that cannot be completed keeps the saved settings: here the temporary file a new
// version is written to cannot be made (a full disk is shown end to end).
TEST_F(MainWindowTest, AFailedSaveLeavesTheOldFiles) {
    const auto record = encodeSettingsRecord({});
    const std::string oldSettings(record.begin(), record.end());
    const std::string oldStrings("\1\0\3\0a\0b\0\0\0", 10);
    for (const std::wstring& blocked : {settingsFilePath(), stringsFilePath()}) {
        SCOPED_TRACE(blocked);
        writeWholeFile(settingsFilePath(), oldSettings.data(), oldSettings.size());
        writeWholeFile(stringsFilePath(), oldStrings.data(), oldStrings.size());
        const std::wstring temporary = blocked + L".tmp";
        // A directory under the temporary file's name makes creating that file fail. It is removed
        // after the save, so that it blocks neither the next round nor later saves.
        ASSERT_TRUE(CreateDirectoryW(temporary.c_str(), nullptr));
        command(IDM_TOPMOST);
        app.customOutputDir = u"E:\\somewhere else";
        app.customOutputDirLength = 17;
        recreateWindow();
        RemoveDirectoryW(temporary.c_str());
        // The settings are compared only when they are the blocked file, since in the other round
        // they may be saved before the strings fail. The strings must be old in both rounds: a
        // failed settings save also keeps the new folder from being written.
        if (blocked == settingsFilePath()) {
            EXPECT_EQ(readWholeFile(settingsFilePath()), oldSettings);
        }
        EXPECT_EQ(readWholeFile(stringsFilePath()), oldStrings);
    }
}

// A position no monitor shows (one since unplugged, or the extremes a damaged file holds), or
// one that leaves part of the window off its monitor (the title bar above the top edge out of
// reach), puts the whole window into the nearest monitor's work area.
TEST_F(MainWindowTest, WindowPositionOffEveryScreenIsBroughtBack) {
    for (const POINT stored : {POINT{INT32_MIN, INT32_MIN}, POINT{-5000, 300}, POINT{200, -3000},
                               POINT{100000, 100000}, POINT{600, -300}}) {
        SCOPED_TRACE(std::to_string(stored.x) + ", " + std::to_string(stored.y));
        SettingsRecord r;
        r.autoSort = true;
        r.clearListAfterJoin = true;
        r.useRecycleBin = true;
        r.rememberWindowPosition = true;
        r.windowLeft = stored.x;
        r.windowTop = stored.y;
        const auto bytes = encodeSettingsRecord(r);
        recreateWindow([&] { writeSettings({bytes.begin(), bytes.end()}); });
        const RECT shown = windowRect();
        // Gives null when no monitor shows any of the window, where MONITOR_DEFAULTTONEAREST would
        // name one regardless and hide the failure.
        HMONITOR monitor = MonitorFromRect(&shown, MONITOR_DEFAULTTONULL);
        ASSERT_NE(monitor, nullptr);
        MONITORINFO info{sizeof info};
        GetMonitorInfoW(monitor, &info);
        EXPECT_GE(shown.left, info.rcWork.left);
        EXPECT_GE(shown.top, info.rcWork.top);
        EXPECT_LE(shown.right, info.rcWork.right);
        EXPECT_LE(shown.bottom, info.rcWork.bottom);
    }
}

// A virus scanner or an indexer holding the settings file while it is saved: the save gives up
// after a while and the old file stays as it was, with no temporary file left beside it.
TEST_F(MainWindowTest, ASettingsFileHeldOpenKeepsItsOldContent) {
    const auto record = encodeSettingsRecord({});
    const std::string oldSettings(record.begin(), record.end());
    writeWholeFile(settingsFilePath(), oldSettings.data(), oldSettings.size());
    // Sharing only reading lets others read the file but not write, delete or replace it. The
    // handle must stay open across destroyWindow, which is when the save is tried.
    HANDLE held = CreateFileW(settingsFilePath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    command(IDM_TOPMOST);
    destroyWindow();
    CloseHandle(held);
    EXPECT_EQ(readWholeFile(settingsFilePath()), oldSettings);
    EXPECT_FALSE(fileExists(settingsFilePath() + L".tmp"));
}

TEST_F(MainWindowTest, SubVersionRules) {
    SettingsRecord r;
    r.autoSort = true;
    r.clearListAfterJoin = true;
    r.subVersion = 4;
    r.hashPanelShown = false; // means "hashing not disabled" in sub-version 4
    r.sortByWholePath = true;
    auto bytes = encodeSettingsRecord(r);
    recreateWindow([&] { writeSettings({bytes.begin(), bytes.end()}); });
    EXPECT_FALSE(menuChecked(IDM_DISABLE_HASH));
    EXPECT_TRUE(options.sortByLastNumber); // bytes 17 on ignored below sub-version 6

    // Only the sub-version differs from the record above, so the opposite results come from that
    // number alone: hashPanelShown being false now does disable hashing, and sortByWholePath,
    // ignored before, turns sortByLastNumber off.
    r.subVersion = 9;
    bytes = encodeSettingsRecord(r);
    recreateWindow([&] { writeSettings({bytes.begin(), bytes.end()}); });
    EXPECT_TRUE(menuChecked(IDM_DISABLE_HASH));
    EXPECT_FALSE(options.sortByLastNumber);
}

TEST_F(MainWindowTest, DamagedSettingsLeaveTheStartUpState) {
    // Files of 0, 5 and 10 bytes fall short of the 40 a save writes; the last has that length but
    // holds 0xFF throughout, so the right length alone must not get a file accepted.
    const std::vector<std::vector<uint8_t>> files = {
        {}, {1, 0, 9, 0, 0}, {2, 0, 9, 0, 0, 0, 0, 1, 1, 1}, std::vector<uint8_t>(40, 0xFF)};
    for (const auto& bytes : files) {
        SCOPED_TRACE(bytes.size());
        recreateWindow([&] {
            writeSettings(bytes);
            // A refused file sets no option, so values left from an earlier window would otherwise
            // show up in the checks.
            options = Options{};
        });
        EXPECT_TRUE(checked(IDC_AUTO_SORT));
        EXPECT_TRUE(menuChecked(IDM_DISABLE_HASH));
        EXPECT_TRUE(menuChecked(IDM_CLEAR_AFTER_JOIN));
        EXPECT_FALSE(menuChecked(IDM_TOPMOST));
        EXPECT_TRUE(options.sortByLastNumber);
    }
}

TEST_F(MainWindowTest, SettingsAppliedAgainLeaveTheWindowAsTheySay) {
    SettingsRecord r;
    r.autoSort = true;
    r.clearListAfterJoin = true;
    r.alwaysOnTop = true;
    r.hashPanelShown = true;
    const auto bytes = encodeSettingsRecord(r);
    recreateWindow([&] { writeSettings({bytes.begin(), bytes.end()}); });
    const RECT first = windowRect();
    // The second load meets a window already in the stored state. Flipping the menu items instead
    // of setting them would undo both, and making room for the hash panel again would change the
    // height compared below.
    loadSettings();
    EXPECT_TRUE(menuChecked(IDM_TOPMOST));
    EXPECT_FALSE(menuChecked(IDM_DISABLE_HASH));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_CRC_CHECK)));
    EXPECT_EQ(windowRect().bottom - windowRect().top, first.bottom - first.top);
}
