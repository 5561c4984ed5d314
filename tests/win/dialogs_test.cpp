#include "base/win/program_folder.h"
#include "ui/win/dialog_placement.h"
#include "win_test_support.h"

#include "app/win/about_box.h"
#include "i18n/catalogue.h"
#include "kelvane_version.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "settings/win/settings_dialog.h"
#include "shell_recorder.h"

#include <commdlg.h>

#include <optional>

namespace {

// A modal dialog a command opens, driven from inside its own loop: `inside` runs against it,
// then `button` ends it (0: its close box).
struct Modal {
    std::function<void(HWND)> inside;
    int button;
    HWND dialog = nullptr;
    WhenReady* drive = nullptr;
};
// The dialogs being driven, the innermost (one opened from inside another's loop) last.
std::vector<Modal*> modals;
HWND openDialog = nullptr;

void drive(Modal& modal) {
    modal.inside(modal.dialog);
    if (modal.button)
        SendMessageW(modal.dialog, WM_COMMAND, MAKEWPARAM(modal.button, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(modal.dialog, modal.button)));
    else
        SendMessageW(modal.dialog, WM_CLOSE, 0, 0);
}

// Opens a modal dialog with a command (sent to `window`) and drives it from inside its own loop.
void runModal(HWND window, int commandId, std::function<void(HWND)> inside, int button) {
    Modal modal{std::move(inside), button};
    WhenReady drive([&] { return modal.dialog != nullptr; }, [&] { ::drive(modal); });
    modal.drive = &drive;
    // The dialog is met as it first shows, before its loop, which then carries out the drive.
    std::optional<DialogWatch> watch;
    if (modals.empty())
        watch.emplace([](HWND dialog) {
            if (!modals.empty() && !modals.back()->dialog &&
                GetWindowThreadProcessId(dialog, nullptr) == GetCurrentThreadId()) {
                modals.back()->dialog = dialog;
                modals.back()->drive->check();
            }
        });
    modals.push_back(&modal);
    SendMessageW(window, WM_COMMAND, commandId, 0);
    modals.pop_back();
    openDialog = modal.dialog;
    EXPECT_TRUE(drive.done()) << "no dialog was driven";
}

bool dlgChecked(HWND d, int id) {
    return IsDlgButtonChecked(d, id) == BST_CHECKED;
}

} // namespace

TEST_F(MainWindowTest, AboutBox) {
    clearShellCalls();
    std::wstring caption, button;
    for (int end : {IDCANCEL, 0}) {
        runModal(
            window, IDM_ABOUT,
            [&](HWND d) {
                caption = windowText(d);
                button = windowText(GetDlgItem(d, IDCANCEL));
                SendMessageW(d, WM_COMMAND, IDC_WEB_LINK, 0);
                SendMessageW(d, WM_COMMAND, IDC_CONTACT_LINK, 0);
                // The links take the cursor themselves (a hand); other labels leave it to the
                // system.
                HWND link = GetDlgItem(d, IDC_WEB_LINK);
                EXPECT_EQ(
                    SendMessageW(link, WM_SETCURSOR, reinterpret_cast<WPARAM>(link), HTCLIENT),
                    TRUE);
                EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
                EXPECT_EQ(windowText(link), L"https://kelvane.example.org/");
            },
            end);
        EXPECT_NE(openDialog, nullptr);
        EXPECT_FALSE(IsWindow(openDialog)); // ended by the button and by the close box
    }
    EXPECT_EQ(caption, L"About Kelvane");
    EXPECT_EQ(button, L"OK");
    auto calls = shellCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].file, L"https://kelvane.example.org/");
    EXPECT_EQ(calls[1].file, L"mailto:team@kelvane.example.org");

    setCatalogueText(Section::About, 0, u"Über %s %d"); // other placeholders: the built-in text
    runModal(
        window, IDM_ABOUT, [&](HWND d) { caption = windowText(d); }, IDCANCEL);
    EXPECT_EQ(caption, L"About Kelvane");
    setCatalogueText(Section::About, 0, u"Über %s");
    runModal(
        window, IDM_ABOUT, [&](HWND d) { caption = windowText(d); }, IDCANCEL);
    EXPECT_EQ(caption, L"Über Kelvane");
    resetCatalogue();
}

