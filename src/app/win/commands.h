// The main window's commands by id, its keyboard shortcuts, and the small commands it owns.
#pragma once

#include <windows.h>

// Runs the command of a button, checkbox or menu item; false for an id it does not know.
bool onCommand(UINT id);
// True when the key was taken as a shortcut (the message is then dropped).
bool handleShortcut(WPARAM virtualKey);

// The hash panel shown or hidden (Options > Disable hash checked), the window's height with it.
void setHashPanelShown(bool shown);
// After a DPI change: the hash panel's geometry taken anew from the window's new size.
void rescaleHashPanel();
// The window kept above others or not, and Options > Always on top checked to match.
void setTopmost(bool topmost);
void crcCheckboxChanged();
void md5CheckboxChanged();
