// Every way parts enter the list.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

void addPart(int32_t position, const std::u16string& path, uint64_t size);
void addPartInFolder(const std::u16string& folder, int32_t position, const std::u16string& name,
                     uint64_t size);
void reportAdded(uint32_t count, bool autoLoaded);
// Loads the series of a first part; false when the path was added as a single file.
bool addSeries(const std::u16string& path, int32_t position);
void scanFolder(int32_t& position, const std::u16string& folder, bool recurse);

// `commandLine` is the whole command line, the program's own path first.
void addFromCommandLine(const wchar_t* commandLine);
void addFolderFromDialog();
void addFilesFromDialog();
void addDroppedItems(HDROP drop);