// The about box, the version resource that Explorer's Properties show and the build's version
// say the same.
TEST_F(MainWindowTest, AboutBoxShowsTheVersionOfTheVersionResource) {
    const std::wstring program = modulePath();
    DWORD unused = 0;
    std::string info(GetFileVersionInfoSizeW(program.c_str(), &unused), '\0');
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, DWORD(info.size()), info.data()));
    wchar_t* product = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                               reinterpret_cast<void**>(&product), &length));
    EXPECT_EQ(std::wstring(product), L"" KELVANE_VERSION_TEXT);
    std::wstring label;
    runModal(
        window, IDM_ABOUT, [&](HWND d) { label = windowText(GetDlgItem(d, IDC_ABOUT_VERSION)); },
        IDCANCEL);
    EXPECT_EQ(label, L"Version " + std::wstring(product));
}

TEST(CentreOver, IntegerArithmeticWithoutClamping) {
    EXPECT_EQ(centredEdge(0, 100, 50), 25);
    EXPECT_EQ(centredEdge(-300, -100, 50), -225);
    EXPECT_EQ(centredEdge(10, 61, 20), 25);
    EXPECT_EQ(centredEdge(0, 10, 21), -5); // (10 - 21) / 2 truncates toward zero
}

// Both dialogs stand centred over the main window as the screen shows it, also where that is
// partly off the screen.
TEST_F(MainWindowTest, DialogsAreCentredOverTheMainWindow) {
    SetWindowPos(window, nullptr, -200, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT main;
    GetWindowRect(window, &main);
    for (int command : {IDM_ABOUT, IDM_SETTINGS}) {
        SCOPED_TRACE(command);
        RECT shown{};
        runModal(
            window, command, [&](HWND d) { GetWindowRect(d, &shown); }, IDCANCEL);
        EXPECT_EQ(shown.left, centredEdge(main.left, main.right, shown.right - shown.left));
        EXPECT_EQ(shown.top, centredEdge(main.top, main.bottom, shown.bottom - shown.top));
    }
}

// A main window dragged nearly off the screen, only a corner of it still showing: centred over
// it, a dialog would stand beyond every monitor while the main window waits for its answer. It
// is brought wholly onto the nearest monitor instead.
TEST_F(MainWindowTest, DialogsThatCentringPutsOffEveryMonitorAreBroughtOntoOne) {
    const RECT screen{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                      GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      GetSystemMetrics(SM_YVIRTUALSCREEN) + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    for (int command : {IDM_ABOUT, IDM_SETTINGS}) {
        SCOPED_TRACE(command);
        SetWindowPos(window, nullptr, screen.right - 10, screen.bottom - 10, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        RECT main;
        GetWindowRect(window, &main);
        RECT shown{};
        runModal(
            window, command, [&](HWND d) { GetWindowRect(d, &shown); }, IDCANCEL);
        const int width = shown.right - shown.left, height = shown.bottom - shown.top;
        const RECT centred{centredEdge(main.left, main.right, width),
                           centredEdge(main.top, main.bottom, height), 0, 0};
        ASSERT_TRUE(centred.left >= screen.right || centred.top >= screen.bottom);
        HMONITOR monitor = MonitorFromRect(&shown, MONITOR_DEFAULTTONULL);
        ASSERT_TRUE(monitor);
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
        RECT inside;
        EXPECT_TRUE(IntersectRect(&inside, &shown, &info.rcWork) && EqualRect(&inside, &shown));
    }
    SetWindowPos(window, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

TEST_F(MainWindowTest, SettingsDialogOpening) {
    options.customOutputFolder = true; // without a folder: same as input folder
    runModal(
        window, IDM_SETTINGS,
        [&](HWND d) {
            EXPECT_EQ(windowText(d), L"Settings");
            EXPECT_TRUE(dlgChecked(d, IDC_SAME_FOLDER));
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_CUSTOM_FOLDER)));
            EXPECT_TRUE(dlgChecked(d, IDC_MISSING_ON_LOAD));
            EXPECT_FALSE(dlgChecked(d, IDC_MISSING_BEFORE_JOIN));
            EXPECT_TRUE(dlgChecked(d, IDC_RECYCLE_BIN));
        },
        IDCANCEL);
    options.customOutputFolder = false;
    app.customOutputDir = u"E:\\kept";
    runModal(
        window, IDM_SETTINGS,
        [&](HWND d) {
            EXPECT_TRUE(dlgChecked(d, IDC_SAME_FOLDER));
            EXPECT_EQ(windowText(GetDlgItem(d, IDC_CUSTOM_FOLDER)), L"E:\\kept");
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_CUSTOM_FOLDER)));
        },
        IDCANCEL);
}

