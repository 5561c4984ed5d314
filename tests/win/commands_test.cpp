#include "win_test_support.h"

#include "app/win/commands.h"
#include "app/win/main_window.h"
#include "i18n/catalogue.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "shell_recorder.h"
#include "ui/win/status_line.h"

#include <commctrl.h>

namespace {

class CommandTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        clearShellCalls();
        setChecked(IDC_AUTO_SORT, false);
        addFiles({dir.write(L"c.003", 10), dir.write(L"a.001", 10), dir.write(L"b.002", 10)});
    }
    // A key press as the message loop receives it in the list view.
    void press(WPARAM key) {
        MSG msg{app.listView, WM_KEYDOWN, key, 0};
        dispatchLoopMessage(msg);
        pumpPending();
    }
    TempDir dir;
};

} // namespace

TEST_F(CommandTest, EveryRefusingCommandRefusesDuringAJoin) {
    const int refusing[] = {IDC_MOVE_UP,    IDC_MOVE_DOWN, IDC_BROWSE,    IDC_ADD_FILES,
                            IDC_ADD_FOLDER, IDC_APPEND,    IDC_REMOVE,    IDC_REMOVE_ALL,
                            IDC_SORT,       IDC_CRC_CHECK, IDC_MD5_CHECK, IDM_SETTINGS};
    select({1});
    for (int id : refusing) {
        SCOPED_TRACE(id);
        showStatus(u"", colourIdleText, true);
        app.joinBusy = true;
        command(id);
        app.joinBusy = false;
        EXPECT_EQ(statusText(), L"Join operation is in progress!");
        EXPECT_EQ(app.statusColour, colourRed);
    }
    EXPECT_EQ(listedParts.count, 3u);
    setChecked(IDC_AUTO_SORT, true); // turned on during a join: refused by the sort
    app.joinBusy = true;
    showStatus(u"", colourIdleText, true);
    command(IDC_AUTO_SORT);
    app.joinBusy = false;
    EXPECT_EQ(statusText(), L"Join operation is in progress!");
    EXPECT_TRUE(checked(IDC_AUTO_SORT));
}

TEST_F(CommandTest, AllowedCommandsActDuringAJoin) {
    app.joinBusy = true;
    SetWindowTextW(app.crcEdit, L"x");
    command(IDC_CLEAR_HASH);
    EXPECT_EQ(windowText(app.crcEdit), L"");
    command(IDM_TOPMOST);
    EXPECT_TRUE(menuChecked(IDM_TOPMOST));
    command(IDM_DISABLE_HASH);
    EXPECT_FALSE(menuChecked(IDM_DISABLE_HASH));
    command(IDM_CLEAR_AFTER_JOIN);
    EXPECT_FALSE(options.clearListAfterJoin);
    EXPECT_FALSE(menuChecked(IDM_CLEAR_AFTER_JOIN));
    command(IDM_HELP);
    command(IDM_WEBPAGE);
    command(IDM_ENGLISH);
    app.joinBusy = false;
    const auto calls = shellCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].file, L"https://kelvane.example.org/help");
    EXPECT_EQ(calls[1].file, L"https://kelvane.example.org/");
    EXPECT_EQ(statusText(), L"Joining..."); // the language applied, with the idle text of a join
    command(IDM_TOPMOST);
    EXPECT_FALSE(menuChecked(IDM_TOPMOST));
}

TEST_F(CommandTest, UnknownIdsAreNotHandled) {
    // 1025: no control has it.
    for (int id : {IDOK, IDCANCEL, IDC_OUTPUT_PATH, IDM_LANGUAGE_LAST - 1, IDM_ENGLISH + 1, 1025})
        EXPECT_EQ(mainWindowProc(window, WM_COMMAND, id, 0), FALSE) << id;
    for (int id : {IDM_LANGUAGE_LAST, IDM_ENGLISH, IDC_JOIN + 0x10000 * BN_DOUBLECLICKED})
        EXPECT_EQ(mainWindowProc(window, WM_COMMAND, id, 0), TRUE) << id;
    pumpUntil([] {
        return !app.workerThread || WaitForSingleObject(app.workerThread.get(), 0) == WAIT_OBJECT_0;
    });
    DeleteFileW(dir.file(L"c").c_str());
}

TEST_F(CommandTest, AutoCheckboxSortsWhenTurnedOn) {
    setChecked(IDC_AUTO_SORT, true);
    command(IDC_AUTO_SORT);
    EXPECT_EQ(listedPaths()[0], u16(dir.file(L"a.001")));
    EXPECT_EQ(outputPath(), dir.file(L"a"));
}

