// Language files beside the executable, the Language menu, and applying texts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct LanguageEntry {
    UINT menuId;
    uint32_t laid;
    std::wstring fileName;
};

const std::vector<LanguageEntry>& listedLanguages();

void scanLanguages();
void applySettingsTexts(HWND dialog);
void selectLanguage(UINT commandId);
bool pickLanguageById(uint32_t id);
bool pickUiLanguage();
void freeLanguages();
// The id saved with the settings: the laid of the language file in force, else 0x409.
uint32_t currentLanguageId();