TEST_F(MainWindowTest, SettingsDialogSaveAndCancel) {
    TempDir dir;
    CheckDlgButton(window, IDC_AUTO_SORT, BST_CHECKED);
    addFiles({dir.write(L"f.10", 5), dir.write(L"f.9", 5), dir.write(L"g.001", 5)});
    const std::vector<std::u16string> before = listedPaths();
    // Cancel after editing everything changes nothing.
    runModal(
        window, IDM_SETTINGS,
        [&](HWND d) {
            for (int id :
                 {IDC_MISSING_ON_LOAD, IDC_SIZE_ON_LOAD, IDC_SORT_BY_NUMBER, IDC_RECYCLE_BIN})
                CheckDlgButton(d, id, BST_UNCHECKED);
            CheckRadioButton(d, IDC_SAME_FOLDER, IDC_CUSTOM_PATH, IDC_CUSTOM_PATH);
            SetDlgItemTextW(d, IDC_CUSTOM_FOLDER, L"Z:\\x");
        },
        IDCANCEL);
    EXPECT_TRUE(options.sortByLastNumber);
    EXPECT_FALSE(app.customOutputDir);
    EXPECT_EQ(listedPaths(), before);

    // Save: the key changed with Auto checked re-sorts; the folder is kept as typed.
    runModal(
        window, IDM_SETTINGS,
        [&](HWND d) {
            CheckDlgButton(d, IDC_SORT_BY_NUMBER, BST_UNCHECKED);
            CheckDlgButton(d, IDC_CLEAR_AFTER_JOIN, BST_UNCHECKED);
            CheckDlgButton(d, IDC_MISSING_BEFORE_JOIN, BST_CHECKED);
            CheckRadioButton(d, IDC_SAME_FOLDER, IDC_CUSTOM_PATH, IDC_CUSTOM_PATH);
            SendMessageW(d, WM_COMMAND, IDC_CUSTOM_PATH, 0);
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_CUSTOM_FOLDER)));
            SetDlgItemTextW(d, IDC_CUSTOM_FOLDER, L" Z:\\not checked ");
        },
        IDOK);
    EXPECT_FALSE(options.sortByLastNumber);
    EXPECT_EQ(listedPaths()[0], u16(dir.file(L"f.10")));
    EXPECT_FALSE(options.clearListAfterJoin);
    EXPECT_FALSE(menuChecked(IDM_CLEAR_AFTER_JOIN));
    EXPECT_TRUE(options.missingTestBeforeJoin);
    EXPECT_TRUE(options.customOutputFolder);
    ASSERT_TRUE(app.customOutputDir);
    EXPECT_EQ(*app.customOutputDir, u" Z:\\not checked ");
    EXPECT_EQ(app.customOutputDirLength, 17);

    // An empty folder turns the option off; unchecking an on-load test revalidates at once.
    setPartStatus(listedParts.last->item, StatusSizeMismatch);
    runModal(
        window, IDM_SETTINGS,
        [&](HWND d) {
            SetDlgItemTextW(d, IDC_CUSTOM_FOLDER, L"");
            CheckDlgButton(d, IDC_MISSING_ON_LOAD, BST_UNCHECKED);
            CheckDlgButton(d, IDC_SIZE_ON_LOAD, BST_UNCHECKED);
        },
        IDOK);
    EXPECT_FALSE(options.customOutputFolder);
    EXPECT_FALSE(app.customOutputDir);
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusOk, StatusOk, StatusOk}));
}

// The folder edit takes as much as the settings can hold: a folder of 32,766 units, whose length
// with its terminator is the largest the signed 16-bit length counts. Typed one unit longer, the
// length turned negative, and the output was proposed without the folder.
TEST_F(MainWindowTest, SettingsFolderEditTakesTheLongestFolderTheSettingsHold) {
    const std::wstring typed(32767, L'a');
    runModal(
        window, IDM_SETTINGS,
        [&](HWND d) {
            CheckRadioButton(d, IDC_SAME_FOLDER, IDC_CUSTOM_PATH, IDC_CUSTOM_PATH);
            SendMessageW(d, WM_COMMAND, IDC_CUSTOM_PATH, 0);
            SendDlgItemMessageW(d, IDC_CUSTOM_FOLDER, EM_REPLACESEL, TRUE,
                                reinterpret_cast<LPARAM>(typed.c_str()));
        },
        IDOK);
    ASSERT_TRUE(app.customOutputDir);
    EXPECT_EQ(app.customOutputDir->size(), 32766u);
    EXPECT_EQ(app.customOutputDirLength, 32767);
    EXPECT_TRUE(options.customOutputFolder);
}

