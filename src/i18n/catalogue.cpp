/*
 * Holds the program's English interface texts in fixed tables, one table per section, and lets
 * single texts be replaced and put back while it runs. A lookup goes from section to table to the
 * entry at position key, and hands out a plain pointer to that entry's current text. Replacing or
 * resetting a text moves the old string to a shared list instead of freeing it, so pointers handed
 * out earlier stay valid until releaseRetiredTexts is called. Further arrays pair table positions
 * with the control and command identifiers that show the texts.
 */
#include "i18n/catalogue.h"

#include "res/resource.h"

#include <vector>

namespace {

// Built-in and current text start as the same literal and the owning pointer starts null, so an
// untouched entry has nothing to free. A text split over several adjacent literals still counts as
// one macro argument.
#define E(k, text)                                                                                 \
    { k, text, text, nullptr }

CatalogueEntry controls[] = {
    E(0, u"Auto"),
    E(1, u"Add &Files"),
    E(2, u"Add Folder"),
    E(3, u"&Remove"),
    E(4, u"Remove All"),
    E(5, u"Browse"),
    E(6, u"Append to first file in the list (advanced users only!)"),
    E(7, u"Hash"),
    E(8, u"Clear"),
    E(9, u"When done:"),
    E(10, u"Open output file"),
    E(11, u"Open output folder"),
    E(12, u"Delete parts"),
    E(13, u"Exit"),
};

CatalogueEntry about[] = {
    E(0, u"About %s"),
    E(1, u"OK"),
    E(2, u"Joins the parts of a split file back into one file."),
    E(3, u"Version %s"),
};

CatalogueEntry listColumn[] = {
    E(0, u"Path"),
    E(1, u"Size"),
    E(2, u"Status"),
};

CatalogueEntry listStatusCat[] = {
    E(0, u"ok"),
    E(1, u"warning"),
    E(2, u"error"),
};

// Keys don't rise with severity: 1 to 3 and 9 are warnings, 4 to 8 and 10 are errors. A range test
// on the key can't tell the category.
CatalogueEntry listStatus[] = {
    E(0, u"ok"),
    E(1, u"warning: unexpected ordinal number"),
    E(2, u"warning: file size mismatch with first file"),
    E(3, u"warning: last file size larger than previous files"),
    E(4, u"error: file cannot be opened for writing!"),
    E(5, u"error: file cannot be opened for reading!"),
    E(6, u"error: file size changed since it was listed!"),
    E(7, u"error: does not match the checksum file"),
    E(8, u"error: file is in use by another program"),
    E(9, u"warning: damaged, repaired in the joined file"),
    E(10, u"error: not in the folder; named by the recovery set"),
};

CatalogueEntry listTooltip[] = {
    E(0, u"List of input files"),
    E(1, u"Path:\t %s\r\nSize:\t %s\r\nOrdinal:\t %d\r\nStatus:\t %s"),
};

CatalogueEntry joinButton[] = {
    E(0, u"&Stop"),
    E(1, u"&Join"),
};

// Keys 1 to 18 have a control in settingsTargets, at index key - 1; keys 0 and 19 have none there.
CatalogueEntry settings[] = {
    E(0, u"Settings"),
    E(1, u"Tests"),
    E(2, u"Test for &missing parts on load"),
    E(3, u"Test parts size &consistency on load"),
    E(4, u"Test for missing parts"),
    E(5, u"Test parts size consistency"),
    E(6, u"File List"),
    E(7, u"&Sort by using only last number in file path (faster)"),
    E(8, u"&Remove all items from list after Join"),
    E(9, u"Disable &auto load parts"),
    E(10, u"Recurse sub-&folders"),
    E(11, u"General"),
    E(12, u"Remember &window position"),
    E(13, u"Use Recycle Bin when &deleting parts"),
    E(14, u"Default output path"),
    E(15, u"Same as input folder"),
    E(16, u"Custom path"),
    E(17, u"Save"),
    E(18, u"Cancel"),
    E(19, u"Browse for the custom output folder"),
};

CatalogueEntry menu[] = {
    E(0, u"&Options"),
    E(1, u"Always on &top\tCtrl + T"),
    E(2, u"Associate with .001 files (not portable)"),
    E(3, u"Disable &hash"),
    E(4, u"&Remove all items from list after Join"),
    E(5, u"&Settings"),
    E(6, u"&Language"),
    E(7, u"&Help"),
    E(8, u"Online &Help"),
    E(9, u"&Webpage"),
    E(10, u"&About"),
};

// Lookup goes by position and doesn't read the key stored in the entry, so each msg constant has
// to equal its row's position: the row after 30 is found as key 31, whatever its constant says.
// Add new rows at the end, since one put in the middle shifts all later texts. The %d and %s are
// printf-style placeholders; a reworded entry 18 has to keep its %d before its %s.
CatalogueEntry messages[] = {
    E(0, u"Low memory?"),
    E(1, u"Can't create thread :("),
    E(2, u"Join operation is in progress, do you really want to exit (not recommended)?"),
    E(3, u"Ready"),
    E(4, u"Joining..."),
    E(5, u"Join operation is in progress!"),
    E(6, u"Files joined successfully!"),
    E(7, u"You have only one file in the list!"),
    E(8, u"You did not select any files to move!"),
    E(9, u"File list is empty, no files to join!"),
    E(10, u"File cannot be opened!"),
    E(11, u"The specified output file cannot be created!"),
    E(12, u"File write failed! Disk space low?"),
    E(13, u"Files added: %d"),
    E(14, u"Files auto loaded: %d"),
    E(15, u"Output file already exists. Do you wish to overwrite file?"),
    E(16, u"Output file path is not specified!"),
    E(17, u"Test Missing Parts"),
    E(18, u"You seem to be missing %d part(s) with ordinal(s): %s."),
    E(19, u"You seem to be missing more than %d parts with ordinals: %s."),
    E(20, u"Test Parts Size"),
    E(21, u"It seems that %d part(s) have different file size than first part, this could mean "
          u"that those parts are corrupted or do not belong in the same group. Ordinal(s) of "
          u"part(s) with different size: %s."),
    E(22, u"It seems that last part doesn't have smaller file size which could be a sign that "
          u"you are missing last part, however this is not necessarily true."),
    E(23, u"\n\nAre you sure that you wish to continue join operation?"),
    E(24, u"Custom path: \"%s\""),
    E(25, u"-output"),
    E(26, u"The output file is one of the parts in the list!"),
    E(27, u"File size changed since it was listed!"),
    E(28, u"Files joined and verified against %s."),
    E(29, u"The joined file does not match %s!"),
    E(30, u"%d part(s) do not match %s!"),
    E(msg::NotRecycledPathTooLong, u"Not deleted, path too long for the Recycle Bin: %s"),
    E(msg::NotVerifiedUnreadable, u"Not verified: %s could not be read!"),
    E(msg::NotVerifiedUnlistedParts, u"Not verified: %s names parts that are not in the list!"),
    E(msg::NotVerifiedPartsWithoutEntry,
      u"Not verified: %s has no entry for some parts in the list!"),
    E(msg::NotVerifiedOrder,
      u"Not verified: the parts are not listed once each in the order of %s!"),
    E(msg::InterruptedAppendUndone, u"%s was put back as it was before an interrupted join."),
    E(msg::FirstPartNotPutBack, u"%s could not be put back as it was before the join!"),
    E(msg::AppendRecordNotProven,
      u"%s does not fit its file, which was left as it is: remove it to append to that file!"),
    E(msg::AppendRecordStays, u"Files joined, but %s could not be removed!"),
    E(msg::PartsNotDeleted, u"Files joined, but these parts were not deleted: %s"),
    E(msg::StoppedPartOfTheParts, u"Stopped: %s holds only part of the parts."),
    E(msg::FirstPartWasInUse, u"%s was in use when it was listed: add it again to append to it!"),
    E(msg::NotVerifiedNoEntry, u"Not verified: %s has no entry for the joined file or its parts!"),
    E(msg::NotVerifiedEndNotShown, u"Not verified: the checksum files do not show that the last "
                                   u"listed part is the last one!"),
    E(msg::ListedTwice, u"%s is in the list more than once."),
    E(msg::FilterAll, u"All (*.*)"),
    E(msg::FilterFirstParts, u"Part 001 (*.001)"),
    E(msg::AssociationType, u"First part of a larger file"),
    E(msg::Par2Repaired, u"Files joined, %d slice(s) rebuilt from %s and verified."),
    E(msg::Par2Shortfall, u"Not repaired: %s needs %d more recovery slice(s)!"),
    E(msg::Par2MissingParts,
      u"%s names parts that are not in the folder: %s. They are to be rebuilt from it."),
    E(msg::Par2ShortfallMissing,
      u"Not repaired: %s needs %d more recovery slice(s); %s has zeros for missing parts!"),
    E(msg::Par2NotRebuilt, u"Not repaired: %s has zeros for missing parts!"),
    E(msg::SystemFileMissing,
      u"%s cannot be loaded from the Windows system folder: this command is not available."),
    E(msg::Par2NotChecked,
      u"Not verified: %s was changed by the repair from %s and could not be checked!"),
    E(msg::TooManyChosen, u"Too many files were chosen at once: add them in smaller groups!"),
};

CatalogueEntry tooltips[] = {
    E(0, u"* ADVANCED USERS ONLY *\r\nAppends all files to first file in the list.\r\nGood for "
         u"speed, bad if you make a mistake with file ordering in list."),
    E(1, u"Move selected file(s) up in list"),
    E(2, u"Move selected file(s) down in list"),
    E(3, u"Path where your output file will be saved"),
    E(4, u"Browse for location to save your output file"),
    E(5, u"Join files in the list"),
    E(6, u"Status"),
    E(7, u"Add files to the list"),
    E(8, u"Add all files from folder"),
    E(9, u"Remove selected items from the list"),
    E(10, u"Remove all items from the list"),
    E(11, u"Sort items in the list"),
    E(12, u"Toggle automatic sorting"),
    E(13, u"CRC32 hash"),
    E(14, u"Toggle calculation of CRC32 hash"),
    E(15, u"MD5 hash"),
    E(16, u"Toggle calculation of MD5 hash"),
    E(17, u"Clear hash values"),
    E(18, u"Delete all parts from hard drive when done (only on successful join)"),
    E(19, u"Exit when done (only on successful join)"),
    E(20, u"Open output file when done (only on successful join)"),
    E(21, u"Open output folder when done (only on successful join)"),
};

#undef E

// Taking the array by reference lets the compiler deduce N, so countOf(joinButton) is 2 and a
// plain pointer doesn't compile. The result is 16 bits wide, which limits a table to 65535
// entries.
template <size_t N> constexpr uint16_t countOf(CatalogueEntry (&)[N]) {
    return uint16_t(N);
}

// Rows are picked by the numeric value of Section, so their order has to follow that enumeration;
// two swapped rows would answer with each other's texts. The rows point at the tables above, so a
// changed text is changed in place there.
StringCatalogue theCatalogue = {{
    {u"controls", controls, countOf(controls)},
    {u"about", about, countOf(about)},
    {u"list_column", listColumn, countOf(listColumn)},
    {u"list_status_cat", listStatusCat, countOf(listStatusCat)},
    {u"list_status", listStatus, countOf(listStatus)},
    {u"list_tooltip", listTooltip, countOf(listTooltip)},
    {u"join_button", joinButton, countOf(joinButton)},
    {u"settings", settings, countOf(settings)},
    {u"menu", menu, countOf(menu)},
    {u"messages", messages, countOf(messages)},
    {u"tooltips", tooltips, countOf(tooltips)},
}};

// Replaced strings wait here because catalogueText may have given out pointers into them. When the
// vector grows, it moves the unique_ptrs and not the strings, so those pointers hold even for
// short texts stored inside the string object. No lock guards this list or the entries' owned
// strings, so setting, resetting and releasing have to be kept from running at the same time.
std::vector<std::unique_ptr<std::u16string>> retired;

// Shared by the readers and the writers. Only key is checked: ListTooltip has 2 entries, so key 1
// gives the second and key 2 gives null. The section has to be a valid enumerator, as it indexes
// the array directly.
CatalogueEntry* entryAt(Section section, unsigned key) {
    CatalogueSection& s = theCatalogue.sections[static_cast<int>(section)];
    return key < s.count ? &s.entries[key] : nullptr;
}

} // namespace

