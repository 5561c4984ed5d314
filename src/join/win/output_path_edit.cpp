#include "join/win/output_path_edit.h"

#include "app/win/app_state.h"
#include "app/win/status_line.h"
#include "app/win/wide.h"
#include "i18n/catalogue.h"
#include "join/output_path.h"
#include "res/resource.h"

#include <commdlg.h>

namespace {

// A text the program sets never counts as typed.
void setEditText(const std::u16string& text) {
    SetWindowTextW(app.outputPathEdit, wide(text));
    SendMessageW(app.outputPathEdit, EM_SETMODIFY, FALSE, 0);
}

std::u16string derivedPath(const PartItem& first) {
    const char16_t* suffix = catalogueText(Section::Messages, msg::OutputSuffix);
    if (!options.customOutputFolder)
        return defaultOutputPath(first, suffix);
    const std::u16string folder = app.customOutputDir.value_or(u"");
    return customOutputPathFor(first, folder, app.customOutputDirLength, suffix).value_or(u"");
}

} // namespace

void refreshOutputPath() {
    if (!app.parts.first) {
        setEditText(u"");
        return;
    }
    const bool modified = SendMessageW(app.outputPathEdit, EM_GETMODIFY, 0, 0) != 0;
    const int length = GetWindowTextLengthW(app.outputPathEdit);
    if (modified && length == 0)
        app.typedOutputPath.reset();
    if (isChecked(IDC_APPEND)) {
        if (modified) {
            app.typedOutputPath.reset();
            if (length > 0)
                app.typedOutputPath = controlText(app.outputPathEdit);
        }
        setEditText(app.parts.first->item.path);
    } else if (app.typedOutputPath) {
        setEditText(*app.typedOutputPath);
    } else {
        setEditText(derivedPath(app.parts.first->item));
    }
}

void browseOutputPath() {
    if (refuseWhileJoining())
        return;
    wchar_t file[512] = {};
    if (app.parts.first) {
        const std::u16string base = baseNameOf(app.parts.first->item);
        lstrcpynW(file, wide(base), 512);
    }
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = mainWindow;
    dialog.lpstrFilter = L"All (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = 511;
    // The dialog would otherwise move the current directory to the chosen folder.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (GetSaveFileNameW(&dialog) != 1)
        return;
    setEditText(utf16(file));
    if (app.stickyStatus)
        showReady();
}

void toggleAppend() {
    if (refuseWhileJoining())
        return;
    const bool append = isChecked(IDC_APPEND);
    EnableWindow(app.outputPathEdit, !append);
    EnableWindow(app.browseButton, !append);
    refreshOutputPath();
}
