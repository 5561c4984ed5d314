/*
 * Fills in the shell's request structures and passes them on, with the given window as owner of
 * whatever the shell displays. Only the deletion reports an outcome to its caller.
 */
#include "ui/win/shell_launch.h"

#include <shellapi.h>
#include <shlobj.h>

void shellOpen(HWND owner, const wchar_t* file, const wchar_t* parameters) {
    // The calling thread (and with Exit the process) may end right after: the shell must have
    // done its work before this returns.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOASYNC;
    info.hwnd = owner;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    // Without SEE_MASK_FLAG_NO_UI the shell itself tells the user of a failure.
    ShellExecuteExW(&info);
}

void shellOpenAddress(HWND owner, const char* address) {
    ShellExecuteA(owner, nullptr, address, nullptr, nullptr, SW_SHOWNORMAL);
}

bool shellDeleteToRecycleBin(HWND owner, const std::wstring& paths) {
    SHFILEOPSTRUCTW operation{};
    operation.hwnd = owner;
    operation.wFunc = FO_DELETE;
    operation.pFrom = paths.c_str();
    // The usual question is suppressed, but the shell still warns before a file would be destroyed
    // instead of recycled.
    operation.fFlags = FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_WANTNUKEWARNING;
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

void shellChooseProgram(HWND owner, const wchar_t* extension) {
    OPENASINFO info{};
    info.pcszFile = extension;
    // Without OAIF_EXEC the choice is only registered and nothing is opened.
    info.oaifInFlags = OAIF_REGISTER_EXT | OAIF_FORCE_REGISTRATION;
    SHOpenWithDialog(owner, &info);
}
