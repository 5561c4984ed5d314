// The recording stand-in for the shell module: what the program asked the shell to do.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct ShellCall {
    std::wstring what; // "open", "address" or "recycle"
    std::wstring file;
    std::wstring parameters;
    bool comReady = false; // COM was initialised on the calling thread, as the shell asks
};

std::vector<ShellCall> shellCalls();
void clearShellCalls();