// The folder browser of "..." belongs to the Settings dialog: while it is open the dialog
// beneath cannot be used, and Save cannot run.
TEST_F(MainWindowTest, SettingsFolderBrowserIsOwnedByTheSettingsDialog) {
    HWND settings = nullptr, owner = nullptr;
    bool settingsEnabled = true;
    runModal(
        window, IDM_SETTINGS,
        [&](HWND d) {
            settings = d;
            runModal(
                d, IDC_BROWSE_FOLDER,
                [&](HWND browser) {
                    owner = GetWindow(browser, GW_OWNER);
                    settingsEnabled = IsWindowEnabled(d);
                },
                IDCANCEL);
        },
        IDCANCEL);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(owner, settings);
    EXPECT_FALSE(settingsEnabled);
}

TEST_F(MainWindowTest, SettingsRefusedDuringAJoin) {
    app.joinBusy = true;
    command(IDM_SETTINGS); // returns at once: no dialog opens
    app.joinBusy = false;
    EXPECT_EQ(statusText(), L"Join operation is in progress!");
}

namespace {
// The file dialogs' file name field (the explorer-style template's combo box, or its edit).
void typeFileName(HWND dialog, const std::wstring& path) {
    SetDlgItemTextW(dialog, 1148, path.c_str());
    SetDlgItemTextW(dialog, 1152, path.c_str());
}
} // namespace

TEST_F(MainWindowTest, BrowsePutsTheChosenPathWhichTheNextRefreshReplaces) {
    TempDir dir;
    addFiles({dir.write(L"v.avi.001", 5), dir.write(L"v.avi.002", 5)});
    std::wstring proposed;
    runModal(
        window, IDC_BROWSE,
        [&](HWND d) {
            proposed = windowText(GetDlgItem(d, 1148)) + windowText(GetDlgItem(d, 1152));
            typeFileName(d, dir.file(L"chosen.avi"));
        },
        IDOK);
    EXPECT_NE(proposed.find(L"v.avi"), std::wstring::npos) << proposed;
    EXPECT_EQ(outputPath(), dir.file(L"chosen.avi"));
    EXPECT_EQ(SendMessageW(app.outputPathEdit, EM_GETMODIFY, 0, 0), 0); // set, not typed
    refreshList();
    EXPECT_EQ(outputPath(), dir.file(L"v.avi"));
    runModal(
        window, IDC_BROWSE, [&](HWND) {}, IDCANCEL);
    EXPECT_EQ(outputPath(), dir.file(L"v.avi"));
}

