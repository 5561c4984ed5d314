/*
 * Finds a function in a system DLL, loading the DLL on first need, and tells the user when that
 * fails.
 */
#include "ui/win/system_library.h"

#include "base/win/system_text.h"
#include "base/win/wide.h"
#include "i18n/format.h"
#include "ui/win/app_state.h"

#include <optional>
#include <string>

FARPROC systemProcedure(const wchar_t* dll, const char* name) {
    // By its full path, so that a DLL of that name beside the program is never taken.
    const std::optional<std::wstring> folder =
        systemText([](wchar_t* buffer, DWORD size) { return GetSystemDirectoryW(buffer, size); });
    FARPROC procedure = nullptr;
    if (folder) {
        const std::wstring path = *folder + L'\\' + dll;
        HMODULE module = GetModuleHandleW(path.c_str());
        // A module loaded here is not freed, so the returned pointer stays valid and the next
        // request finds the module already loaded.
        if (!module)
            module = LoadLibraryExW(path.c_str(), nullptr, 0);
        if (module)
            procedure = GetProcAddress(module, name);
    }
    // A missing folder, DLL or function all end here with a null procedure, and the message names
    // the DLL.
    if (!procedure)
        MessageBoxW(mainWindow,
                    wide(formatCatalogue(Section::Messages, msg::SystemFileMissing, {utf16(dll)})),
                    productName, MB_OK | MB_ICONERROR);
    return procedure;
}
