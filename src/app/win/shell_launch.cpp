/*
 * Thin wrappers that hand a window's requests to the Windows shell and return nothing of the
 * outcome to the caller.
 */
#include "app/win/shell_launch.h"

#include <shellapi.h>
#include <shlobj.h>

void shellOpen(HWND owner, const wchar_t* file, const wchar_t* parameters) {
    ShellExecuteW(owner, nullptr, file, parameters, nullptr, SW_SHOWNORMAL);
}

void shellOpenAddress(HWND owner, const char* address) {
    ShellExecuteA(owner, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL);
}

void shellDeleteToRecycleBin(HWND owner, const std::wstring& paths) {
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = owner;
    operation.wFunc = FO_DELETE;
    // The shell reads a list closed by an empty string; c_str() supplies one null, so `paths` must
    // itself hold a null after each path.
    operation.pFrom = paths.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_WANTNUKEWARNING;
    SHFileOperationW(&operation);
}

void shellChooseProgram(HWND owner, const wchar_t* extension) {
    OPENASINFO info{};
    info.pcszFile = extension;
    info.oaifInFlags = OAIF_REGISTER_EXT | OAIF_FORCE_REGISTRATION;
    SHOpenWithDialog(owner, &info);
}
