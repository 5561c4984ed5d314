/*
 * Puts small translation files into a lang folder, brings up the main window over them and checks
 * what menu, controls, status line and catalogue show as languages are chosen, replaced, saved and
 * restored. The files have to be there before the window is made, because the language menu is
 * built from them. Choosing goes through the menu command, as a user's click would, and restoring
 * goes through recreateWindow(). The busy tests set app.joinBusy by hand and send the timer
 * message themselves, so no real join runs.
 */
#include "base/win/program_folder.h"
#include "win_test_support.h"

#include "app/win/languages.h"
#include "i18n/catalogue.h"
#include "intake/win/intake.h"
#include "join/win/join_window.h"
#include "res/resource.h"

#include <commctrl.h>

namespace {

std::wstring langFolder() {
    const std::wstring folder = modulePath();
    // Keeps the backslash: C:\t\x.exe gives C:\t\lang. Without a backslash, npos + 1 wraps to 0
    // and the result is the relative "lang".
    return folder.substr(0, folder.rfind(L'\\') + 1) + L"lang";
}

// Language files as translators' editors on Windows save them: UTF-16 with a byte-order mark.
void writeLanguage(const std::wstring& name, const std::wstring& content) {
    // Fails harmlessly from the second file on, when the folder is already there.
    CreateDirectoryW(langFolder().c_str(), nullptr);
    HANDLE h = CreateFileW((langFolder() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    const wchar_t bom = 0xFEFF;
    // Two bytes, as wchar_t has on Windows; in memory the mark lies as FF FE, which says
    // little-endian.
    WriteFile(h, &bom, 2, &n, nullptr);
    // WriteFile counts bytes, not characters, hence the doubling. No terminator is written.
    WriteFile(h, content.data(), DWORD(content.size() * 2), &n, nullptr);
    CloseHandle(h);
}

// With MF_BYPOSITION, id is a zero-based position, which is how a popup's title is reached, since
// popups have no command id. The buffer starts zeroed, so a failed lookup gives an empty string.
std::wstring menuText(UINT id, UINT flags = MF_BYCOMMAND) {
    wchar_t text[256] = {};
    GetMenuStringW(app.mainMenu, id, text, 256, flags);
    return text;
}

class LanguageTest : public MainWindowTest {
  protected:
    void SetUp() override {
        // The doubled backslashes put a backslash and a letter into the file, not a TAB or line
        // break: turning them into one is the program's work. Message 013 has two %s on purpose,
        // for the test of mismatched placeholders.
        writeLanguage(L"de.lng", L"[translation]\r\nlang=Deutsch\r\nlaid=1031\r\n"
                                 L"[controls]\r\n000=Automatisch\r\n001=Dateien &hinzufügen\r\n"
                                 L"[menu]\r\n000=&Optionen\r\n001=Immer &oben\\tStrg + T\r\n"
                                 L"[messages]\r\n003=Bereit\r\n013=Dateien: %s %s\r\n"
                                 L"022=Zeile\\nzwei\r\n023=\\n\r\n025=-ausgabe\r\n"
                                 L"[join_button]\r\n000=&Halt\r\n001=&Verbinden\r\n"
                                 L"[list_column]\r\n000=Pfad\r\n"
                                 L"[tooltips]\r\n001=Nach oben\r\n");
        // Leaves out the join button and gives control 000 an empty value, the two ways a text can
        // be lacking.
        writeLanguage(L"fr.lng", L"[translation]\r\nlang=Français\r\nlaid=1036\r\n"
                                 L"[messages]\r\n003=Prêt\r\n[controls]\r\n000=\r\n");
        writeLanguage(L"nolang.lng", L"[translation]\r\nlaid=1040\r\n");
        // After the files, so that the window finds them when it starts.
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        for (auto n : {L"de.lng", L"fr.lng", L"nolang.lng"})
            DeleteFileW((langFolder() + L"\\" + n).c_str());
        // Succeeds on an empty folder alone, so a test that writes further files has to delete
        // them itself.
        RemoveDirectoryW(langFolder().c_str());
    }
    // Gives the first entry with this laid, or 0 if none is listed. Where two files share a laid,
    // look the entry up by file name instead.
    UINT idOf(uint32_t laid) {
        for (const LanguageEntry& e : listedLanguages())
            if (e.laid == laid)
                return e.menuId;
        return 0;
    }
};

} // namespace

TEST_F(LanguageTest, FilesAreListedInTheLanguageMenu) {
    ASSERT_EQ(listedLanguages().size(), 2u); // the file without a "lang" value is skipped
    // Ids are handed out downwards: the first entry gets 40219, the second 40218. Which language
    // comes first is left open, so the texts below are looked up by laid.
    EXPECT_EQ(listedLanguages()[0].menuId, 40219u);
    EXPECT_EQ(listedLanguages()[1].menuId, 40218u);
    EXPECT_EQ(menuText(idOf(1031)), L"Deutsch");
    EXPECT_EQ(menuText(idOf(1036)), L"Français");
}

TEST_F(LanguageTest, ChoosingALanguageSwitchesEveryVisibleText) {
    command(idOf(1031));
    EXPECT_TRUE(menuChecked(idOf(1031)));
    EXPECT_FALSE(menuChecked(IDM_ENGLISH));
    EXPECT_EQ(itemText(IDC_AUTO_SORT), L"Automatisch");
    EXPECT_EQ(itemText(IDC_JOIN), L"&Verbinden");
    EXPECT_EQ(statusText(), L"Bereit");
    EXPECT_EQ(menuText(0, MF_BYPOSITION), L"&Optionen");
    EXPECT_EQ(menuText(IDM_TOPMOST), L"Immer &oben\tStrg + T"); // a real TAB
    // A value that is nothing but \n becomes a line break, while the \n inside "Zeile\nzwei" stays
    // a backslash and an n.
    EXPECT_EQ(std::u16string(catalogueText(Section::Messages, msg::ContinueQuestion)), u"\n");
    EXPECT_EQ(std::u16string(catalogueText(Section::Messages, msg::LastNotSmaller)),
              u"Zeile\\nzwei");
    wchar_t heading[32];
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = heading;
    column.cchTextMax = 32;
    SendMessageW(app.listView, LVM_GETCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    EXPECT_STREQ(heading, L"Pfad");
    EXPECT_EQ(itemText(IDC_MOVE_UP), L"Nach oben"); // an icon button's name for screen readers

    command(IDM_ENGLISH);
    EXPECT_EQ(itemText(IDC_AUTO_SORT), L"Auto");
    EXPECT_EQ(itemText(IDC_MOVE_UP), L"Move selected file(s) up in list");
    EXPECT_EQ(menuText(IDM_TOPMOST), L"Always on &top\tCtrl + T");
    EXPECT_TRUE(menuChecked(IDM_ENGLISH));
}

// German comes first so that a text left over from it would show: the join button would still read
// "&Verbinden" under French, which has no text for it.
TEST_F(LanguageTest, ALanguageReplacesEveryTextAndFallsBackToEnglish) {
    command(idOf(1031));
    command(idOf(1036));
    EXPECT_EQ(statusText(), L"Prêt");
    EXPECT_EQ(itemText(IDC_AUTO_SORT), L"Auto"); // empty value: English, not the German text
    EXPECT_EQ(itemText(IDC_JOIN), L"&Join");
}

TEST_F(LanguageTest, MismatchedPlaceholdersFallBackToTheBuiltInText) {
    command(idOf(1031));
    // One count is reported, but the German text asks for two values, so the English sentence
    // appears although German is chosen.
    reportAdded(2, false);
    EXPECT_EQ(statusText(), L"Files added: 2");
}

TEST_F(LanguageTest, ChangeDuringAJoinKeepsStopAndJoining) {
    app.joinBusy = true;
    showJoinStarted();
    SendMessageW(window, WM_TIMER, busyTimerId, 0); // the join still runs: the window shows it
    // Fetched before two language changes and read after both: replacing the catalogue must not
    // free or overwrite texts handed out earlier.
    const char16_t* held = catalogueText(Section::Messages, msg::Ready);
    command(idOf(1031));
    EXPECT_EQ(itemText(IDC_JOIN), L"&Halt"); // the German text for Stop
    // The German file has no text for this message, so English is right here.
    EXPECT_EQ(statusText(), L"Joining...");
    command(idOf(1036));
    EXPECT_EQ(itemText(IDC_JOIN), L"&Stop");
    EXPECT_EQ(std::u16string(held), u"Ready"); // a text the worker may hold stays readable
    app.joinBusy = false;
    showJoinEnded({});
    EXPECT_EQ(itemText(IDC_JOIN), L"&Join");
}

TEST_F(LanguageTest, AChangeBeforeTheJoinShowsBusyIsShownInTheBusyStateLater) {
    app.joinBusy = true;
    showJoinStarted();
    KillTimer(window, busyTimerId); // the test says when it fires, not the time the change takes
    command(idOf(1031));
    EXPECT_EQ(itemText(IDC_JOIN), L"&Verbinden"); // as the rest of the window: not busy yet
    SendMessageW(window, WM_TIMER, busyTimerId, 0);
    EXPECT_EQ(itemText(IDC_JOIN), L"&Halt");
    app.joinBusy = false;
    showJoinEnded({});
    EXPECT_EQ(itemText(IDC_JOIN), L"&Verbinden");
}

TEST_F(LanguageTest, SavedLanguageComesBack) {
    command(idOf(1031));
    recreateWindow();
    EXPECT_TRUE(app.languageRestored);
    EXPECT_TRUE(menuChecked(idOf(1031)));
    EXPECT_EQ(itemText(IDC_AUTO_SORT), L"Automatisch");
    command(IDM_ENGLISH);
    recreateWindow(); // 1033 saved: English restored
    EXPECT_TRUE(app.languageRestored);
    EXPECT_EQ(itemText(IDC_AUTO_SORT), L"Auto");
}

// The file the user chose comes back, also one for an English variant and one that shares its
// laid with another file.
TEST_F(LanguageTest, SavedLanguageComesBackByItsFile) {
    writeLanguage(L"de-ch.lng", L"[translation]\r\nlang=Schweizerdeutsch\r\nlaid=1031\r\n"
                                L"[controls]\r\n000=Automatik\r\n");
    writeLanguage(L"en-gb.lng", L"[translation]\r\nlang=English (UK)\r\nlaid=2057\r\n"
                                L"[controls]\r\n000=Automatic\r\n");
    const auto menuIdOf = [](const wchar_t* file) {
        for (const LanguageEntry& e : listedLanguages())
            if (e.fileName == file)
                return e.menuId;
        return UINT(0);
    };
    // The two files were written after SetUp made the window, so a new one is needed to list them.
    recreateWindow();
    // de-ch.lng and de.lng both have laid 1031. Restoring by laid alone would bring back the same
    // file for both, and one of the two rounds would fail.
    for (const auto& [file, auto_] :
         {std::pair{L"de-ch.lng", L"Automatik"}, std::pair{L"en-gb.lng", L"Automatic"},
          std::pair{L"de.lng", L"Automatisch"}}) {
        SCOPED_TRACE(file);
        command(menuIdOf(file));
        recreateWindow();
        EXPECT_TRUE(app.languageRestored);
        EXPECT_TRUE(menuChecked(menuIdOf(file)));
        EXPECT_EQ(itemText(IDC_AUTO_SORT), auto_);
    }
    // The settings of a release that records no file: the laid alone, an English one too.
    command(menuIdOf(L"en-gb.lng"));
    // The callback runs after the old window has saved its settings and before the new one reads
    // them. With the strings file gone, laid 2057 is what is left to find en-gb.lng by.
    recreateWindow([] {
        DeleteFileW((modulePath().substr(0, modulePath().rfind(L'\\') + 1) + L"strings").c_str());
    });
    EXPECT_EQ(itemText(IDC_AUTO_SORT), L"Automatic");
    command(IDM_ENGLISH);
    // TearDown knows just the three files of SetUp, and the folder cannot be removed while these
    // two are in it.
    for (auto n : {L"de-ch.lng", L"en-gb.lng"})
        DeleteFileW((langFolder() + L"\\" + n).c_str());
}

TEST_F(LanguageTest, SavedLanguageWhoseFileWasRemoved) {
    command(idOf(1036));
    recreateWindow([] { DeleteFileW((langFolder() + L"\\fr.lng").c_str()); });
    EXPECT_FALSE(app.languageRestored);
    // de.lng is still there, so on a German Windows (1031) the window may start in German instead
    // of English.
    EXPECT_TRUE(menuChecked(IDM_ENGLISH) || GetUserDefaultUILanguage() == 1031);
}
