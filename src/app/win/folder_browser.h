// The system's folder browser, as Add Folder and the Settings dialog open it.
#pragma once

#include <optional>
#include <string>

// The chosen folder's path; none when the user cancelled or the choice has no file-system path.
std::optional<std::u16string> browseForFolder();