// The dialog buttons IDOK and IDCANCEL, which need <windows.h>.
constexpr int okButton = 1, cancelButton = 2;
// The menu bar's menus by position: a target below 100 is a position, not a command.
constexpr int optionsMenu = 0, languageMenu = 1, helpMenu = 2;

// Runs parallel to the controls table: index 5 is IDC_BROWSE and controls key 5 is "Browse".
// Insert or reorder in both together.
const int controlTargets[controlTargetCount] = {
    IDC_AUTO_SORT, IDC_ADD_FILES,   IDC_ADD_FOLDER,   IDC_REMOVE,     IDC_REMOVE_ALL,
    IDC_BROWSE,    IDC_APPEND,      IDC_HASH_GROUP,   IDC_CLEAR_HASH, IDC_DONE_LABEL,
    IDC_OPEN_FILE, IDC_OPEN_FOLDER, IDC_DELETE_PARTS, IDC_EXIT_DONE};
// Shifted by one against the settings table, whose key 0 is the "Settings" text and has no target
// here. Index 0, IDC_TESTS_GROUP, goes with key 1, "Tests"; index 16, okButton, goes with key 17,
// "Save".
const int settingsTargets[settingsTargetCount] = {IDC_TESTS_GROUP,
                                                  IDC_MISSING_ON_LOAD,
                                                  IDC_SIZE_ON_LOAD,
                                                  IDC_MISSING_BEFORE_JOIN,
                                                  IDC_SIZE_BEFORE_JOIN,
                                                  IDC_LIST_GROUP,
                                                  IDC_SORT_BY_NUMBER,
                                                  IDC_CLEAR_AFTER_JOIN,
                                                  IDC_NO_AUTO_LOAD,
                                                  IDC_RECURSE,
                                                  IDC_GENERAL_GROUP,
                                                  IDC_REMEMBER_POSITION,
                                                  IDC_RECYCLE_BIN,
                                                  IDC_OUTPUT_GROUP,
                                                  IDC_SAME_FOLDER,
                                                  IDC_CUSTOM_PATH,
                                                  okButton,
                                                  cancelButton};