// The Save dialog opens where the output goes, with its name: a Save of what it offers keeps
// the output there, for a derived path, for a typed one in another folder and for a relative
// one, which goes beside the first part wherever the current directory is.
TEST_F(MainWindowTest, BrowseOpensInTheOutputPathsFolderWithItsName) {
    TempDir dir, other;
    addFiles({dir.write(L"v.avi.001", 5), dir.write(L"v.avi.002", 5)});
    const CurrentDirectory elsewhere(other.path()); // the dialog must not open here
    struct Row {
        const wchar_t* name;
        std::wstring typed; // empty: the derived path
        std::wstring folder;
        std::wstring file;
    } rows[] = {
        {L"derived", L"", dir.path(), L"v.avi"},
        {L"typed", dir.file(L"x"), dir.path(), L"x"}, // moved away from by the last Save
        {L"typed elsewhere", other.file(L"x.bin"), other.path(), L"x.bin"},
        {L"typed relative", L"sub\\x.bin", dir.file(L"sub"), L"x.bin"}, // beside the first part
        {L"bare name", L"y.bin", dir.path(), L"y.bin"},
    };
    ASSERT_TRUE(CreateDirectoryW(dir.file(L"sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(other.file(L"sub").c_str(), nullptr));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (!r.typed.empty())
            typeOutputPath(r.typed);
        std::wstring folder, name;
        runModal(
            window, IDC_BROWSE,
            [&](HWND d) {
                std::vector<wchar_t> buffer(32768);
                if (SendMessageW(d, CDM_GETFOLDERPATH, buffer.size(),
                                 reinterpret_cast<LPARAM>(buffer.data())) > 0)
                    folder = buffer.data();
                name = windowText(GetDlgItem(d, 1148)) + windowText(GetDlgItem(d, 1152));
                if (name.empty()) // what the test expects, so that Save ends the dialog
                    typeFileName(d, r.file);
            },
            IDOK);
        EXPECT_EQ(folder, r.folder);
        EXPECT_EQ(name, r.file);
        EXPECT_EQ(outputPath(), r.folder + L"\\" + r.file);
    }
}

// The about box's texts and the file dialogs' filter names are the catalogue's, in the
// interface's language.
TEST_F(MainWindowTest, AboutBoxAndFileDialogTextsFollowTheLanguage) {
    setCatalogueText(Section::About, 2, u"Fügt Teile zusammen.");
    setCatalogueText(Section::About, 3, u"Fassung %s");
    setCatalogueText(Section::Messages, msg::FilterAll, u"Alle (*.*)");
    setCatalogueText(Section::Messages, msg::FilterFirstParts, u"Teil 001 (*.001)");
    std::wstring description, version;
    runModal(
        window, IDM_ABOUT,
        [&](HWND d) {
            description = windowText(GetDlgItem(d, IDC_ABOUT_DESCRIPTION));
            version = windowText(GetDlgItem(d, IDC_ABOUT_VERSION));
        },
        IDCANCEL);
    EXPECT_EQ(description, L"Fügt Teile zusammen.");
    EXPECT_EQ(version, L"Fassung " KELVANE_VERSION_TEXT);
    const auto filterNames = [](HWND d) {
        std::vector<std::wstring> names;
        HWND types = GetDlgItem(d, 1136); // the "Files of type" box
        for (int i = 0; i < int(SendMessageW(types, CB_GETCOUNT, 0, 0)); ++i) {
            wchar_t text[256] = {};
            if (SendMessageW(types, CB_GETLBTEXTLEN, i, 0) < 256)
                SendMessageW(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            names.push_back(text);
        }
        return names;
    };
    std::vector<std::wstring> openNames, saveNames;
    runModal(
        window, IDC_ADD_FILES, [&](HWND d) { openNames = filterNames(d); }, IDCANCEL);
    runModal(
        window, IDC_BROWSE, [&](HWND d) { saveNames = filterNames(d); }, IDCANCEL);
    resetCatalogue();
    EXPECT_EQ(openNames, (std::vector<std::wstring>{L"Alle (*.*)", L"Teil 001 (*.001)"}));
    EXPECT_EQ(saveNames, (std::vector<std::wstring>{L"Alle (*.*)"}));
}

// A file dialog would move the current directory to the folder chosen in it, and a path kept
// relative would then name another file.
TEST_F(MainWindowTest, FileDialogsLeaveTheCurrentDirectory) {
    TempDir start, chosen;
    chosen.write(L"p.001", 5);
    const CurrentDirectory inStart(start.path());
    // The user goes to the other folder in the dialog (a folder typed and confirmed opens
    // it), then names the file there.
    const auto chooseIn = [&](const std::wstring& name) {
        return [&, name](HWND d) {
            typeFileName(d, chosen.path());
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
            typeFileName(d, name);
        };
    };
    runModal(window, IDC_ADD_FILES, chooseIn(L"p.001"), IDOK);
    EXPECT_EQ(listedPaths(), std::vector<std::u16string>{u16(chosen.file(L"p.001"))});
    EXPECT_EQ(currentDirectory(), start.path());
    runModal(window, IDC_BROWSE, chooseIn(L"out"), IDOK);
    EXPECT_EQ(outputPath(), chosen.file(L"out"));
    EXPECT_EQ(currentDirectory(), start.path());
}

TEST_F(MainWindowTest, AddFilesDialogLoadsTheSeriesOfOneFirstPart) {
    TempDir dir;
    for (auto n : {L"d.001", L"d.002", L"d.003"})
        dir.write(n, 5);
    runModal(
        window, IDC_ADD_FILES, [&](HWND d) { typeFileName(d, dir.file(L"d.001")); }, IDOK);
    EXPECT_EQ(listedParts.count, 3u);
    EXPECT_EQ(statusText(), L"Files auto loaded: 3");
    runModal(
        window, IDC_ADD_FILES, [&](HWND d) { typeFileName(d, dir.file(L"d.002")); }, IDOK);
    EXPECT_EQ(listedParts.count, 4u); // a non-empty list: only that file
    runModal(
        window, IDC_ADD_FOLDER, [&](HWND) {}, IDCANCEL);
    EXPECT_EQ(listedParts.count, 4u);
}

// Far more long names than a buffer of 5000 units holds, chosen at once.
TEST_F(MainWindowTest, AddFilesTakesASelectionOfManyLongNames) {
    TempDir dir;
    const std::wstring stem(80, L'n');
    std::wstring typed;
    for (int i = 1; i <= 150; ++i) {
        wchar_t ordinal[8];
        swprintf(ordinal, 8, L".%03d", i);
        dir.write(stem + ordinal, 3);
        typed += L"\"" + stem + ordinal + L"\" ";
    }
    runModal(
        window, IDC_ADD_FILES,
        [&](HWND d) {
            typeFileName(d, dir.path());
            SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(d, IDOK)));
            typeFileName(d, typed);
        },
        IDOK);
    EXPECT_EQ(listedParts.count, 150u);
    EXPECT_EQ(statusText(), L"Files added: 150");
}
