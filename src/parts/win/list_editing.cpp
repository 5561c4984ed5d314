// The commands that move, remove, select and sort the listed parts.
#include "i18n/catalogue.h"
#include "parts/ordering.h"
#include "parts/win/list_view.h"
#include "ui/win/app_state.h"
#include "ui/win/status_line.h"

#include <commctrl.h>

namespace {

constexpr UINT fourStates = LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED;

// An index of -1 applies the state to every row, which selectAllParts and sortParts use.
void setItemState(int index, UINT state, UINT mask) {
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    SendMessageW(app.listView, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
}

UINT itemState(int index, UINT mask) {
    return static_cast<UINT>(SendMessageW(app.listView, LVM_GETITEMSTATE, index, mask));
}

int nextSelected(int after) {
    return static_cast<int>(SendMessageW(app.listView, LVM_GETNEXTITEM, after, LVNI_SELECTED));
}

// Exchanges two neighbouring parts and their list view states.
void exchangeRows(int a, int b) {
    swapParts(listedParts, a, b);
    // The states belong to rows, not to parts, so they are swapped as well to let selection and
    // focus follow the moved part.
    const UINT stateA = itemState(a, fourStates), stateB = itemState(b, fourStates);
    setItemState(a, stateB, fourStates);
    setItemState(b, stateA, fourStates);
}

// True means the caller must stop, either because a join is running or because no row is selected;
// the latter is reported in the status line.
bool refuseMoveWithoutSelection() {
    if (refuseWhileJoining())
        return true;
    if (SendMessageW(app.listView, LVM_GETSELECTEDCOUNT, 0, 0) == 0) {
        showStatus(catalogueText(Section::Messages, msg::NothingToMove), colourRed, true);
        return true;
    }
    return false;
}

void endStickyStatus() {
    if (app.stickyStatus)
        showReady();
}

} // namespace

void moveSelectedUp() {
    if (refuseMoveWithoutSelection())
        return;
    // Going from the top down, a moved row lands behind the search and is not met again: selected
    // rows 2 and 3 end up at 1 and 2.
    for (int i = nextSelected(-1); i != -1; i = nextSelected(i)) {
        if (i == 0)
            continue;
        exchangeRows(i, i - 1);
        if (i == 1)
            notifyFirstPartChanged();
    }
    endStickyStatus();
    validateParts();
    redrawList();
}

void moveSelectedDown() {
    if (refuseMoveWithoutSelection())
        return;
    // Going from the bottom up, a row moved to n + 1 is not met again. The last row has nowhere to
    // go, so the walk starts one above it, and with fewer than two parts it does not run.
    for (int n = static_cast<int>(listedParts.count) - 2; n >= 0; --n) {
        if (!(itemState(n, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        exchangeRows(n, n + 1);
        if (n == 0)
            notifyFirstPartChanged();
    }
    validateParts();
    redrawList();
    endStickyStatus();
}

void removeSelected() {
    if (refuseWhileJoining())
        return;
    // The rows below a removed one slide up, so the search resumes at the same index: with 1 and 2
    // selected, the old row 2 is found at 1.
    for (int i = nextSelected(-1); i != -1; i = nextSelected(i - 1)) {
        // The control and the list must both drop the row, or their indices no longer match.
        SendMessageW(app.listView, LVM_DELETEITEM, i, 0);
        removePartAt(listedParts, i);
        if (i == 0)
            notifyFirstPartChanged();
    }
    endStickyStatus();
    validateParts();
    redrawList();
}

void insertMissingPart(int32_t index, std::u16string path, uint64_t size) {
    insertPart(listedParts, index, false, std::move(path), size, StatusMissing, false);
    // The control is told just the new count; it asks for the row texts through partText when it
    // draws.
    SendMessageW(app.listView, LVM_SETITEMCOUNT, listedParts.count, LVSICF_NOINVALIDATEALL);
    redrawList();
}

bool removeMissingParts() {
    bool removed = false;
    // Walking backwards keeps the indices still to be checked unchanged by a removal. Redrawing is
    // left to the caller.
    for (int32_t i = int32_t(listedParts.count); i-- > 0;) {
        if (partNodeAt(listedParts, i)->item.status == StatusMissing) {
            SendMessageW(app.listView, LVM_DELETEITEM, i, 0);
            removePartAt(listedParts, i);
            removed = true;
        }
    }
    return removed;
}

void emptyList() {
    SendMessageW(app.listView, LVM_DELETEALLITEMS, 0, 0);
    clearParts(listedParts);
    SetWindowTextW(app.outputPathEdit, L"");
    endStickyStatus();
    invalidateList();
}

void removeAll(bool force) {
    // With `force` the list is emptied even during a join.
    if (!force && refuseWhileJoining())
        return;
    emptyList();
    UpdateWindow(app.listView);
}

void selectAllParts() {
    if (listedParts.count > 0)
        setItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
}

void sortParts() {
    if (refuseWhileJoining() || !listedParts.first)
        return;
    // The whole path is the key unless sorting by last number is on, when the ordinal is.
    if (sortPartList(listedParts, !options.sortByLastNumber))
        notifyFirstPartChanged();
    // Row states do not move with the sorted parts, so they are cleared; otherwise the selection
    // would mark different parts than before.
    setItemState(-1, 0, LVIS_FOCUSED | LVIS_SELECTED);
    endStickyStatus();
    validateParts();
    redrawList();
}