// Parallel to the menu table, with commands and menu bar positions mixed: index 6 holds
// languageMenu, which is position 1, and index 8 holds the command IDM_HELP.
const int menuTargets[menuTargetCount] = {
    optionsMenu,  IDM_TOPMOST,  IDM_ASSOCIATE, IDM_DISABLE_HASH, IDM_CLEAR_AFTER_JOIN,
    IDM_SETTINGS, languageMenu, helpMenu,      IDM_HELP,         IDM_WEBPAGE,
    IDM_ABOUT};
// Parallel to the tooltips table, in an order of its own: IDC_APPEND is index 0 here but index 6
// in controlTargets, so an index from one array doesn't fit the other.
const int tooltipTargets[tooltipTargetCount] = {
    IDC_APPEND,     IDC_MOVE_UP,    IDC_MOVE_DOWN,  IDC_OUTPUT_PATH,  IDC_BROWSE,
    IDC_JOIN,       IDC_STATUS,     IDC_ADD_FILES,  IDC_ADD_FOLDER,   IDC_REMOVE,
    IDC_REMOVE_ALL, IDC_SORT,       IDC_AUTO_SORT,  IDC_CRC_RESULT,   IDC_CRC_CHECK,
    IDC_MD5_RESULT, IDC_MD5_CHECK,  IDC_CLEAR_HASH, IDC_DELETE_PARTS, IDC_EXIT_DONE,
    IDC_OPEN_FILE,  IDC_OPEN_FOLDER};

