/*
 * Checks the main window as a whole: the controls and columns it is built with, its state without
 * saved settings, the arguments it takes from the command line, its tips, and how it answers
 * closing, keys and the taskbar's announcement. MainWindowTest supplies a fresh window, and
 * recreateWindow() replaces it where a test needs another command line. Some messages are sent
 * straight to a window, others go through the program's message loop; the choice matters, since
 * relaying to the tips and dialog key handling happen in the loop.
 */
#include "parts/win/list_view.h"
#include "win_test_support.h"

#include "app/win/main_window.h"
#include "i18n/catalogue.h"
#include "res/resource.h"
#include "ui/win/status_line.h"

#include <commctrl.h>

#include <algorithm>

TEST_F(MainWindowTest, BuiltFromItsTemplate) {
    for (int id : {IDC_LIST,       IDC_MOVE_UP,    IDC_MOVE_DOWN,  IDC_OUTPUT_PATH,  IDC_BROWSE,
                   IDC_ADD_FILES,  IDC_ADD_FOLDER, IDC_APPEND,     IDC_REMOVE,       IDC_REMOVE_ALL,
                   IDC_SORT,       IDC_AUTO_SORT,  IDC_PROGRESS,   IDC_HASH_GROUP,   IDC_CRC_CHECK,
                   IDC_CRC_RESULT, IDC_MD5_CHECK,  IDC_MD5_RESULT, IDC_CLEAR_HASH,   IDC_STATUS,
                   IDC_JOIN,       IDC_DONE_GROUP, IDC_DONE_LABEL, IDC_DELETE_PARTS, IDC_EXIT_DONE,
                   IDC_OPEN_FILE,  IDC_OPEN_FOLDER})
        EXPECT_NE(GetDlgItem(window, id), nullptr) << id;
    EXPECT_EQ(windowText(window), L"Kelvane");
    EXPECT_TRUE(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

    HWND header = reinterpret_cast<HWND>(SendMessageW(app.listView, LVM_GETHEADER, 0, 0));
    ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 3);
    const wchar_t* headings[] = {L"Path", L"Size", L"Status"};
    const int formats[] = {LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER};
    for (int c = 0; c < 3; ++c) {
        wchar_t text[32];
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = 32;
        SendMessageW(app.listView, LVM_GETCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
        EXPECT_STREQ(text, headings[c]);
        EXPECT_EQ(column.fmt & LVCFMT_JUSTIFYMASK, formats[c]);
        // Column 0 is left out because its width is not a fixed number; the other two are 80 and
        // 70.
        if (c > 0) {
            EXPECT_EQ(column.cx, c == 1 ? 80 : 70);
        }
    }
    // FALSE asks for the upper limit and TRUE for the lower one, so the bar runs from 0 to 1000.
    EXPECT_EQ(SendMessageW(app.progressBar, PBM_GETRANGE, FALSE, 0), 1000);
    EXPECT_EQ(SendMessageW(app.progressBar, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_FALSE(IsWindowVisible(app.progressBar));
    EXPECT_TRUE(checked(IDC_AUTO_SORT));
    const DWORD look = DWORD(SendMessageW(app.listView, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    // Masked, so that further styles on the list do not fail the test.
    EXPECT_EQ(look & (LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT),
              DWORD(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
    EXPECT_NE(app.tooltipWindow, nullptr);
    // Counts the registered tools, the list among them. A control that gains or loses its tip
    // changes this number.
    EXPECT_EQ(SendMessageW(app.tooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 23);
    // The whole tool record or the one without its last field (under Wine, whose common
    // controls 6 report version 5.81): 48 or 44 bytes in the 32-bit build.
    const UINT whole = sizeof(void*) == 4 ? 48 : 72, shorter = sizeof(void*) == 4 ? 44 : 64;
    EXPECT_TRUE(tooltipInfoSize == whole || tooltipInfoSize == shorter) << tooltipInfoSize;
}

// The controls' tips learn of the mouse from the program's message loop, which relays it.
TEST_F(MainWindowTest, AControlsTipShowsForTheMouseOverIt) {
    HWND join = GetDlgItem(window, IDC_JOIN);
    RECT r;
    GetWindowRect(join, &r);
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The real pointer has to be over the button as well, since the tooltip control compares its
    // position when the delay ends.
    SetCursorPos(at.x, at.y);
    ScreenToClient(join, &at);
    // Posted, not sent: a sent message would go straight to the button and pass by the loop that
    // relays it.
    PostMessageW(join, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    ASSERT_TRUE(pumpUntil([] { return IsWindowVisible(app.tooltipWindow) != FALSE; }));
    TOOLINFOW tool{};
    tool.cbSize = tooltipInfoSize;
    ASSERT_TRUE(
        SendMessageW(app.tooltipWindow, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
    // The tool is identified by the control's window handle, not by its dialog id.
    EXPECT_EQ(tool.uId, reinterpret_cast<UINT_PTR>(join));
    hideTooltips();
}

TEST_F(MainWindowTest, StartsInTheStateOfNoSettings) {
    EXPECT_TRUE(menuChecked(IDM_DISABLE_HASH));
    EXPECT_TRUE(menuChecked(IDM_CLEAR_AFTER_JOIN));
    EXPECT_TRUE(menuChecked(IDM_ENGLISH));
    EXPECT_FALSE(menuChecked(IDM_TOPMOST));
    // Relies on the resource ids from IDC_HASH_GROUP to IDC_CLEAR_HASH following one another
    // without foreign ids between them.
    for (int id = IDC_HASH_GROUP; id <= IDC_CLEAR_HASH; ++id)
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(window, id))) << id;
    for (int id : {IDC_CRC_CHECK, IDC_MD5_CHECK, IDC_APPEND, IDC_EXIT_DONE, IDC_OPEN_FILE,
                   IDC_OPEN_FOLDER, IDC_DELETE_PARTS})
        EXPECT_FALSE(checked(id)) << id;
    EXPECT_FALSE(IsWindowEnabled(app.crcEdit));
}

TEST_F(MainWindowTest, TakesInThePartsOfTheCommandLineItIsGiven) {
    TempDir dir;
    for (auto n : {L"c.001", L"c.002", L"c.003"})
        dir.write(n, 5);
    // Names c.001 alone; the other two are found as its series, which is why the status says "auto
    // loaded" and not "added".
    recreateWindow([] {}, std::wstring(plainCommandLine) + L" \"" + dir.file(L"c.001") + L"\"");
    EXPECT_EQ(listedParts.count, 3u);
    EXPECT_EQ(statusText(), L"Files auto loaded: 3");
}

// A folder given on the command line adds its files as a dropped one does; an empty argument
// adds nothing (not the current folder).
TEST_F(MainWindowTest, CommandLineFoldersAddTheirFilesAndEmptyArgumentsNothing) {
    TempDir dir;
    const std::wstring folder = dir.mkdir(L"in");
    for (auto n : {L"in\\f.001", L"in\\f.002"})
        dir.write(n, 5);
    const std::wstring other = dir.write(L"other.bin", 5);
    // Makes the bare "in" of the third case resolve to the test's folder. It also gives an empty
    // argument something to add, should it be taken for the current folder.
    const CurrentDirectory here(dir.path());
    for (const std::wstring& arguments :
         {std::wstring(L" \"\""), L" \"" + folder + L"\"", L" \"\" in \"" + other + L"\""}) {
        SCOPED_TRACE(arguments);
        recreateWindow([] {}, std::wstring(plainCommandLine) + arguments);
        std::vector<std::u16string> expected;
        // Both cases with arguments that are not empty name the folder, so its two files are
        // expected; the third adds other.bin, which makes three.
        if (arguments != L" \"\"")
            expected = {u16(dir.file(L"in\\f.001")), u16(dir.file(L"in\\f.002"))};
        if (arguments.find(other) != std::wstring::npos)
            expected.push_back(u16(other));
        std::vector<std::u16string> listed = listedPaths(); // in the order Auto sorts them
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(statusText(), expected.empty()
                                    ? L"Ready"
                                    : L"Files added: " + std::to_wstring(expected.size()));
    }
}

TEST_F(MainWindowTest, CloseWithoutAJoinAsksNothing) {
    // Holds no answers: a question would be recorded in seen(), which must stay empty.
    DialogAnswerer answerer({});
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    // The window is already destroyed; clearing the handle keeps the fixture from using it again.
    window = nullptr;
    EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(MainWindowTest, EscapeAndEnterDoNotClose) {
    // Dialog key handling turns Escape into IDCANCEL and Enter into IDOK, so the keys go through
    // the loop first and the two commands are then sent directly.
    for (WPARAM key : {WPARAM(VK_ESCAPE), WPARAM(VK_RETURN)}) {
        MSG msg{app.listView, WM_KEYDOWN, key, 0};
        dispatchLoopMessage(msg);
        pumpPending();
        EXPECT_TRUE(IsWindow(window));
    }
    command(IDOK);
    command(IDCANCEL);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(MainWindowTest, TaskbarAnnouncementCreatesTheInterfaceOnce) {
    // Windows 7 and later (as Wine reports itself) register the message and have the interface.
    ASSERT_NE(taskbarButtonCreatedMessage, 0u);
    // Without this, an interface left from before would pass the first check without being created
    // here.
    app.taskbarList.reset(); // from an earlier test's announcement
    SendMessageW(window, taskbarButtonCreatedMessage, 0, 0);
    ITaskbarList3* first = app.taskbarList.get();
    ASSERT_NE(first, nullptr);
    // Windows announces the button again when the taskbar is rebuilt, so the message can come more
    // than once in a window's life.
    SendMessageW(window, taskbarButtonCreatedMessage, 0, 0);
    EXPECT_EQ(app.taskbarList.get(), first);
}
