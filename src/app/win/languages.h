// Language files beside the executable, the Language menu, and applying texts.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LanguageEntry {
    UINT menuId;
    uint32_t laid;
    std::wstring fileName;
};

const std::vector<LanguageEntry>& listedLanguages();

void scanLanguages();
void selectLanguage(UINT commandId);
// The language saved with the settings: the file of that name where it is still listed, else
// the file with that laid, else for an English laid the built-in texts.
bool pickLanguageById(uint32_t id, std::u16string_view fileName = {});
bool pickUiLanguage();
void freeLanguages();
// The id saved with the settings: the laid of the language file in force, else 0x409.
uint32_t currentLanguageId();
// The name of the language file in force; empty for the built-in English texts.
std::u16string currentLanguageFile();