// Gives write access to the live tables. A text changed directly through it skips the retiring
// that setCatalogueText does.
StringCatalogue& catalogue() {
    return theCatalogue;
}

const CatalogueSection& catalogueSection(Section section) {
    return theCatalogue.sections[static_cast<int>(section)];
}

// An unknown key gives an empty text, not null. The pointer stays good after the entry is set or
// reset, but only until the next releaseRetiredTexts, so don't keep it beyond that.
const char16_t* catalogueText(Section section, unsigned key) {
    const CatalogueEntry* e = entryAt(section, key);
    return e ? e->current.load() : u"";
}

// Setting a text doesn't touch this one, and it points at a literal, so it stays valid for the
// whole run.
const char16_t* catalogueBuiltIn(Section section, unsigned key) {
    const CatalogueEntry* e = entryAt(section, key);
    return e ? e->builtIn : u"";
}

// An unknown key is ignored and the text dropped.
void setCatalogueText(Section section, unsigned key, std::u16string text) {
    CatalogueEntry* e = entryAt(section, key);
    if (!e)
        return;
    auto copy = std::make_unique<std::u16string>(std::move(text));
    // The entry points at the new string before the old one is retired, so a reader finds either
    // the old or the new text, both still allocated.
    e->current = copy->c_str();
    // Without this step the assignment below would free the old string while callers may still
    // hold pointers to it. On the first replacement there is nothing to retire, as the built-in
    // literal isn't owned.
    if (e->owned)
        retired.push_back(std::move(e->owned));
    e->owned = std::move(copy);
}

// Goes back to the built-in text and retires the replacement, if there is one. The move leaves
// owned null, so a second reset adds nothing to the retired list.
void resetCatalogueText(Section section, unsigned key) {
    CatalogueEntry* e = entryAt(section, key);
    if (!e)
        return;
    e->current = e->builtIn;
    if (e->owned)
        retired.push_back(std::move(e->owned));
}

void resetCatalogue() {
    // The section number is recovered from the row's address, so s has to be a reference; a copy
    // would lie outside the array. For the menu row the difference is 8, and k runs from 0 to 10.
    for (CatalogueSection& s : theCatalogue.sections)
        for (unsigned k = 0; k < s.count; ++k)
            resetCatalogueText(static_cast<Section>(&s - theCatalogue.sections), k);
}

// Call it once no pointer to a replaced text is in use any more, for example after the windows
// have been given their new texts. Texts now current are owned by their entries and stay.
void releaseRetiredTexts() {
    retired.clear();
}

// Names the entries by section and key, not by looking at the text, so the answer is the same
// after a replacement. Their built-in texts include tabs or line breaks, such as the tab before
// "Ctrl + T" in menu key 1. An entry added with such characters has to be listed here too.
bool isEscapedEntry(Section section, unsigned key) {
    return (section == Section::ListTooltip && key == 1) ||
           (section == Section::Menu && key == 1) ||
           (section == Section::Messages && key == msg::ContinueQuestion) ||
           (section == Section::Tooltips && key == 0);
}
