// The recording stand-in for the shell module: what the program asked the shell to do.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

struct ShellCall {
    std::wstring what; // "open", "address", "recycle" or "choose"
    std::wstring file;
    std::wstring parameters;
    HWND owner = nullptr;
    bool comReady = false; // COM was initialised on the calling thread, as the shell asks
};

std::vector<ShellCall> shellCalls();
// Also sets the Recycle Bin's answers back to "every file deleted".
void clearShellCalls();
// The next deletions to the Recycle Bin report that the shell left some files.
void failRecycling();
