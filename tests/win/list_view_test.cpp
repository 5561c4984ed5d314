#include "win_test_support.h"

#include "app/win/main_window.h"
#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "join/win/output_path_edit.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "ui/win/status_line.h"

#include <commctrl.h>

namespace {

class ListTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        setChecked(IDC_AUTO_SORT, false);
        files = {dir.write(L"a.001", 100), dir.write(L"b.002", 100), dir.write(L"c.003", 100),
                 dir.write(L"d.004", 50)};
        addFiles(files);
    }
    TempDir dir;
    std::vector<std::wstring> files;
};

std::wstring cell(int item, int column) {
    wchar_t text[512] = {};
    LVITEMW lv{};
    lv.iSubItem = column;
    lv.pszText = text;
    lv.cchTextMax = 512;
    SendMessageW(app.listView, LVM_GETITEMTEXTW, item, reinterpret_cast<LPARAM>(&lv));
    return text;
}

// The text the tooltip control holds for the list's tool.
std::wstring listToolText() {
    wchar_t text[1024] = {};
    TOOLINFOW tool{};
    tool.cbSize = tooltipInfoSize;
    tool.hwnd = mainWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(app.listView);
    tool.lpszText = text;
    SendMessageW(app.tooltipWindow, TTM_GETTEXTW, ARRAYSIZE(text), reinterpret_cast<LPARAM>(&tool));
    return text;
}

} // namespace

TEST_F(ListTest, CellsShowPathSizeAndStatusCategory) {
    ASSERT_EQ(itemCount(), 4);
    EXPECT_EQ(cell(0, 0), files[0]);
    EXPECT_EQ(cell(0, 1), L"100B");
    EXPECT_EQ(cell(0, 2), L"ok");
    std::swap(listedParts.first->next->item.size, listedParts.last->item.size); // 50 in the middle
    validateParts();
    EXPECT_EQ(cell(1, 2), L"warning");
    EXPECT_NE(
        w(partTooltipText(listedParts, 1)).find(L"warning: file size mismatch with first file"),
        std::wstring::npos);
    EXPECT_EQ(outputPath(), dir.file(L"a"));
}

TEST_F(ListTest, MovingTheFirstPartRecomputesTheOutputPath) {
    typeOutputPath(L"typed");
    select({2});
    command(IDC_MOVE_UP); // position 2 to 1: the first part stays
    EXPECT_EQ(outputPath(), L"typed");
    select({1});
    command(IDC_MOVE_UP); // into position 0
    EXPECT_EQ(listedPaths()[0], u16(files[2]));
    EXPECT_EQ(outputPath(), dir.file(L"c"));
    typeOutputPath(L"typed");
    select({0});
    command(IDC_MOVE_DOWN);
    EXPECT_EQ(outputPath(), dir.file(L"a"));
}

TEST_F(ListTest, SelectedBlockMovesWithItsSelectionAndFocus) {
    select({1, 2});
    LVITEMW focus{};
    focus.state = focus.stateMask = LVIS_FOCUSED;
    SendMessageW(app.listView, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&focus));
    command(IDC_MOVE_UP);
    EXPECT_EQ(selectedItems(), (std::vector<int>{0, 1}));
    EXPECT_EQ(SendMessageW(app.listView, LVM_GETNEXTITEM, -1, LVNI_FOCUSED), 1);
    EXPECT_EQ(listedPaths(), (std::vector<std::u16string>{u16(files[1]), u16(files[2]),
                                                          u16(files[0]), u16(files[3])}));
    command(IDC_MOVE_UP); // the part at the top stays; the selected one below it exchanges with it
    EXPECT_EQ(selectedItems(), (std::vector<int>{0, 1}));
    EXPECT_EQ(listedPaths()[0], u16(files[2]));
    EXPECT_EQ(listedPaths()[1], u16(files[1]));
    EXPECT_EQ(listedStatuses()[3], StatusOk); // revalidated: c.003 first is no series start
    command(IDC_MOVE_DOWN);
    command(IDC_MOVE_DOWN);
    command(IDC_MOVE_DOWN);
    EXPECT_EQ(selectedItems(), (std::vector<int>{2, 3}));
}

TEST_F(ListTest, FirstTwoSelectedMovingUpExchangeThem) {
    select({0, 1});
    command(IDC_MOVE_UP);
    EXPECT_EQ(listedPaths()[0], u16(files[1]));
    EXPECT_EQ(listedPaths()[1], u16(files[0]));
}

TEST_F(ListTest, MoveWithoutSelectionSaysSo) {
    select({});
    command(IDC_MOVE_DOWN);
    EXPECT_EQ(statusText(), L"You did not select any files to move!");
    EXPECT_EQ(app.statusColour, colourRed);
}

TEST_F(ListTest, RemovingParts) {
    typeOutputPath(L"typed");
    select({1, 3});
    command(IDC_REMOVE);
    EXPECT_EQ(listedPaths(), (std::vector<std::u16string>{u16(files[0]), u16(files[2])}));
    EXPECT_EQ(itemCount(), 2);
    EXPECT_EQ(outputPath(), L"typed");
    EXPECT_EQ(listedStatuses()[1], StatusUnexpectedOrdinal); // 1, 3
    select({0});
    command(IDC_REMOVE);
    EXPECT_EQ(outputPath(), dir.file(L"c"));
    typeOutputPath(L"typed");
    command(IDC_REMOVE_ALL);
    EXPECT_EQ(itemCount(), 0);
    EXPECT_EQ(listedParts.count, 0u);
    EXPECT_EQ(outputPath(), L"");
}