TEST_F(CommandTest, HashCheckboxesEnableTheirFields) {
    setChecked(IDC_CRC_CHECK, true);
    command(IDC_CRC_CHECK);
    EXPECT_TRUE(IsWindowEnabled(app.crcEdit));
    setChecked(IDC_MD5_CHECK, true);
    command(IDC_MD5_CHECK);
    EXPECT_TRUE(IsWindowEnabled(app.md5Edit));
    setChecked(IDC_CRC_CHECK, false);
    command(IDC_CRC_CHECK);
    EXPECT_FALSE(IsWindowEnabled(app.crcEdit));
    SetWindowTextW(app.crcEdit, L"x");
    command(IDC_CLEAR_HASH); // also while the field is disabled
    EXPECT_EQ(windowText(app.crcEdit), L"");
}

TEST_F(CommandTest, HashPanelReturnsEverythingToTheSamePlace) {
    auto rectOf = [](HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        return r;
    };
    auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    const RECT hiddenWindow = rectOf(window);
    std::vector<RECT> hidden;
    for (int id = IDC_STATUS; id <= IDC_OPEN_FOLDER; ++id)
        if (HWND c = GetDlgItem(window, id))
            hidden.push_back(rectOf(c));
    for (int round = 0; round < 3; ++round) {
        command(IDM_DISABLE_HASH);
        const int shift = rectOf(app.statusLabel).top - hidden[0].top;
        EXPECT_GT(shift, 0);
        EXPECT_EQ(rectOf(window).bottom - rectOf(window).top,
                  hiddenWindow.bottom - hiddenWindow.top + shift);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, IDC_CRC_CHECK)));
        command(IDM_DISABLE_HASH);
        EXPECT_TRUE(same(rectOf(window), hiddenWindow));
        size_t k = 0;
        for (int id = IDC_STATUS; id <= IDC_OPEN_FOLDER; ++id) {
            if (HWND c = GetDlgItem(window, id)) {
                EXPECT_TRUE(same(rectOf(c), hidden[k++])) << id;
            }
        }
    }
}

// A start whose settings show the hash panel never hides it first, and lays the window out as
// showing the panel by its command does.
TEST_F(CommandTest, HashPanelShownBySettingsAtStartIsLaidOutAsByItsCommand) {
    auto layout = [this] {
        std::vector<LONG> out;
        RECT r;
        GetWindowRect(window, &r);
        out.insert(out.end(), {r.right - r.left, r.bottom - r.top});
        for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            GetWindowRect(c, &r);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
            out.insert(out.end(), {r.left, r.top, r.right, r.bottom, IsWindowVisible(c)});
        }
        return out;
    };
    command(IDM_DISABLE_HASH);
    const std::vector<LONG> shown = layout();
    recreateWindow();
    EXPECT_FALSE(menuChecked(IDM_DISABLE_HASH));
    EXPECT_EQ(layout(), shown);
}

TEST_F(CommandTest, Shortcuts) {
    select({0});
    press(VK_ADD); // already at the top
    press(VK_SUBTRACT);
    EXPECT_EQ(listedPaths()[1], u16(dir.file(L"c.003")));
    press('S');
    EXPECT_EQ(listedPaths()[0], u16(dir.file(L"a.001")));
    press('A'); // without Ctrl: swallowed
    EXPECT_TRUE(selectedItems().empty());
    press('T');
    EXPECT_FALSE(menuChecked(IDM_TOPMOST));
    press('X');
    select({2});
    press(VK_DELETE);
    EXPECT_EQ(listedParts.count, 2u);
    press('J'); // auto-repeat would repeat it; one press joins
    pumpUntil([] {
        return !app.workerThread || WaitForSingleObject(app.workerThread.get(), 0) == WAIT_OBJECT_0;
    });
    DeleteFileW(dir.file(L"a").c_str());
}

// In append mode the Browse button is disabled, and its key does what the button does.
TEST_F(CommandTest, BrowseKeyOpensNoDialogInAppendMode) {
    setChecked(IDC_APPEND, true);
    command(IDC_APPEND);
    const std::wstring shown = outputPath();
    DialogAnswerer answerer({IDCANCEL});
    press('B');
    EXPECT_TRUE(answerer.seen().empty());
    EXPECT_EQ(outputPath(), shown);
    setChecked(IDC_APPEND, false);
    command(IDC_APPEND);
    press('B');
    EXPECT_EQ(answerer.seen().size(), 1u);
}

TEST_F(CommandTest, AutoRepeatedKeysRepeatTheCommand) {
    select({0});
    for (int i = 0; i < 2; ++i) {
        MSG msg{app.listView, WM_KEYDOWN, VK_SUBTRACT,
                i ? LPARAM(0x40000001) : 1}; // bit 30: repeat
        dispatchLoopMessage(msg);
        pumpPending();
    }
    EXPECT_EQ(listedPaths()[2], u16(dir.file(L"c.003")));
    EXPECT_EQ(selectedItems(), (std::vector<int>{2}));
}

