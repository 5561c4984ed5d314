// The peer of kelvane.exe's start: a program that shows one small dialog from a template, with
// the same common controls and DPI awareness, and runs its message loop until it is closed.
// Built as window_alone, it shows kelvane.exe's own window from its resources instead, with no
// code of the program behind it: what the window costs Windows to make and paint.
#include <windows.h>

#ifdef WINDOW_ALONE
#include "res/resource.h"

#include <commctrl.h>
#endif

namespace {

INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)
            return FALSE;
        DestroyWindow(window);
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return TRUE;
    case WM_DESTROY:
        PostQuitMessage(0);
        return TRUE;
    }
    return FALSE;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
#ifdef WINDOW_ALONE
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS |
                                                       ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    const WORD dialog = IDD_MAIN;
#else
    const WORD dialog = 1;
#endif
    HWND window = CreateDialogParamW(instance, MAKEINTRESOURCEW(dialog), nullptr, dialogProc, 0);
    if (!window)
        return 1;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        if (!IsDialogMessageW(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    return 0;
}
