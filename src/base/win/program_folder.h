// Where the program lies: the settings and the language files are kept beside it.
#pragma once

#include <string>

// The executable's full path, or an empty text when it does not fit 1024 units.
std::wstring modulePath();

// The executable's folder with its trailing backslash; empty when the path has none.
std::wstring programFolder();
