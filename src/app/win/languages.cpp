#include "app/win/languages.h"

#include "base/win/file_path.h"
#include "base/win/folder_listing.h"
#include "base/win/program_folder.h"
#include "base/win/small_files.h"
#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "i18n/language_file.h"
#include "i18n/language_rules.h"
#include "i18n/win/control_texts.h"
#include "join/win/join_window.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "ui/win/app_state.h"
#include "ui/win/status_line.h"

#include <commctrl.h>

#include <optional>

namespace {

// The listed language files; each holds only its own memory, so the list needs no clean-up of
// its own at exit.
std::vector<LanguageEntry> languages;
int currentLanguage = -1; // an index into languages; -1: the built-in English texts

constexpr size_t pathBufferUnits = 1024;
constexpr uint32_t englishId = 0x409; // the built-in texts' language
constexpr size_t valueUnits = 512;

// The path of a language file; empty when it would not fit the path buffer.
std::wstring languagePath(const std::wstring& folder, const std::wstring& name) {
    std::wstring path = folder + L"lang\\" + name;
    return path.size() < pathBufferUnits ? path : std::wstring();
}

// A language file as it is read: whole, by the program's own reader in every encoding, as the
// profile functions read a file in UTF-8 (or in UTF-16 without its mark) in the ANSI code page.
using LanguageSource = std::vector<ProfileSection>;

// Far more than any language file holds; a larger file is not read. Each line is kept as two
// texts of their own, some 40 bytes of memory for every byte of a file of short lines: at 64 MiB
// that is more than a 32-bit process can have.
constexpr size_t languageFileLimit = 4 << 20;

std::u16string codePageText(const std::vector<uint8_t>& bytes) {
    if (bytes.empty())
        return {};
    const auto* chars = reinterpret_cast<const char*>(bytes.data());
    const int units = MultiByteToWideChar(CP_ACP, 0, chars, int(bytes.size()), nullptr, 0);
    if (units <= 0)
        return {};
    std::wstring text(size_t(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, chars, int(bytes.size()), text.data(), units);
    return utf16(text);
}

// None when the file cannot be read whole.
std::optional<LanguageSource> openLanguage(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    if (!readSmallFile(path, languageFileLimit, SmallRead::Whole, bytes))
        return std::nullopt;
    switch (detectLanguageFileEncoding(bytes.data(), bytes.size())) {
    case LanguageFileEncoding::Utf16:
        return parseProfileText(decodeUtf16Le(bytes.data(), bytes.size()));
    case LanguageFileEncoding::Utf16Be:
        return parseProfileText(decodeUtf16Be(bytes.data(), bytes.size()));
    case LanguageFileEncoding::Utf8:
        return parseProfileText(decodeUtf8(bytes.data(), bytes.size()));
    case LanguageFileEncoding::CodePage:
        break;
    }
    return parseProfileText(codePageText(bytes));
}

std::wstring readValue(const LanguageSource& file, const wchar_t* section, const wchar_t* key) {
    const std::u16string value = profileValue(file, utf16(section), utf16(key), valueUnits);
    return std::wstring(wide(value), value.size());
}

uint32_t readNumber(const LanguageSource& file, const wchar_t* section, const wchar_t* key) {
    return profileNumber(profileValue(file, utf16(section), utf16(key), valueUnits));
}

std::vector<uint32_t> laids() {
    std::vector<uint32_t> out;
    for (const LanguageEntry& e : languages)
        out.push_back(e.laid);
    return out;
}

UINT menuIdOf(int language) {
    return language < 0 ? IDM_ENGLISH : languages[language].menuId;
}

// False, with every text as it was, when the file cannot be read (gone or locked since it was
// listed): its texts would all read as missing and put the built-in ones in its place.
bool loadLanguage(const std::wstring& fileName) {
    const std::wstring folder = programFolder();
    const std::wstring path = folder.empty() ? std::wstring() : languagePath(folder, fileName);
    const std::optional<LanguageSource> read = path.empty() ? std::nullopt : openLanguage(path);
    if (!read)
        return false;
    const LanguageSource& file = *read;
    for (int s = 0; s < sectionCount; ++s) {
        const Section section = static_cast<Section>(s);
        const CatalogueSection& cs = catalogueSection(section);
        for (unsigned key = 0; key < cs.count; ++key) {
            wchar_t keyText[8];
            wsprintfW(keyText, L"%03u", key);
            const std::wstring value = readValue(file, wide(cs.name), keyText);
            if (value.empty()) {
                resetCatalogueText(section, key);
                continue;
            }
            std::u16string text = utf16(value);
            if (isEscapedEntry(section, key))
                text = unescapeText(text);
            setCatalogueText(section, key, std::move(text));
        }
    }
    return true;
}

void setMenuText(UINT target, const char16_t* text) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_STRING;
    item.dwTypeData = const_cast<wchar_t*>(wide(text));
    SetMenuItemInfoW(app.mainMenu, target, target < 100, &item);
}

// Names of the main window's controls that show no text of their own.
constexpr NameTarget mainWindowNames[] = {
    {IDC_MOVE_UP, Section::Tooltips, 1},    {IDC_MOVE_DOWN, Section::Tooltips, 2},
    {IDC_SORT, Section::Tooltips, 11},      {IDC_OUTPUT_LABEL, Section::Tooltips, 3},
    {IDC_CRC_LABEL, Section::Tooltips, 13}, {IDC_MD5_LABEL, Section::Tooltips, 15},
};

void applyLanguage() {
    for (int column = 0; column < 3; ++column) {
        LVCOLUMNW c{};
        c.mask = LVCF_TEXT;
        c.pszText = const_cast<wchar_t*>(wide(catalogueText(Section::ListColumn, column)));
        SendMessageW(app.listView, LVM_SETCOLUMNW, column, reinterpret_cast<LPARAM>(&c));
    }
    SendMessageW(app.listView, LVM_REDRAWITEMS, 0, listedParts.count);
    UpdateWindow(app.listView);
    // The button as the window shows the join (the first moments of one show it idle), the
    // status line with its idle text.
    SetDlgItemTextW(mainWindow, IDC_JOIN,
                    wide(catalogueText(Section::JoinButton, busyShown() ? 0 : 1)));
    SetWindowTextW(app.statusLabel, wide(catalogueText(Section::Messages,
                                                       app.joinBusy ? msg::Joining : msg::Ready)));
    for (int key = 0; key < menuTargetCount; ++key)
        setMenuText(menuTargets[key], catalogueText(Section::Menu, key));
    DrawMenuBar(mainWindow);
    for (int key = 0; key < controlTargetCount; ++key)
        SetDlgItemTextW(mainWindow, controlTargets[key],
                        wide(catalogueText(Section::Controls, key)));
    applyNames(mainWindow, mainWindowNames);
}

// False when the language's file cannot be read, which the status line says; the language in
// force then stays, with its check mark.
bool makeCurrent(int language) {
    if (language >= 0 && !loadLanguage(languages[language].fileName)) {
        showStatus(catalogueText(Section::Messages, msg::CannotOpen), colourRed, true);
        return false;
    }
    CheckMenuItem(app.mainMenu, menuIdOf(currentLanguage), MF_BYCOMMAND | MF_UNCHECKED);
    currentLanguage = language;
    if (language < 0)
        resetCatalogue();
    applyLanguage();
    CheckMenuItem(app.mainMenu, menuIdOf(currentLanguage), MF_BYCOMMAND | MF_CHECKED);
    // Texts replaced while a join runs stay alive until it has ended.
    if (!app.joinBusy)
        releaseRetiredTexts();
    return true;
}

// Makes a listed language current; without one (-1) the built-in texts stay.
bool pickListed(int index) {
    if (index < 0) {
        currentLanguage = -1;
        return false;
    }
    return makeCurrent(index);
}

} // namespace

