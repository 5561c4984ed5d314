// The two settings files beside the executable: loaded at start-up, saved at exit.
#pragma once

#include <string>

void loadSettings();
void saveSettings();
// The settings record's path (the executable's without ".exe"), or empty when it has none.
std::wstring settingsFilePath();
// The strings file's path ("strings" beside the executable), or empty.
std::wstring stringsFilePath();
