#include "ui/win/system_library.h"

#include "base/win/wide.h"
#include "i18n/format.h"
#include "ui/win/app_state.h"

#include <string>

FARPROC systemProcedure(const wchar_t* dll, const char* name) {
    // By its full path, so that a DLL of that name beside the program is never taken.
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    FARPROC procedure = nullptr;
    if (length > 0 && length < MAX_PATH) {
        const std::wstring path = std::wstring(folder, length) + L'\\' + dll;
        HMODULE module = GetModuleHandleW(path.c_str());
        if (!module)
            module = LoadLibraryExW(path.c_str(), nullptr, 0);
        if (module)
            procedure = GetProcAddress(module, name);
    }
    if (!procedure)
        MessageBoxW(mainWindow,
                    wide(formatCatalogue(Section::Messages, msg::SystemFileMissing, {utf16(dll)})),
                    productName, MB_OK | MB_ICONERROR);
    return procedure;
}
