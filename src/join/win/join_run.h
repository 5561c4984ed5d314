// The join: started and stopped from the UI thread, run on its worker thread.
#pragma once

#include <windows.h>

#include <string>

void toggleJoin();
void setBusyUi(int show);
// Returns 1 when the program is to close (a successful join with Exit checked).
int runJoin();
bool confirmSeries(bool missingTest, bool sizeTest);
void runAfterJoinActions(const std::wstring& outputPath, bool appendMode, bool clearList);
