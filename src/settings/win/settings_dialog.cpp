/*
 * Shows the Settings dialog and carries its values to and from the shared `options` and `app`
 * state. The controls are filled once as the dialog opens, and are read back only on OK, so Cancel
 * or closing the window drops the edits. Saving also brings the parts list and the main menu into
 * line with the changed options. The dialog is modal: openSettingsDialog returns only after
 * EndDialog has been called.
 */
#include "settings/win/settings_dialog.h"

#include "base/win/wide.h"
#include "i18n/win/control_texts.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "settings/settings_record.h"
#include "ui/win/app_state.h"
#include "ui/win/dialog_placement.h"
#include "ui/win/dpi.h"
#include "ui/win/folder_browser.h"
#include "ui/win/status_line.h"

namespace {

// Ties a check box to a member of Options. The table serves only to fill the boxes: onSave reads
// each one by name, as some changes need further work, so a new row needs a line there as well.
struct OptionBox {
    int id;
    bool Options::*option;
};

constexpr OptionBox optionBoxes[] = {
    {IDC_MISSING_ON_LOAD, &Options::missingTestOnLoad},
    {IDC_SIZE_ON_LOAD, &Options::sizeTestOnLoad},
    {IDC_MISSING_BEFORE_JOIN, &Options::missingTestBeforeJoin},
    {IDC_SIZE_BEFORE_JOIN, &Options::sizeTestBeforeJoin},
    {IDC_SORT_BY_NUMBER, &Options::sortByLastNumber},
    {IDC_CLEAR_AFTER_JOIN, &Options::clearListAfterJoin},
    {IDC_NO_AUTO_LOAD, &Options::autoLoadDisabled},
    {IDC_RECURSE, &Options::recurseSubfolders},
    {IDC_REMEMBER_POSITION, &Options::rememberWindowPosition},
    {IDC_RECYCLE_BIN, &Options::useRecycleBin},
};

constexpr NameTarget settingsNames[] = {
    {IDC_BROWSE_FOLDER, Section::Settings, 19},
    {IDC_CUSTOM_FOLDER_LABEL, Section::Settings, 16},
};

// Text 0 of the section is the title, and text k + 1 belongs to settingsTargets[k], so the order
// of that array must follow the catalogue.
void applySettingsTexts(HWND dialog) {
    SetWindowTextW(dialog, wide(catalogueText(Section::Settings, 0)));
    for (int k = 0; k < settingsTargetCount; ++k)
        SetDlgItemTextW(dialog, settingsTargets[k], wide(catalogueText(Section::Settings, k + 1)));
    applyNames(dialog, settingsNames);
}

bool checked(HWND dialog, int id) {
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// Disabling the edit leaves its text in place, so switching between the two radio buttons loses
// nothing.
void enableCustomFolder(HWND dialog, bool on) {
    EnableWindow(GetDlgItem(dialog, IDC_CUSTOM_FOLDER), on);
    EnableWindow(GetDlgItem(dialog, IDC_BROWSE_FOLDER), on);
}

// The "..." button shows three dots drawn as an icon, so that its text can say what it does.
constexpr int browseIconPixels = 16;

// The icon is loaded without LR_SHARED, so it belongs to this dialog and must be destroyed by
// freeBrowseIcon. When loading fails, the button simply has no image.
void setBrowseIcon(HWND dialog) {
    const int size = scaled(browseIconPixels, windowDpi(dialog));
    if (HANDLE icon = LoadImageW(app.instance, MAKEINTRESOURCEW(IDI_BROWSE), IMAGE_ICON, size, size,
                                 LR_DEFAULTCOLOR))
        SendDlgItemMessageW(dialog, IDC_BROWSE_FOLDER, BM_SETIMAGE, IMAGE_ICON,
                            reinterpret_cast<LPARAM>(icon));
}

// The button does not own its image.
void freeBrowseIcon(HWND dialog) {
    if (const auto icon = reinterpret_cast<HICON>(
            SendDlgItemMessageW(dialog, IDC_BROWSE_FOLDER, BM_GETIMAGE, IMAGE_ICON, 0)))
        DestroyIcon(icon);
}

void onInitDialog(HWND dialog) {
    centreOver(dialog);
    // Typed text stops at 32,766 units, so that its count with the terminator still fits the
    // int16_t of customOutputDirLength and of the strings file.
    SendDlgItemMessageW(dialog, IDC_CUSTOM_FOLDER, EM_SETLIMITTEXT, longestRecordText, 0);
    setBrowseIcon(dialog);
    applySettingsTexts(dialog);
    for (const OptionBox& box : optionBoxes)
        if (options.*box.option)
            CheckDlgButton(dialog, box.id, BST_CHECKED);
    // The option alone is not enough: without a folder the dialog falls back to the same-folder
    // choice. Setting a radio button from code sends no click, so the edit and its button are
    // enabled here by hand.
    if (options.customOutputFolder && app.customOutputDir) {
        enableCustomFolder(dialog, true);
        CheckRadioButton(dialog, IDC_SAME_FOLDER, IDC_CUSTOM_PATH, IDC_CUSTOM_PATH);
    } else {
        CheckRadioButton(dialog, IDC_SAME_FOLDER, IDC_CUSTOM_PATH, IDC_SAME_FOLDER);
    }
    // Filled in even when the folder is not in use, because onSave takes the folder from this edit
    // and would otherwise forget it.
    if (app.customOutputDir)
        SetDlgItemTextW(dialog, IDC_CUSTOM_FOLDER, wide(*app.customOutputDir));
}

void onSave(HWND dialog) {
    const bool missing = checked(dialog, IDC_MISSING_ON_LOAD),
               size = checked(dialog, IDC_SIZE_ON_LOAD);
    // The list is tested again only when one of the two on-load tests changed. Both options are
    // stored first, since validateParts works with the tests in force.
    if (missing != options.missingTestOnLoad || size != options.sizeTestOnLoad) {
        options.missingTestOnLoad = missing;
        options.sizeTestOnLoad = size;
        validateParts(true);
        refreshList();
    }
    options.missingTestBeforeJoin = checked(dialog, IDC_MISSING_BEFORE_JOIN);
    options.sizeTestBeforeJoin = checked(dialog, IDC_SIZE_BEFORE_JOIN);
    const bool byNumber = checked(dialog, IDC_SORT_BY_NUMBER);
    if (byNumber != options.sortByLastNumber) {
        // Stored before sortParts runs, so that the list is sorted by the new rule. Without
        // auto-sort the present order is left alone.
        options.sortByLastNumber = byNumber;
        if (isChecked(IDC_AUTO_SORT))
            sortParts();
    }
    options.clearListAfterJoin = checked(dialog, IDC_CLEAR_AFTER_JOIN);
    // The main menu shows the same option, so its check mark has to follow.
    CheckMenuItem(app.mainMenu, IDM_CLEAR_AFTER_JOIN,
                  MF_BYCOMMAND | (options.clearListAfterJoin ? MF_CHECKED : MF_UNCHECKED));
    options.autoLoadDisabled = checked(dialog, IDC_NO_AUTO_LOAD);
    options.recurseSubfolders = checked(dialog, IDC_RECURSE);
    options.rememberWindowPosition = checked(dialog, IDC_REMEMBER_POSITION);
    options.useRecycleBin = checked(dialog, IDC_RECYCLE_BIN);
    options.customOutputFolder = checked(dialog, IDC_CUSTOM_PATH);

    // The folder is kept whichever radio button is chosen; customOutputFolder alone says whether
    // it is used. An empty edit leaves no folder and a length of 0, and turns the option off even
    // if the custom path was selected.
    app.customOutputDir.reset();
    app.customOutputDirLength = 0;
    const std::u16string folder = controlText(GetDlgItem(dialog, IDC_CUSTOM_FOLDER));
    if (!folder.empty()) {
        app.customOutputDir = folder;
        // The length counts the terminator: "D:\out" has 6 units and gives 7.
        app.customOutputDirLength = static_cast<int16_t>(folder.size() + 1);
    } else {
        options.customOutputFolder = false;
    }
}

// The browser is owned by the Settings dialog, so that the dialog cannot be used (or saved)
// while it is open.
void browseFolderInto(HWND edit) {
    if (const std::optional<std::u16string> folder = browseForFolder(GetParent(edit)))
        SetWindowTextW(edit, wide(*folder));
}

} // namespace

void openSettingsDialog() {
    if (refuseWhileJoining())
        return;
    DialogBoxParamW(app.instance, MAKEINTRESOURCEW(IDD_SETTINGS), mainWindow, settingsDialogProc,
                    0);
}

// Returns TRUE for messages dealt with here and FALSE to leave the rest to the dialog manager.
// Being noexcept, it ends the program rather than let an exception pass through the system's
// calling code.
INT_PTR CALLBACK settingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) noexcept {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog(dialog);
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_SAME_FOLDER:
        case IDC_CUSTOM_PATH:
            // Either radio button leads here, and the state of the custom one decides for both.
            enableCustomFolder(dialog, checked(dialog, IDC_CUSTOM_PATH));
            return TRUE;
        case IDC_BROWSE_FOLDER:
            browseFolderInto(GetDlgItem(dialog, IDC_CUSTOM_FOLDER));
            return TRUE;
        case IDOK:
            // Saved before EndDialog, while the controls can still be read.
            onSave(dialog);
            EndDialog(dialog, 0);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    case WM_DESTROY:
        // The child windows still exist during WM_DESTROY, so the button can still be asked for
        // its icon.
        freeBrowseIcon(dialog);
        return FALSE;
    }
    return FALSE;
}
