// The output path edit: its derived text, the Browse dialog and append mode.
#pragma once

void refreshOutputPath();
void browseOutputPath();
void toggleAppend();
