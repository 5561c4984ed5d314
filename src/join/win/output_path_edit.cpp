#include "join/win/output_path_edit.h"

#include "base/paths.h"
#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "join/output_path.h"
#include "parts/series_rule.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "ui/win/app_state.h"
#include "ui/win/file_filter.h"
#include "ui/win/status_line.h"
#include "ui/win/system_library.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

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
    if (!listedParts.first) {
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
        setEditText(listedParts.first->item.path);
    } else if (app.typedOutputPath) {
        setEditText(*app.typedOutputPath);
    } else {
        setEditText(derivedPath(listedParts.first->item));
    }
}

// The dialog opens in the output path's folder with its file name, since a Save of what it
// offers keeps the output where it was going. The path is given whole, read as the join reads
// it (a relative one beside the first part), and the dialog then opens there whatever it last
// showed.
void browseOutputPath() {
    if (refuseWhileJoining())
        return;
    // As its disabled button: an append join writes to the first part whatever the edit says,
    // and a path chosen now would only make the edit claim otherwise.
    if (isChecked(IDC_APPEND))
        return;
    std::u16string path = controlText(app.outputPathEdit);
    if (listedParts.first) {
        const PartItem& first = listedParts.first->item;
        path = fullPathIn(folderOf(first.path), path.empty() ? derivedPath(first) : path);
    }
    // As long as a path can be (32,767 units), with room for the terminator.
    std::vector<wchar_t> file(32768, L'\0');
    if (path.size() < file.size())
        std::copy(path.begin(), path.end(), file.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = mainWindow;
    const std::wstring filter = fileFilter({{msg::FilterAll, L"*.*"}});
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = DWORD(file.size());
    // The dialog would otherwise move the current directory to the chosen folder.
    dialog.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    const auto getSaveFileName =
        systemFunction<decltype(GetSaveFileNameW)>(L"comdlg32.dll", "GetSaveFileNameW");
    if (!getSaveFileName)
        return;
    if (getSaveFileName(&dialog) != 1) {
        // Windows' dialog does not open at all on a name it cannot show (a typed '<' or '|', a
        // path longer than it takes); it then opens in the output's folder with no name.
        if (fileDialogError() != FNERR_INVALIDFILENAME)
            return;
        const std::u16string folder = folderOf(path);
        file[0] = L'\0';
        dialog.lpstrInitialDir = wide(folder);
        if (getSaveFileName(&dialog) != 1)
            return;
    }
    setEditText(utf16(file.data()));
    if (app.stickyStatus)
        showReady();
}

void toggleAppend() {
    if (refuseClickWhileJoining(IDC_APPEND))
        return;
    const bool append = isChecked(IDC_APPEND);
    EnableWindow(app.outputPathEdit, !append);
    EnableWindow(app.browseButton, !append);
    refreshOutputPath();
}
