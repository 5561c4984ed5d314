// Everything that hands work to the shell: opening files and addresses and deleting to the
// Recycle Bin. Kept in one small module so the Windows tests can link a recording stand-in.
#pragma once

#include <windows.h>

#include <string>

void shellOpen(HWND owner, const wchar_t* file, const wchar_t* parameters);
void shellOpenAddress(HWND owner, const char* address);
// `paths` holds each path with its terminator and one more terminator at the end. The shell's
// own questions are owned by `owner`. False when the shell did not delete every file (the user
// cancelled its question, a file was in use).
bool shellDeleteToRecycleBin(HWND owner, const std::wstring& paths);
// Windows' own chooser of the program that opens files ending in `extension` (".001"), which
// also makes the choice the user's.
void shellChooseProgram(HWND owner, const wchar_t* extension);
