// The 40-byte settings record and the strings file, as stored beside the executable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t settingsRecordSize = 40;
inline constexpr uint16_t settingsSubVersionWritten = 9;

// Fields as they stand in the file (the inverted bytes are kept inverted here).
struct SettingsRecord {
    uint16_t version = 1;
    int16_t subVersion = settingsSubVersionWritten;
    bool autoSort = false;
    bool appendToFirst = false;
    bool clearListAfterJoin = false;
    bool alwaysOnTop = false;
    bool crcChecked = false;
    bool md5Checked = false;
    bool hashPanelShown = false;
    bool exitChecked = false;
    bool openFileChecked = false;
    bool autoLoadDisabled = false;
    bool recurseSubfolders = false;
    bool deletePartsChecked = false;
    bool openFolderChecked = false;
    bool useRecycleBin = false;
    bool sortByWholePath = false;
    bool missingTestOnLoadOff = false;
    bool sizeTestOnLoadOff = false;
    bool customOutputFolder = false;
    bool rememberWindowPosition = false;
    int32_t windowLeft = 0;
    int32_t windowTop = 0;
    uint32_t languageId = 0x409;
    bool missingTestBeforeJoin = false;
    bool sizeTestBeforeJoin = false;
};

std::array<uint8_t, settingsRecordSize> encodeSettingsRecord(const SettingsRecord& record);

// The record from the first bytes of a file, or none when fewer than 8 bytes were read or the
// version is not 1. Bytes past those read count as 0. Byte 10 is taken as stored; the reader
// of the record applies the sub-version rules.
std::optional<SettingsRecord> decodeSettingsRecord(const uint8_t* bytes, size_t size);

// Sub-version rules.
inline bool hashDisabledByteInverted(const SettingsRecord& r) {
    return r.subVersion <= 4;
}
inline bool hasExtendedFields(const SettingsRecord& r) {
    return r.subVersion >= 6;
}

// The longest text a strings-file record holds: its length, terminator included, is read as a
// signed 16-bit count.
inline constexpr size_t longestRecordText = 32766;

struct StringsFileContent {
    bool hasFolder = false;
    std::u16string folder;
    int16_t folderLength = 0; // code units of the folder text, terminator included
    // The name of the language file in force, which its laid alone cannot tell from another
    // file with the same laid; empty: none recorded.
    std::u16string languageFile;
};

// One type-1 record from the folder text (none, or one of 32,767 units or more, which the signed
// length cannot count: length 0 and a lone terminator), then, for a language file in force, a
// type-2 record with its name; a reader that knows only type 1 passes over it by its length.
std::vector<uint8_t> encodeStringsFile(const std::u16string* folder,
                                       std::u16string_view languageFile = {});

// Reads the records; a record cut short by the end of the data, or with a negative length,
// ends the reading, and a cut folder text keeps what was read.
StringsFileContent decodeStringsFile(const uint8_t* bytes, size_t size);