// The keys go through the display, which reports them when it gets to them: each press and
// release is waited for, so that none is read before it arrives or leaks into the next test.
TEST_F(CommandTest, ControlAndShiftModifiers) {
    const auto key = [](WORD vk, bool down) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &input, sizeof(INPUT));
        const auto arrived = [=] { return ((GetAsyncKeyState(vk) & 0x8000) != 0) == down; };
        // A display that reports no synthesized key state never shows a key down; one that does
        // shows it long before this guard.
        return pumpUntil(arrived, down ? 20000 : 120000);
    };
    if (!key(VK_CONTROL, true)) {
        key(VK_CONTROL, false);
        GTEST_SKIP() << "this display does not report synthesized key state";
    }
    press('A');
    EXPECT_EQ(selectedItems(), (std::vector<int>{0, 1, 2}));
    press('T');
    EXPECT_TRUE(menuChecked(IDM_TOPMOST));
    ASSERT_TRUE(key(VK_CONTROL, false));
    ASSERT_TRUE(key(VK_SHIFT, true));
    press(VK_DELETE);
    EXPECT_EQ(listedParts.count, 0u);
    ASSERT_TRUE(key(VK_SHIFT, false));
}

TEST_F(CommandTest, LettersAreTypedInTheOutputPathEdit) {
    typeOutputPath(L"");
    SetFocus(app.outputPathEdit);
    for (WPARAM key : {WPARAM('B'), WPARAM('J'), WPARAM('S')}) {
        MSG down{app.outputPathEdit, WM_KEYDOWN, key, 0};
        dispatchLoopMessage(down); // translated into the typed character
        pumpPending();
    }
    EXPECT_EQ(outputPath(), L"bjs");
    EXPECT_FALSE(app.workerThread);                       // J did not join
    EXPECT_EQ(listedPaths()[0], u16(dir.file(L"c.003"))); // S did not sort
}

TEST_F(CommandTest, KeysPressedInTheChecksumFieldsReachThem) {
    if (menuChecked(IDM_DISABLE_HASH))
        command(IDM_DISABLE_HASH);
    select({0, 1, 2});
    for (HWND field : {app.crcEdit, app.md5Edit}) {
        EnableWindow(field, TRUE);
        SetWindowTextW(field, L"1234ABCD");
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        for (WPARAM key : {WPARAM(VK_DELETE), WPARAM('S'), WPARAM('J'), WPARAM(VK_SUBTRACT)}) {
            MSG down{field, WM_KEYDOWN, key, 0};
            dispatchLoopMessage(down);
            pumpPending();
        }
        EXPECT_EQ(windowText(field), L"1234ABCD"); // read-only: selected, not changed
        DWORD start = 0, end = 0;
        SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(end - start, 8u); // the selection a copy takes is still whole
    }
    EXPECT_EQ(listedParts.count, 3u); // Delete removed no part
    EXPECT_EQ(selectedItems(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(listedPaths()[0], u16(dir.file(L"c.003"))); // S did not sort
    EXPECT_FALSE(app.workerThread);                       // J did not join
}

namespace {
// What the screen shows of the main window's client area from `top` down, as it stands: no
// redraw is asked for first.
std::vector<uint32_t> pixelsBelow(HWND window, int top) {
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, top};
    ClientToScreen(window, &origin);
    const int width = client.right, height = client.bottom - top;
    BITMAPINFOHEADER info{sizeof info, width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    std::vector<uint32_t> out(static_cast<uint32_t*>(bits),
                              static_cast<uint32_t*>(bits) + size_t(width) * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return out;
}

RECT clientRectOf(HWND window, int id) {
    RECT r;
    GetWindowRect(GetDlgItem(window, id), &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    return r;
}
} // namespace

// Shown and hidden again, the panel leaves the status line, the Join button and the when-done
// group drawn as they were, not overdrawn by what stood there while the panel was shown.
TEST_F(CommandTest, TheWindowIsDrawnAgainAfterThePanelIsShownOrHidden) {
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpPending();
    const int top = clientRectOf(window, IDC_APPEND).bottom;
    const std::vector<uint32_t> before = pixelsBelow(window, top);
    command(IDM_DISABLE_HASH);
    pumpPending();
    command(IDM_DISABLE_HASH);
    pumpPending();
    EXPECT_TRUE(pixelsBelow(window, top) == before);
}

// The panel's height follows the dialog's own units: hidden, it leaves the status line as far
// below the append checkbox as it stands below the hash group when shown, whatever the font.
TEST_F(CommandTest, TheHiddenPanelLeavesNeitherGapNorOverlap) {
    command(IDM_DISABLE_HASH); // shown
    const int shownGap =
        clientRectOf(window, IDC_STATUS).top - clientRectOf(window, IDC_HASH_GROUP).bottom;
    command(IDM_DISABLE_HASH); // hidden
    const int hiddenGap =
        clientRectOf(window, IDC_STATUS).top - clientRectOf(window, IDC_APPEND).bottom;
    EXPECT_NEAR(hiddenGap, shownGap, 1); // each edge rounded to a pixel on its own
}
