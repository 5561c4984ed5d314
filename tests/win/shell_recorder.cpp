/*
 * Puts each shell request into a list instead of carrying it out, so a test can check afterwards
 * what was asked. One mutex guards the list and the recycling answer, as calls may come from
 * several threads, and shellCalls hands out a copy.
 */
#include "shell_recorder.h"

#include "ui/win/shell_launch.h"

#include <objbase.h>

namespace {
std::mutex lock;
std::vector<ShellCall> calls;
bool recycleFails = false;
void record(ShellCall call) {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    // The call fails on a thread without COM, and a multithreaded apartment does not count as
    // ready.
    call.comReady = SUCCEEDED(CoGetApartmentType(&type, &qualifier)) &&
                    (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(std::move(call));
}
} // namespace

std::vector<ShellCall> shellCalls() {
    std::lock_guard<std::mutex> hold(lock);
    return calls;
}

void clearShellCalls() {
    std::lock_guard<std::mutex> hold(lock);
    calls.clear();
    recycleFails = false;
}

void failRecycling() {
    std::lock_guard<std::mutex> hold(lock);
    recycleFails = true;
}

void shellOpen(HWND owner, const wchar_t* file, const wchar_t* parameters) {
    record({L"open", file, parameters ? parameters : L"", owner});
}

void shellOpenAddress(HWND owner, const char* address) {
    record({L"address", std::wstring(address, address + strlen(address)), L"", owner});
}

bool shellDeleteToRecycleBin(HWND owner, const std::wstring& paths) {
    record({L"recycle", paths, L"", owner});
    // Taken only after record has returned: record locks the same mutex, which a thread cannot
    // lock twice.
    std::lock_guard<std::mutex> hold(lock);
    return !recycleFails;
}

void shellChooseProgram(HWND owner, const wchar_t* extension) {
    record({L"choose", extension, L"", owner});
}
