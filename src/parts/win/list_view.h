// The list view of the parts, its tooltips, and the commands that edit the list.
#pragma once

#include "parts/part_list.h"

#include <windows.h>

// The listed parts, in list order.
extern PartList listedParts;

// Called whenever the first listed part may have changed, as the output path derives from it;
// the main window points it at the output path edit's refresh as it is made.
extern void (*firstPartChanged)();
inline void notifyFirstPartChanged() {
    if (firstPartChanged)
        firstPartChanged();
}

// The widest a tooltip grows before its text breaks, in pixels at 96 DPI.
inline constexpr int tooltipMaxWidth = 600;

void setupTooltips();
// Hides a tip that shows, as a dialog opens over the window.
void hideTooltips();
// Cell texts, the list's search as the user types, and control tooltip texts; false for any
// other notification.
bool onNotify(NMHDR* header);

// After parts were added: the item count, the output path, the statuses, a redraw.
void refreshList();
// The list painted anew at once, or when the window is next idle.
void redrawList();
void invalidateList();
// Revalidates with the on-load tests in force.
void validateParts(bool resetWhenTestsOff = false);

void moveSelectedUp();
void moveSelectedDown();
void removeSelected();
void removeAll(bool force);
// The list emptied as Remove All empties it, painted when the window is next idle.
void emptyList();
void selectAllParts();
void sortParts();

// A row marked missing for a part that a join's recovery set names and the folder lacks, put
// in at `index` during that join; the rows go when the next join starts.
void insertMissingPart(int32_t index, std::u16string path, uint64_t size);
// Takes the rows insertMissingPart put in out of the list; true when there were any.
bool removeMissingParts();

// A join's mark of the part at `index`; its row is painted when the UI thread is next idle.
void setListedPartStatus(int32_t index, PartStatus status);
