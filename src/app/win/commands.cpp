#include "app/win/commands.h"

#include "app/win/about_box.h"
#include "app/win/languages.h"
#include "intake/win/intake.h"
#include "join/win/join_run.h"
#include "join/win/join_window.h"
#include "join/win/output_path_edit.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "settings/win/association.h"
#include "settings/win/settings_dialog.h"
#include "ui/win/app_state.h"
#include "ui/win/dpi.h"
#include "ui/win/status_line.h"

namespace {

// The hash panel's geometry, measured once from the window as its template built it.
int panelFullHeight = 0;
int panelWindowWidth = 0;
int panelCollapsedHeight = 0;
// The panel's height in the template's dialog units, from the top of the hash group to where
// the status line stands once the panel is hidden; in pixels it follows the dialog's font, so
// another font (East Asian Windows) leaves neither a gap nor an overlap.
constexpr int panelHeightUnits = 38;
int panelTemplatePixels = 0; // at app.templateDpi

int panelHeight() {
    return MulDiv(panelTemplatePixels, static_cast<int>(app.dpi),
                  static_cast<int>(app.templateDpi));
}

bool keyHeld(int key) {
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

void onAutoSortClicked() {
    if (isChecked(IDC_AUTO_SORT))
        sortParts();
}

void toggleTopmost() {
    setTopmost(!menuChecked(IDM_TOPMOST));
}

void toggleHashPanel() {
    setHashPanelShown(menuChecked(IDM_DISABLE_HASH));
}

void clearHashResults() {
    SetWindowTextW(app.crcEdit, L"");
    SetWindowTextW(app.md5Edit, L"");
}

void toggleClearAfterJoin() {
    const bool on = !menuChecked(IDM_CLEAR_AFTER_JOIN);
    CheckMenuItem(app.mainMenu, IDM_CLEAR_AFTER_JOIN,
                  MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    options.clearListAfterJoin = menuChecked(IDM_CLEAR_AFTER_JOIN);
    noteAfterJoinChoices();
}

} // namespace

bool onCommand(UINT id) {
    switch (id) {
    case IDC_MOVE_UP:
        moveSelectedUp();
        return true;
    case IDC_MOVE_DOWN:
        moveSelectedDown();
        return true;
    case IDC_BROWSE:
        browseOutputPath();
        return true;
    case IDC_ADD_FILES:
        addFilesFromDialog();
        return true;
    case IDC_ADD_FOLDER:
        addFolderFromDialog();
        return true;
    case IDC_APPEND:
        toggleAppend();
        return true;
    case IDC_REMOVE:
        removeSelected();
        return true;
    case IDC_REMOVE_ALL:
        removeAll(false);
        return true;
    case IDC_SORT:
        sortParts();
        return true;
    case IDC_AUTO_SORT:
        onAutoSortClicked();
        return true;
    case IDC_CRC_CHECK:
        crcCheckboxChanged();
        return true;
    case IDC_MD5_CHECK:
        md5CheckboxChanged();
        return true;
    case IDC_CLEAR_HASH:
        clearHashResults();
        return true;
    case IDC_EXIT_DONE:
        // Read as the join started: a click before the window shows it busy is taken back.
        refuseClickWhileJoining(IDC_EXIT_DONE);
        return true;
    case IDC_JOIN:
        if (!app.closing)
            toggleJoin();
        return true;
    case IDC_OPEN_FILE:
    case IDC_OPEN_FOLDER:
    case IDC_DELETE_PARTS:
        // Changed during a join, they count for it.
        noteAfterJoinChoices();
        return true;
    case IDM_TOPMOST:
        toggleTopmost();
        return true;
    case IDM_ASSOCIATE:
        toggleAssociation();
        return true;
    case IDM_DISABLE_HASH:
        toggleHashPanel();
        return true;
    case IDM_CLEAR_AFTER_JOIN:
        toggleClearAfterJoin();
        return true;
    case IDM_SETTINGS:
        openSettingsDialog();
        return true;
    case IDM_HELP:
        openAddress(helpPageAddress);
        return true;
    case IDM_WEBPAGE:
        openAddress(webPageAddress);
        return true;
    case IDM_ABOUT:
        openAboutBox();
        return true;
    }
    if (static_cast<uint16_t>(id - IDM_LANGUAGE_LAST) <= IDM_ENGLISH - IDM_LANGUAGE_LAST) {
        selectLanguage(id);
        return true;
    }
    return false;
}

bool handleShortcut(WPARAM key) {
    const bool ctrl = keyHeld(VK_CONTROL);
    switch (key) {
    case VK_DELETE:
        if (keyHeld(VK_SHIFT))
            removeAll(false);
        else
            removeSelected();
        return true;
    case 'A':
        if (ctrl && listedParts.count > 0)
            selectAllParts();
        return true;
    case 'B':
        browseOutputPath();
        return true;
    case 'J':
        if (!app.closing)
            toggleJoin();
        return true;
    case 'S':
        sortParts();
        return true;
    case 'T':
        if (ctrl)
            toggleTopmost();
        return true;
    case VK_ADD:
        moveSelectedUp();
        return true;
    case VK_SUBTRACT:
        moveSelectedDown();
        return true;
    }
    return false;
}

void crcCheckboxChanged() {
    if (refuseClickWhileJoining(IDC_CRC_CHECK))
        return;
    EnableWindow(app.crcEdit, isChecked(IDC_CRC_CHECK));
}

void md5CheckboxChanged() {
    if (refuseClickWhileJoining(IDC_MD5_CHECK))
        return;
    EnableWindow(app.md5Edit, isChecked(IDC_MD5_CHECK));
}

void setTopmost(bool topmost) {
    if (topmost == menuChecked(IDM_TOPMOST))
        return;
    CheckMenuItem(app.mainMenu, IDM_TOPMOST, MF_BYCOMMAND | (topmost ? MF_CHECKED : MF_UNCHECKED));
    SetWindowPos(mainWindow, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void setHashPanelShown(bool show) {
    if (panelFullHeight == 0) {
        RECT r;
        GetWindowRect(mainWindow, &r);
        panelFullHeight = r.bottom - r.top;
        panelWindowWidth = r.right - r.left;
        RECT panel{0, 0, 0, panelHeightUnits};
        // MapDialogRect fails only for a window that is not a dialog; the template's font
        // gives 62 pixels at 96 DPI.
        panelTemplatePixels =
            MapDialogRect(mainWindow, &panel) ? panel.bottom : scaled(62, app.templateDpi);
        panelCollapsedHeight = panelFullHeight - panelHeight();
    }
    if (show == !menuChecked(IDM_DISABLE_HASH))
        return;
    CheckMenuItem(app.mainMenu, IDM_DISABLE_HASH,
                  MF_BYCOMMAND | (show ? MF_UNCHECKED : MF_CHECKED));
    const int shift = show ? panelHeight() : -panelHeight();
    for (int id = IDC_HASH_GROUP; id <= IDC_CLEAR_HASH; ++id)
        ShowWindow(GetDlgItem(mainWindow, id), show ? SW_SHOWNORMAL : SW_HIDE);
    // Not activated: at the start the window is not yet shown, and activating it there takes
    // longer than the whole resize.
    SetWindowPos(mainWindow, nullptr, 0, 0, panelWindowWidth,
                 show ? panelFullHeight : panelCollapsedHeight,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    for (int id = IDC_STATUS; id <= IDC_OPEN_FOLDER; ++id) {
        HWND control = GetDlgItem(mainWindow, id);
        if (!control)
            continue;
        RECT r;
        GetWindowRect(control, &r);
        POINT topLeft{r.left, r.top};
        ScreenToClient(mainWindow, &topLeft);
        SetWindowPos(control, nullptr, topLeft.x, topLeft.y + shift, 0, 0,
                     SWP_NOZORDER | SWP_NOSIZE);
    }
    // Moving the controls leaves what they showed where they stood; the whole window is drawn
    // again, or the Join button and the status line stay overdrawn.
    RedrawWindow(mainWindow, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void rescaleHashPanel() {
    if (panelFullHeight == 0)
        return;
    RECT r;
    GetWindowRect(mainWindow, &r);
    const int height = r.bottom - r.top, panel = panelHeight();
    panelWindowWidth = r.right - r.left;
    panelFullHeight = menuChecked(IDM_DISABLE_HASH) ? height + panel : height;
    panelCollapsedHeight = panelFullHeight - panel;
}
