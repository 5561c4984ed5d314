// The entry point of kelvane.exe.
#include "app/win/main_window.h"

namespace {

// A DLL planted beside a downloaded kelvane.exe must never be loaded. Looked up at run time,
// because Windows 7 has the call only with a later update.
void restrictDllSearchToSystem32() {
    using SetDirectories = BOOL(WINAPI*)(DWORD);
    if (HMODULE kernel = GetModuleHandleW(L"kernel32"))
        if (auto set = reinterpret_cast<SetDirectories>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories"))))
            set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    restrictDllSearchToSystem32();
    return runApplication(instance, GetCommandLineW());
}
