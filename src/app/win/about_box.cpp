/*
 * Runs the modal about box and opens its web and contact addresses. Two static labels act as the
 * links: initialisation gives each its address as text and a shared window procedure that shows a
 * hand cursor, and their clicks come back to the dialog as WM_COMMAND. The handles and previous
 * procedures live in file-level variables, so the code serves one open box at a time.
 */
#include "app/win/about_box.h"

#include "base/win/wide.h"
#include "i18n/format.h"
#include "kelvane_version.h"
#include "res/resource.h"
#include "ui/win/app_state.h"
#include "ui/win/dialog_placement.h"
#include "ui/win/shell_launch.h"

namespace {

HWND aboutBox = nullptr;
HWND webLink = nullptr;
HWND contactLink = nullptr;
WNDPROC webLinkPrevProc = nullptr;
WNDPROC contactLinkPrevProc = nullptr;
HCURSOR handCursor = nullptr;

LRESULT CALLBACK linkLabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_SETCURSOR) {
        // Loaded on first use; a system cursor is shared and needs no destroying.
        if (!handCursor)
            handCursor = LoadCursorW(nullptr, IDC_HAND);
        SetCursor(handCursor);
        // TRUE without calling the previous procedure keeps default handling from setting the
        // arrow again.
        return TRUE;
    }
    return CallWindowProcW(window == webLink ? webLinkPrevProc : contactLinkPrevProc, window,
                           message, wParam, lParam);
}

WNDPROC subclass(HWND label, const char* address) {
    SetWindowTextA(label, address);
    return reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(linkLabelProc)));
}

void onInitDialog(HWND dialog) {
    aboutBox = dialog;
    centreOver(dialog);
    // The control only borrows the font, so a remade one must reach it through
    // aboutBoxFontChanged.
    SendDlgItemMessageW(dialog, IDC_PRODUCT_NAME, WM_SETFONT,
                        reinterpret_cast<WPARAM>(app.statusFont.get()), TRUE);
    SetWindowTextW(dialog, wide(formatCatalogue(Section::About, 0, {u"Kelvane"})));
    SetDlgItemTextW(dialog, IDCANCEL, wide(catalogueText(Section::About, 1)));
    SetDlgItemTextW(dialog, IDC_ABOUT_DESCRIPTION, wide(catalogueText(Section::About, 2)));
    // The empty u"" literal joins the version literal next to it and makes the whole UTF-16.
    SetDlgItemTextW(dialog, IDC_ABOUT_VERSION,
                    wide(formatCatalogue(Section::About, 3, {u"" KELVANE_VERSION_TEXT})));
    // Both handles are stored before subclassing because linkLabelProc picks the previous
    // procedure by comparing against webLink.
    webLink = GetDlgItem(dialog, IDC_WEB_LINK);
    contactLink = GetDlgItem(dialog, IDC_CONTACT_LINK);
    webLinkPrevProc = subclass(webLink, webPageAddress);
    contactLinkPrevProc = subclass(contactLink, contactAddress);
}

} // namespace

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog(dialog);
        return TRUE;
    case WM_CTLCOLORSTATIC: {
        HWND control = reinterpret_cast<HWND>(lParam);
        if (control != webLink && control != contactLink)
            return FALSE;
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colourBlue);
        // The system owns this brush, so nobody deletes it.
        return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // Escape arrives as IDCANCEL too.
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_WEB_LINK:
            openAddress(webPageAddress);
            return TRUE;
        case IDC_CONTACT_LINK:
            openAddress(contactAddress);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_DESTROY:
        // From here aboutBoxFontChanged does nothing until the box is opened again.
        aboutBox = nullptr;
        return FALSE;
    }
    return FALSE;
}

void openAboutBox() {
    // Returns only after EndDialog.
    DialogBoxParamW(app.instance, MAKEINTRESOURCEW(IDD_ABOUT), mainWindow, aboutDialogProc, 0);
}

void aboutBoxFontChanged(HFONT font) {
    if (aboutBox)
        SendDlgItemMessageW(aboutBox, IDC_PRODUCT_NAME, WM_SETFONT, reinterpret_cast<WPARAM>(font),
                            TRUE);
}

void openAddress(const char* address) {
    shellOpenAddress(mainWindow, address);
}
