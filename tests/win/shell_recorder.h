// The recording stand-in for the shell module: what the program asked the shell to do.
#pragma once

#include <mutex>
#include <string>
#include <vector>

struct ShellCall {
    std::wstring what; // "open", "address" or "recycle"
    std::wstring file;
    std::wstring parameters;
};

std::vector<ShellCall> shellCalls();
void clearShellCalls();
