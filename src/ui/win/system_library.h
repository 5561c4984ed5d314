// The system DLLs that the window's first paint does not need, each loaded from the system
// folder when one of its functions is first asked for: every DLL loaded at the start delays
// the window.
#pragma once

#include <windows.h>

// The function `name` of the system DLL `dll` (a file name, such as L"comdlg32.dll"); null, once
// the user has been told, when the DLL or the function cannot be had.
FARPROC systemProcedure(const wchar_t* dll, const char* name);

template <class Function> Function* systemFunction(const wchar_t* dll, const char* name) {
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(systemProcedure(dll, name)));
}
