// Times the start of a Windows program: from the creation of its process to the moment its
// window shows, it waits for input and no part of the window waits to be painted; then closes it
// as a user would. Prints the seconds. Usage: start_time PROGRAM [ARGUMENTS...]
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct OwnedHandle {
    HANDLE handle = nullptr;
    ~OwnedHandle() {
        if (handle)
            CloseHandle(handle);
    }
};

int fail(const char* what) {
    std::fprintf(stderr, "start_time: %s failed (error %lu)\n", what, GetLastError());
    return 1;
}

// The arguments here are paths, which hold no double quotes.
std::wstring quoted(const wchar_t* argument) {
    return L"\"" + std::wstring(argument) + L"\"";
}

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK findShownWindow(HWND window, LPARAM search) {
    auto& s = *reinterpret_cast<Search*>(search);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == s.processId && IsWindowVisible(window))
        s.found = window;
    return !s.found;
}

BOOL CALLBACK findUnpainted(HWND window, LPARAM unpainted) {
    if (GetUpdateRect(window, nullptr, FALSE))
        *reinterpret_cast<bool*>(unpainted) = true;
    return !*reinterpret_cast<bool*>(unpainted);
}

// Whether the window or a control in it still waits for its WM_PAINT.
bool paintPending(HWND window) {
    bool unpainted = GetUpdateRect(window, nullptr, FALSE) != FALSE;
    if (!unpainted)
        EnumChildWindows(window, findUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return unpainted;
}

BOOL CALLBACK closeWindowOf(HWND window, LPARAM processId) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(processId) && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: start_time PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    std::wstring commandLine = quoted(argv[1]);
    for (int i = 2; i < argc; ++i)
        commandLine += L" " + quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    LARGE_INTEGER frequency, start, idle;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return fail("CreateProcessW");
    const OwnedHandle process{info.hProcess}, thread{info.hThread};
    // WaitForInputIdle returns at once while the new process is still being set up, and Wine's
    // once the program has looked for a message in an empty queue at any time before: so it is
    // asked once the window shows, and then every part of the window must have been painted.
    Search search{info.dwProcessId, nullptr};
    while (!search.found) {
        if (WaitForSingleObject(process.handle, 1) != WAIT_TIMEOUT)
            return fail("waiting for the window (the program ended)");
        EnumWindows(findShownWindow, reinterpret_cast<LPARAM>(&search));
    }
    const DWORD waited = WaitForInputIdle(process.handle, 60000);
    if (waited != 0) {
        TerminateProcess(process.handle, 1);
        return fail(waited == WAIT_TIMEOUT ? "WaitForInputIdle (timed out)" : "WaitForInputIdle");
    }
    while (paintPending(search.found))
        if (WaitForSingleObject(process.handle, 1) != WAIT_TIMEOUT)
            return fail("waiting for the first paint (the program ended)");
    QueryPerformanceCounter(&idle);
    std::printf("%.6f\n", double(idle.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    EnumWindows(closeWindowOf, static_cast<LPARAM>(info.dwProcessId));
    if (WaitForSingleObject(process.handle, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.handle, 1);
        return fail("closing the program");
    }
    return 0;
}
