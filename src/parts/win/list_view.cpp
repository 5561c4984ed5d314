#include "parts/win/list_view.h"

#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "parts/part_search.h"
#include "parts/validation.h"
#include "res/resource.h"
#include "ui/win/app_state.h"
#include "ui/win/dpi.h"
#include "ui/win/status_line.h"

#include <commctrl.h>

#include <algorithm>

PartList listedParts;
void (*firstPartChanged)() = nullptr;

namespace {

struct ListTipState {
    bool tracking = false;
    bool hovering = false;
    int16_t lastX = 0;
    int16_t lastY = 0;
    int32_t cachedIndex = -2; // the item its text is of; -1 below the items, -2 none
    std::u16string toolText;  // what the list's tool was last given
} tip;

// The tip stands a little right of and above the mouse, and wholly on the mouse's monitor: the
// tool is placed where it is told (absolute), as the control's own choice of place for a
// tracking tip is far from the mouse.
void placeTip(HWND list, int16_t x, int16_t y) {
    POINT screen{x, y};
    ClientToScreen(list, &screen);
    const POINT wanted{screen.x + scaled(10, app.dpi), screen.y - scaled(20, app.dpi)};
    SendMessageW(app.tooltipWindow, TTM_TRACKPOSITION, 0, MAKELPARAM(wanted.x, wanted.y));
    RECT tipRect;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetWindowRect(app.tooltipWindow, &tipRect) ||
        !GetMonitorInfoW(MonitorFromPoint(screen, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    const LONG width = tipRect.right - tipRect.left, height = tipRect.bottom - tipRect.top;
    const LONG left = std::max(work.left, std::min<LONG>(wanted.x, work.right - width));
    const LONG top = std::max(work.top, std::min<LONG>(wanted.y, work.bottom - height));
    if (left != wanted.x || top != wanted.y)
        SendMessageW(app.tooltipWindow, TTM_TRACKPOSITION, 0, MAKELPARAM(left, top));
}

// The list's tool: the tip follows the mouse and stands where it is placed. TTM_SETTOOLINFOW
// takes the flags too, so every use gives them.
constexpr UINT listToolFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;

TOOLINFOW listTool(const char16_t* text = nullptr) {
    TOOLINFOW tool{};
    tool.cbSize = tooltipInfoSize;
    tool.uFlags = listToolFlags;
    tool.hwnd = mainWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(app.listView);
    tool.lpszText = const_cast<wchar_t*>(wide(text));
    return tool;
}

// Builds the hover text for the item at the last mouse position when that item changed, or
// always when `rebuild` is set (the list was edited under the tip).
void updateListTip(bool rebuild) {
    LVHITTESTINFO hit{};
    hit.pt = {tip.lastX, tip.lastY};
    const int32_t index = static_cast<int32_t>(
        SendMessageW(app.listView, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (rebuild || index != tip.cachedIndex) {
        app.listTooltipText = partTooltipText(listedParts, index);
        tip.cachedIndex = index;
    }
    const char16_t* text = app.listTooltipText.empty() ? catalogueText(Section::ListTooltip, 0)
                                                       : app.listTooltipText.c_str();
    // A tip that shows this text already is neither laid out nor painted again.
    if (tip.toolText == text)
        return;
    tip.toolText = text;
    TOOLINFOW tool = listTool(text);
    SendMessageW(app.tooltipWindow, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CALLBACK listViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
    case WM_MOUSEMOVE: {
        if (!tip.tracking) {
            tip.tracking = true;
            TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, window,
                                  static_cast<DWORD>(SendMessageW(
                                      app.tooltipWindow, TTM_GETDELAYTIME, TTDT_INITIAL, 0))};
            TrackMouseEvent(&track);
            return 0;
        }
        const int16_t x = static_cast<int16_t>(LOWORD(lParam)),
                      y = static_cast<int16_t>(HIWORD(lParam));
        if (tip.hovering && (x != tip.lastX || y != tip.lastY)) {
            tip.lastX = x;
            tip.lastY = y;
            updateListTip(false);
            placeTip(window, x, y);
        }
        return 0;
    }
    case WM_MOUSEHOVER: {
        // The part the mouse rests on, in the language now in force, placed where the mouse
        // rests, so the tip never shows a stale text or spot first.
        const int16_t x = static_cast<int16_t>(LOWORD(lParam)),
                      y = static_cast<int16_t>(HIWORD(lParam));
        tip.lastX = x;
        tip.lastY = y;
        updateListTip(false);
        placeTip(window, x, y);
        TOOLINFOW tool = listTool();
        SendMessageW(app.tooltipWindow, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
        placeTip(window, x, y); // now that it has the size of its text
        tip.hovering = true;
        return 0;
    }
    case WM_MOUSELEAVE: {
        TOOLINFOW tool = listTool();
        SendMessageW(app.tooltipWindow, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        tip.tracking = false;
        return 0;
    }
    }
    return CallWindowProcW(app.listViewPrevProc, window, message, wParam, lParam);
}

void addTool(HWND control, UINT flags, const wchar_t* text) {
    TOOLINFOW tool{};
    tool.cbSize = tooltipInfoSize;
    tool.uFlags = flags;
    tool.hwnd = mainWindow;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.hinst = app.instance;
    tool.lpszText = const_cast<wchar_t*>(text);
    SendMessageW(app.tooltipWindow, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

bool onListDispInfo(NMLVDISPINFOW* info) {
    LVITEMW& item = info->item;
    if ((item.mask & LVIF_TEXT) && item.iSubItem >= 0 && item.iSubItem <= 2)
        if (const char16_t* text = partText(listedParts, item.iItem, item.iSubItem))
            item.pszText = const_cast<wchar_t*>(wide(text));
    return true;
}

// The list view asks the program for the item to go to as the user types while it has the
// focus; unanswered, the answer would read as item 0, and any key that is no shortcut would
// select the first part in place of the user's selection.
bool onListFindItem(NMLVFINDITEMW* info) {
    const LVFINDINFOW& find = info->lvfi;
    const UINT partial = LVFI_PARTIAL | 0x0004; // and LVFI_SUBSTRING, which MinGW's headers lack
    // LVFI_WRAP alone asks for a search by the whole text.
    const bool byText = (find.flags & (LVFI_STRING | partial)) || find.flags == LVFI_WRAP;
    int32_t found = -1;
    if (byText && find.psz)
        found = findPartByPath(listedParts, info->iStart, utf16(find.psz),
                               (find.flags & partial) != 0, (find.flags & LVFI_WRAP) != 0);
    SetWindowLongPtrW(mainWindow, DWLP_MSGRESULT, found);
    return true;
}

bool onTooltipDispInfo(NMTTDISPINFOW* info) {
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(info->hdr.idFrom));
    if (id == IDC_STATUS)
        if (const char16_t* whole = statusTooltipText()) {
            info->lpszText = const_cast<wchar_t*>(wide(whole));
            return true;
        }
    for (int k = 0; k < tooltipTargetCount; ++k) {
        if (tooltipTargets[k] == id) {
            info->lpszText = const_cast<wchar_t*>(wide(catalogueText(Section::Tooltips, k)));
            return true;
        }
    }
    return false;
}

} // namespace

void setupTooltips() {
    tip = ListTipState{}; // a new window's list has no tip yet
    SendMessageW(app.tooltipWindow, TTM_SETMAXTIPWIDTH, 0, scaled(tooltipMaxWidth, app.dpi));
    tip.toolText = catalogueText(Section::ListTooltip, 0);
    addTool(app.listView, listToolFlags, wide(tip.toolText.c_str()));
    app.listViewPrevProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(app.listView, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listViewProc)));
    // Not subclassed by the tooltip (TTF_SUBCLASS), which would look its data up in every
    // message the controls get: the message loop relays their mouse messages instead.
    for (int id : tooltipTargets)
        addTool(GetDlgItem(mainWindow, id), TTF_IDISHWND, LPSTR_TEXTCALLBACKW);
}

bool onNotify(NMHDR* header) {
    if (header->code == TTN_GETDISPINFOW)
        return onTooltipDispInfo(reinterpret_cast<NMTTDISPINFOW*>(header));
    if (header->code == LVN_GETDISPINFOW && header->idFrom == IDC_LIST)
        return onListDispInfo(reinterpret_cast<NMLVDISPINFOW*>(header));
    if (header->code == LVN_ODFINDITEMW && header->idFrom == IDC_LIST)
        return onListFindItem(reinterpret_cast<NMLVFINDITEMW*>(header));
    return false;
}

void hideTooltips() {
    if (!app.tooltipWindow)
        return;
    TOOLINFOW tool = listTool();
    SendMessageW(app.tooltipWindow, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(app.tooltipWindow, TTM_POP, 0, 0);
    // Tracked again from the next move of the mouse over the list.
    tip.tracking = false;
    tip.hovering = false;
}

void validateParts(bool resetWhenTestsOff) {
    validateSeries(listedParts, options.missingTestOnLoad, options.sizeTestOnLoad,
                   resetWhenTestsOff);
}

void invalidateList() {
    SendMessageW(app.listView, LVM_REDRAWITEMS, 0, listedParts.count);
    // The list changed under the hover tip: never let it show a part that moved or went, now
    // or when the mouse next rests on the row it rested on.
    tip.cachedIndex = -2;
    if (tip.hovering && app.tooltipWindow)
        updateListTip(true);
}

void redrawList() {
    invalidateList();
    UpdateWindow(app.listView);
}

void refreshList() {
    SendMessageW(app.listView, LVM_SETITEMCOUNT, listedParts.count, LVSICF_NOINVALIDATEALL);
    notifyFirstPartChanged();
    validateParts();
    redrawList();
}

void setListedPartStatus(int32_t index, PartStatus status) {
    if (PartNode* node = partNodeAt(listedParts, index)) {
        setPartStatus(node->item, status);
        SendMessageW(app.listView, LVM_REDRAWITEMS, index, index);
    }
}