TEST_F(ListTest, SelectAllAndStickyMessagesEndedByEdits) {
    selectAllParts();
    EXPECT_EQ(selectedItems(), (std::vector<int>{0, 1, 2, 3}));
    showStatus(u"Files joined successfully!", colourBlue, false);
    command(IDC_MOVE_DOWN);
    EXPECT_EQ(statusText(), L"Ready");
    showStatus(u"Files joined successfully!", colourBlue, false);
    select({});
    command(IDC_REMOVE);
    EXPECT_EQ(statusText(), L"Ready");
}

TEST_F(ListTest, EditsRefuseDuringAJoin) {
    app.joinBusy = true;
    select({1});
    for (int id : {IDC_MOVE_UP, IDC_MOVE_DOWN, IDC_REMOVE, IDC_REMOVE_ALL}) {
        SCOPED_TRACE(id);
        showStatus(u"", colourIdleText, true);
        command(id);
        EXPECT_EQ(statusText(), L"Join operation is in progress!");
    }
    app.joinBusy = false;
    EXPECT_EQ(listedParts.count, 4u);
}

// The mouse comes to rest on a part: the tip shows that part at once, in the interface's
// language, and goes when a dialog opens over the window.
TEST_F(ListTest, TheTipAtRestShowsThePartInTheLanguageAndGoesForADialog) {
    setCatalogueText(Section::ListTooltip, 1,
                     u"Pfad:\t %s\r\nGröße:\t %s\r\nNummer:\t %d\r\nZustand:\t %s");
    setCatalogueText(Section::ListTooltip, 0, u"Liste der Eingabedateien");
    RECT r{LVIR_BOUNDS};
    SendMessageW(app.listView, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM(r.left + 5, (r.top + r.bottom) / 2);
    SendMessageW(app.listView, WM_MOUSEMOVE, 0, at);  // starts tracking
    SendMessageW(app.listView, WM_MOUSEHOVER, 0, at); // and rests: no move after it
    const std::wstring shown = listToolText();
    EXPECT_EQ(shown.find(L"Pfad:\t " + files[1]), 0u) << shown;
    EXPECT_TRUE(IsWindowVisible(app.tooltipWindow));

    // Below the items, the list's own text, also in the language.
    RECT client;
    GetClientRect(app.listView, &client);
    const LPARAM below = MAKELPARAM(5, client.bottom - 5);
    SendMessageW(app.listView, WM_MOUSEMOVE, 0, below);
    EXPECT_EQ(listToolText(), L"Liste der Eingabedateien");

    EnableWindow(window, FALSE); // as a dialog or a message box does to its owner
    EXPECT_FALSE(IsWindowVisible(app.tooltipWindow));
    EnableWindow(window, TRUE);
    resetCatalogue();
}

TEST_F(ListTest, HoverTipNeverShowsAPartThatMovedOrWent) {
    // The mouse rests on item 0 and the tip shows it; then the list changes under it.
    RECT r{LVIR_BOUNDS};
    SendMessageW(app.listView, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    const LPARAM at = MAKELPARAM(r.left + 5, (r.top + r.bottom) / 2);
    SendMessageW(app.listView, WM_MOUSEMOVE, 0, at); // starts tracking
    SendMessageW(app.listView, WM_MOUSEHOVER, 0, at);
    SendMessageW(app.listView, WM_MOUSEMOVE, 0, at);
    EXPECT_NE(w(app.listTooltipText).find(files[0]), std::wstring::npos);
    EXPECT_NE(w(app.listTooltipText).find(L"Ordinal:\t 1"), std::wstring::npos);
    EXPECT_EQ(listToolText(), w(app.listTooltipText));
    select({0});
    command(IDC_REMOVE);
    EXPECT_NE(w(app.listTooltipText).find(files[1]), std::wstring::npos);
    // A dialog takes the tip away, the list changes meanwhile, and the mouse rests on the same
    // row again: the tip shows the part now there.
    hideTooltips();
    select({0});
    command(IDC_REMOVE);
    SendMessageW(app.listView, WM_MOUSEMOVE, 0, at);
    SendMessageW(app.listView, WM_MOUSEHOVER, 0, at);
    EXPECT_NE(w(app.listTooltipText).find(files[2]), std::wstring::npos);
    EXPECT_EQ(listToolText(), w(app.listTooltipText));
    command(IDC_REMOVE_ALL);
    EXPECT_TRUE(app.listTooltipText.empty());
}

// Typing in the list goes to the part whose path begins with what was typed, and keeps the
// selection where no part does: the selection is what Delete removes.
TEST_F(ListTest, TypingInTheListFindsByPathOrKeepsTheSelection) {
    select({2, 3});
    const auto type = [](wchar_t c) {
        MSG msg{app.listView, WM_CHAR, WPARAM(c), 1};
        dispatchLoopMessage(msg);
    };
    type(L'x');
    EXPECT_EQ(selectedItems(), (std::vector<int>{2, 3}));
    // The same search, asked of the list: the start of a path, and a whole path (which wrapping
    // alone asks for).
    const auto find = [](UINT flags, const std::wstring& text) {
        LVFINDINFOW find{};
        find.flags = flags;
        find.psz = text.c_str();
        return SendMessageW(app.listView, LVM_FINDITEMW, WPARAM(-1), LPARAM(&find));
    };
    EXPECT_EQ(find(LVFI_PARTIAL | LVFI_WRAP, dir.path().substr(0, 2)), 0);
    EXPECT_EQ(find(LVFI_STRING, files[2]), 2);
    EXPECT_EQ(find(LVFI_STRING, dir.path()), -1);
    EXPECT_EQ(find(LVFI_WRAP, files[2]), 2);
}
