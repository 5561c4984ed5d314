// Language files as they reach users: the shipped translations, and files saved in UTF-8.
#include "base/win/program_folder.h"
#include "win_test_support.h"

#include "app/win/languages.h"
#include "i18n/catalogue.h"
#include "i18n/format.h"
#include "res/resource.h"

namespace {

std::wstring besideTheProgram(const std::wstring& name) {
    const std::wstring folder = modulePath();
    return folder.substr(0, folder.rfind(L'\\') + 1) + name;
}

class LanguageFilesTest : public MainWindowTest {
  protected:
    // The files must go before the folder, because RemoveDirectoryW removes only an empty
    // directory.
    void TearDown() override {
        MainWindowTest::TearDown();
        for (const std::wstring& name : written)
            DeleteFileW(besideTheProgram(L"lang\\" + name).c_str());
        RemoveDirectoryW(besideTheProgram(L"lang").c_str());
    }
    // Writes the bytes unaltered, so the caller decides encoding and mark. CreateDirectoryW simply
    // fails when the folder exists, and CREATE_ALWAYS replaces an earlier file, which lets table
    // rows reuse de.lng. The handle shares nothing, so it has to be closed before the program can
    // open the file.
    void writeLanguage(const std::wstring& name, const std::string& bytes) {
        CreateDirectoryW(besideTheProgram(L"lang").c_str(), nullptr);
        HANDLE h = CreateFileW(besideTheProgram(L"lang\\" + name).c_str(), GENERIC_WRITE, 0,
                               nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n;
        WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
        CloseHandle(h);
        written.push_back(name);
    }
    // MF_BYCOMMAND finds the item in submenus too. An unknown id leaves the zeroed buffer, hence
    // an empty string; longer texts are cut at 255 characters.
    std::wstring menuText(UINT id) {
        wchar_t text[256] = {};
        GetMenuStringW(app.mainMenu, id, text, 256, MF_BYCOMMAND);
        return text;
    }
    // Names inside lang, noted for TearDown. One may occur several times or be deleted already;
    // the extra DeleteFileW then just fails.
    std::vector<std::wstring> written;
};

// wchar_t is two bytes, low byte first, on Windows, so the text's memory already is UTF-16 LE and
// only needs the mark in front. Callers drop the mark with substr(2).
std::string utf16Bytes(const std::wstring& text) {
    return std::string("\xFF\xFE") +
           std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Puts the high byte first: U+2713 becomes 27 13, where utf16Bytes gives 13 27.
std::string utf16BeBytes(const std::wstring& text) {
    std::string bytes = "\xFE\xFF";
    for (wchar_t c : text) {
        bytes += char(c >> 8);
        bytes += char(c & 0xFF);
    }
    return bytes;
}

} // namespace

TEST_F(LanguageFilesTest, TextsShowAsWrittenInUtf8AndUtf16) {
    // The file holds a backslash and a t, two characters; the menu is expected to show a real tab
    // in their place.
    const std::string utf8 = "[translation]\r\nlang=Deutsch \xE2\x9C\x93\r\nlaid=1031\r\n"
                             "[menu]\r\n001=Immer im &Vordergrund\\tStrg + T\r\n"
                             "[messages]\r\n003=Bereit \xE2\x9C\x93\r\n";
    // Must stay the same text as utf8 above, since all rows share one set of expectations.
    const std::wstring text = L"[translation]\r\nlang=Deutsch \u2713\r\nlaid=1031\r\n"
                              L"[menu]\r\n001=Immer im &Vordergrund\\tStrg + T\r\n"
                              L"[messages]\r\n003=Bereit \u2713\r\n";
    const std::pair<const char*, std::string> rows[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 without a mark", utf8},
        {"UTF-16 with its mark", utf16Bytes(text)},
        {"UTF-16 without its mark", utf16Bytes(text).substr(2)},
        {"UTF-16 BE with its mark", utf16BeBytes(text)},
        {"lines ended by CR alone", "[translation]\rlang=Deutsch \xE2\x9C\x93\rlaid=1031\r"
                                    "[menu]\r001=Immer im &Vordergrund\\tStrg + T\r"
                                    "[messages]\r003=Bereit \xE2\x9C\x93\r"},
        // Past the size up to which the profile functions were once left out.
        {"UTF-8 over 1 MiB", utf8 + "; " + std::string(1 << 20, 'x') + "\r\n"},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        recreateWindow([&] { writeLanguage(L"de.lng", bytes); });
        ASSERT_EQ(listedLanguages().size(), 1u);
        EXPECT_EQ(listedLanguages()[0].laid, 1031u);
        EXPECT_EQ(menuText(listedLanguages()[0].menuId), L"Deutsch \u2713");
        command(listedLanguages()[0].menuId);
        EXPECT_EQ(statusText(), L"Bereit \u2713");
        EXPECT_EQ(menuText(IDM_TOPMOST), L"Immer im &Vordergrund\tStrg + T");
        // Going back to English keeps a row from passing on texts left by the row before it.
        command(IDM_ENGLISH);
    }
}

// Bytes that are not UTF-8 are read in the ANSI code page, as Windows reads such INI files.
TEST_F(LanguageFilesTest, OtherBytesAreReadInTheAnsiCodePage) {
    // DF opens a two-byte UTF-8 sequence, but the e after it is no continuation byte, so the file
    // is not valid UTF-8. The literal is split because \xDF would otherwise take the e as another
    // hex digit.
    writeLanguage(L"de.lng", "[translation]\r\nlang=Deutsch\r\nlaid=1031\r\n"
                             "[messages]\r\n003=Schlie\xDF"
                             "en\r\n");
    recreateWindow();
    ASSERT_EQ(listedLanguages().size(), 1u);
    command(listedLanguages()[0].menuId);
    wchar_t expected[16] = {};
    // The expected text is converted here because the letter for DF depends on the machine's code
    // page; 1252 gives ß.
    MultiByteToWideChar(CP_ACP, 0,
                        "Schlie\xDF"
                        "en",
                        -1, expected, 16);
    EXPECT_EQ(statusText(), expected);
}

TEST_F(LanguageFilesTest, ShippedTranslationsSetEveryText) {
    const std::wstring shipped = besideTheProgram(L"shipped\\lang\\");
    for (const wchar_t* name : {L"Deutsch.lng", L"Espanol.lng", L"Francais.lng"}) {
        const std::string bytes = readWholeFile(shipped + name);
        ASSERT_FALSE(bytes.empty()) << shipped + name;
        writeLanguage(name, bytes);
    }
    recreateWindow();
    ASSERT_EQ(listedLanguages().size(), 3u);
    // The expected order follows the file names, which are plain ASCII, while the names shown
    // carry accents.
    const std::wstring names[] = {L"Deutsch", L"Español", L"Français"};
    for (size_t i = 0; i < 3; ++i) {
        const LanguageEntry& language = listedLanguages()[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(menuText(language.menuId), names[i]);
        ASSERT_TRUE(pickLanguageById(language.laid));
        EXPECT_TRUE(menuChecked(language.menuId));
        for (int s = 0; s < sectionCount; ++s) {
            const Section section = static_cast<Section>(s);
            for (unsigned key = 0; key < catalogueSection(section).count; ++key) {
                SCOPED_TRACE(testing::Message() << s << " " << key);
                const char16_t* text = catalogueText(section, key);
                // This compares pointers, not wording: a translation that happens to equal the
                // built-in text still passes if it has storage of its own.
                EXPECT_NE(text, catalogueBuiltIn(section, key)); // read from the file
                EXPECT_TRUE(placeholdersMatch(text, catalogueBuiltIn(section, key)));
            }
        }
        EXPECT_EQ(statusText(), w(catalogueText(Section::Messages, msg::Ready)));
        EXPECT_EQ(itemText(IDC_JOIN), w(catalogueText(Section::JoinButton, 1)));
        command(IDM_ENGLISH);
    }
}

// Each line costs far more memory than its bytes: a file of nothing but short lines, at the
// largest size read and far beyond it, leaves the program running in either build.
TEST_F(LanguageFilesTest, LargeFilesOfShortLinesLeaveTheProgramRunning) {
    const std::pair<size_t, size_t> rows[] = {{4 << 20, 1}, {64 << 20, 0}}; // size, listed
    for (const auto& [size, listed] : rows) {
        SCOPED_TRACE(size);
        std::string bytes = "[translation]\r\nlang=Deutsch\r\nlaid=1031\r\n";
        bytes.resize(size, '\n');
        // The header is 15 + 14 + 11 = 40 bytes, so filling starts right after it. Each '=' before
        // a remaining '\n' makes a two-byte line with empty key and value; 4 MiB holds 2,097,132
        // of them.
        for (size_t i = 40; i + 1 < size; i += 2)
            bytes[i] = '=';
        recreateWindow([&] { writeLanguage(L"de.lng", bytes); });
        EXPECT_EQ(listedLanguages().size(), listed);
        EXPECT_EQ(statusText(), w(catalogueText(Section::Messages, msg::Ready)));
    }
}

// A file gone or locked by the time it is chosen gives no texts: the language in force stays,
// with its check mark, and the user is told that the file could not be opened.
TEST_F(LanguageFilesTest, AFileThatCannotBeReadWhenChosenLeavesTheLanguageInForce) {
    const char* rows[] = {"deleted", "locked"};
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        recreateWindow([&] {
            // The literal breaks before ffnet because f is a hex digit and would extend \xB6.
            writeLanguage(L"de.lng", "[translation]\r\nlang=Deutsch\r\nlaid=1031\r\n"
                                     "[messages]\r\n003=Bereit\r\n"
                                     "010=Datei kann nicht ge\xC3\xB6"
                                     "ffnet werden!\r\n");
            writeLanguage(L"fr.lng", "[translation]\r\nlang=Francais\r\nlaid=1036\r\n"
                                     "[messages]\r\n003=Pr\xC3\xAAt\r\n");
        });
        ASSERT_EQ(listedLanguages().size(), 2u);
        // Copies, so the ids stay usable whatever happens to the list when a language is chosen.
        const LanguageEntry german = listedLanguages()[0], french = listedLanguages()[1];
        ASSERT_EQ(french.fileName, L"fr.lng");
        command(german.menuId);
        ASSERT_EQ(statusText(), L"Bereit");
        const std::wstring path = besideTheProgram(L"lang\\fr.lng");
        HANDLE lock = INVALID_HANDLE_VALUE;
        // Opening with share mode 0 makes every other open of the file fail while the handle
        // lives, even within this process.
        if (std::string(row) == "deleted")
            ASSERT_TRUE(DeleteFileW(path.c_str()));
        else
            lock = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        command(french.menuId);
        // Released only after the choice, which needs the lock, and before the next rewrite or
        // TearDown, which it would block.
        if (lock != INVALID_HANDLE_VALUE)
            CloseHandle(lock);
        // The message is itself in German, from key 010 of de.lng, which shows that the failed
        // choice did not drop the loaded texts.
        EXPECT_EQ(statusText(), L"Datei kann nicht ge\u00F6ffnet werden!");
        EXPECT_EQ(app.statusColour, colourRed);
        EXPECT_TRUE(menuChecked(german.menuId));
        EXPECT_FALSE(menuChecked(french.menuId));
        EXPECT_EQ(currentLanguageId(), 1031u);
        EXPECT_EQ(std::u16string(catalogueText(Section::Messages, msg::Ready)), u"Bereit");
        command(IDM_ENGLISH);
    }
}
