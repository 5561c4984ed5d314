// The Settings dialog: the eleven options and the custom output folder.
#pragma once

#include <windows.h>

void openSettingsDialog();
INT_PTR CALLBACK settingsDialogProc(HWND dialog, UINT message, WPARAM wParam,
                                    LPARAM lParam) noexcept;
