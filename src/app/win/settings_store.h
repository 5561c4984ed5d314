// The two settings files beside the executable: loaded at start-up, saved at exit.
#pragma once

#include <string>

// True when a settings record was read and applied (the hash panel then shown or hidden by it).
bool loadSettings();
void saveSettings();
// The settings record's path (the executable's without ".exe"), or empty when it has none.
std::wstring settingsFilePath();
// The strings file's path ("strings" beside the executable), or empty.
std::wstring stringsFilePath();
