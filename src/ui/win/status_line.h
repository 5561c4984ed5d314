// The status line: transient and sticky messages and the idle text.
#pragma once

#include "base/win/handles.h"

#include <windows.h>

#include <string>

// May be called from the join worker: the message is then handed to the UI thread.
void showStatus(const char16_t* text, COLORREF colour, bool transient);
void showReady();
// The refusal of a command while a join runs: shows the message and returns true.
bool refuseWhileJoining();
// The same for a click on a checkbox that the join read as it started, made before the window
// shows the join busy and disables the box: the click is taken back as well.
bool refuseClickWhileJoining(int checkboxId);

void onStatusTimer();
INT_PTR onCtlColorStatic(HDC dc, HWND control);

// The label is drawn here (it is owner-drawn), so that a text too wide for it still shows whole
// where it can; its window text is always the whole message. False for another control.
bool onDrawStatusLabel(const DRAWITEMSTRUCT& item);

// How the label shows its text: in the status font when the text fits, else in a smaller one
// down to the dialog font's size, and at that size shortened in the middle when it still does
// not fit.
struct StatusFit {
    HFONT font = nullptr; // the status font or `smaller`
    GdiFont smaller;
    std::u16string whole;
    std::u16string shown;
    bool shortened() const { return shown != whole; }
};
StatusFit fitStatusText();

// The tooltip over the label: the whole text while the label shows it shortened, else none.
const char16_t* statusTooltipText();