const std::vector<LanguageEntry>& listedLanguages() {
    return languages;
}

void scanLanguages() {
    languages.clear();
    const std::wstring folder = programFolder();
    if (folder.empty())
        return;
    HMENU languageMenu = GetSubMenu(app.mainMenu, 1);
    UINT id = IDM_LANGUAGE_FIRST + 1;
    listFolder(utf16(folder + L"lang\\*.lng"), [&](const WIN32_FIND_DATAW& entry) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        const std::wstring path = languagePath(folder, entry.cFileName);
        if (path.empty())
            return true; // never read through a cut path
        const std::optional<LanguageSource> read = openLanguage(path);
        if (!read)
            return true;
        const LanguageSource& file = *read;
        const std::wstring name = readValue(file, L"translation", L"lang");
        if (name.empty())
            return true;
        --id;
        AppendMenuW(languageMenu, MF_STRING, id, name.c_str());
        const uint32_t laid = readNumber(file, L"translation", L"laid");
        languages.push_back({id, laid, entry.cFileName});
        return id > IDM_LANGUAGE_LAST;
    });
}

void selectLanguage(UINT commandId) {
    const UINT id = LOWORD(commandId);
    if (id == IDM_ENGLISH) {
        makeCurrent(-1);
        return;
    }
    for (size_t i = 0; i < languages.size(); ++i)
        if (languages[i].menuId == id) {
            makeCurrent(static_cast<int>(i));
            return;
        }
}

bool pickLanguageById(uint32_t id, std::u16string_view fileName) {
    if (!fileName.empty()) {
        for (size_t i = 0; i < languages.size(); ++i) {
            const std::wstring& name = languages[i].fileName;
            if (CompareStringOrdinal(name.c_str(), int(name.size()), wide(fileName.data()),
                                     int(fileName.size()), TRUE) == CSTR_EQUAL)
                return pickListed(int(i));
        }
    }
    // The built-in texts are saved as 0x409 without a file; another English laid is a file's.
    if (id == englishId && fileName.empty())
        return true;
    const int index = findLanguageIndex(laids(), id);
    return index >= 0 ? pickListed(index) : denotesEnglish(id);
}

bool pickUiLanguage() {
    const uint16_t u = GetUserDefaultUILanguage();
    return denotesEnglish(u) || pickListed(pickUiLanguageIndex(laids(), u));
}

void freeLanguages() {
    languages.clear();
    currentLanguage = -1;
    resetCatalogue();
    releaseRetiredTexts();
}

uint32_t currentLanguageId() {
    return currentLanguage >= 0 ? languages[currentLanguage].laid : englishId;
}

std::u16string currentLanguageFile() {
    return currentLanguage >= 0 ? utf16(languages[currentLanguage].fileName) : std::u16string();
}
