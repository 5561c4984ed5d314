/*
 * Converts the settings record and the strings file to bytes and back, working on memory only.
 * Numbers and UTF-16 units are stored low byte first, through shifts, so the layout depends
 * neither on the machine's byte order nor on struct padding. Both directions of the record share
 * one table of flag offsets, so a flag cannot be written at one place and read at another. The
 * strings file is a run of records, each a 16-bit type, a 16-bit length in units and a
 * zero-terminated text.
 */
#include "settings/settings_record.h"

#include <cstring>

namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The one-byte flags and their offsets.
template <typename Record, typename Visit> void eachFlag(Record& r, Visit visit) {
    // An offset is part of the stored format: moving one makes existing files load wrongly. The
    // jump from 22 to 36 leaves room for the three 32-bit numbers at 24, 28 and 32.
    visit(4, r.autoSort);
    visit(5, r.appendToFirst);
    visit(6, r.clearListAfterJoin);
    visit(7, r.alwaysOnTop);
    visit(8, r.crcChecked);
    visit(9, r.md5Checked);
    visit(10, r.hashPanelShown);
    visit(11, r.exitChecked);
    visit(12, r.openFileChecked);
    visit(13, r.autoLoadDisabled);
    visit(14, r.recurseSubfolders);
    visit(15, r.deletePartsChecked);
    visit(16, r.openFolderChecked);
    visit(17, r.useRecycleBin);
    visit(18, r.sortByWholePath);
    visit(19, r.missingTestOnLoadOff);
    visit(20, r.sizeTestOnLoadOff);
    visit(21, r.customOutputFolder);
    visit(22, r.rememberWindowPosition);
    visit(36, r.missingTestBeforeJoin);
    visit(37, r.sizeTestBeforeJoin);
}

} // namespace

std::array<uint8_t, settingsRecordSize> encodeSettingsRecord(const SettingsRecord& record) {
    // Zeroed first, so the bytes that no field uses (23, 38 and 39) are written as 0.
    std::array<uint8_t, settingsRecordSize> bytes{};
    put16(&bytes[0], record.version);
    put16(&bytes[2], uint16_t(record.subVersion));
    eachFlag(record, [&](int offset, bool flag) { bytes[offset] = flag ? 1 : 0; });
    put32(&bytes[24], uint32_t(record.windowLeft));
    put32(&bytes[28], uint32_t(record.windowTop));
    put32(&bytes[32], record.languageId);
    return bytes;
}

std::optional<SettingsRecord> decodeSettingsRecord(const uint8_t* data, size_t size) {
    if (size < 8)
        return std::nullopt;
    uint8_t bytes[settingsRecordSize] = {};
    // The zeroed copy lets the fixed offsets below be read from a short file. With 24 bytes given,
    // the flags up to offset 22 are read, but the window position and the language become 0, not
    // the defaults of SettingsRecord.
    std::memcpy(bytes, data, size < settingsRecordSize ? size : settingsRecordSize);
    SettingsRecord r;
    r.version = get16(&bytes[0]);
    if (r.version != 1)
        return std::nullopt;
    r.subVersion = int16_t(get16(&bytes[2]));
    // Any nonzero byte counts as true, though the encoder writes only 0 or 1.
    eachFlag(r, [&](int offset, bool& flag) { flag = bytes[offset] != 0; });
    r.windowLeft = int32_t(get32(&bytes[24]));
    r.windowTop = int32_t(get32(&bytes[28]));
    r.languageId = get32(&bytes[32]);
    return r;
}

std::vector<uint8_t> encodeStringsFile(const std::u16string* folder,
                                       std::u16string_view languageFile) {
    // A longer folder than its record can count is not stored.
    const bool stored = folder && !folder->empty() && folder->size() <= longestRecordText;
    // The terminator is counted, so the longest folder gives 32,766 + 1 = 32,767, the largest
    // value the decoder's int16_t can hold. The folder "C:" gives 3.
    const uint16_t length = stored ? uint16_t(folder->size() + 1) : 0;
    std::vector<uint8_t> bytes(4);
    put16(&bytes[0], 1);
    put16(&bytes[2], length);
    if (length)
        for (char16_t c : *folder) {
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
    // Written even for length 0, so a file without a folder still has a 6-byte first record. The
    // decoder counts on these two bytes.
    bytes.push_back(0);
    bytes.push_back(0);
    if (languageFile.empty() || languageFile.size() > longestRecordText)
        return bytes;
    const size_t at = bytes.size();
    // The header's place is kept as an index, since growing the vector may move its bytes.
    bytes.resize(at + 4);
    put16(&bytes[at], 2);
    put16(&bytes[at + 2], uint16_t(languageFile.size() + 1));
    for (char16_t c : languageFile) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(uint8_t(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

StringsFileContent decodeStringsFile(const uint8_t* bytes, size_t size) {
    StringsFileContent content;
    size_t at = 0;
    // The subtraction is unsigned, so `at` must not pass `size`. It cannot: four bytes are known
    // to be there before the header is skipped, and a text is skipped only when all of it is
    // present.
    while (size - at >= 4) {
        const uint16_t type = get16(bytes + at);
        const int16_t length = int16_t(get16(bytes + at + 2));
        at += 4;
        if (length < 0)
            break;
        // Length 0 still takes two bytes, for the lone terminator.
        const size_t textBytes = length == 0 ? 2 : size_t(length) * 2;
        const size_t available = size - at < textBytes ? size - at : textBytes;
        if (type == 1) {
            // A later type-1 record replaces an earlier one completely, even when it holds no
            // folder.
            content.folderLength = length;
            content.hasFolder = false;
            content.folder.clear();
            if (length > 0) {
                // Keep what was read of a cut text; the last unit is the terminator.
                size_t units = available / 2;
                // Only a complete text ends in its terminator. With length 5, ten bytes give 5
                // units and 4 are kept; seven bytes give 3 units, all of them text, and the odd
                // byte is dropped.
                if (units == size_t(length))
                    --units;
                for (size_t i = 0; i < units; ++i) {
                    char16_t c = char16_t(get16(bytes + at + 2 * i));
                    if (c == 0)
                        break;
                    content.folder += c;
                }
                // A text that ends at once is no folder, as an empty one is not stored.
                content.hasFolder = !content.folder.empty();
                // Counted again from what was kept, since a cut or an early zero makes the stored
                // length too large: 3 units kept out of a stored length of 5 give 4.
                content.folderLength =
                    content.hasFolder ? int16_t(content.folder.size() + 1) : int16_t(0);
            }
        }
        // Unlike the folder, a cut name is ignored, because part of a file name could name a
        // different file.
        if (type == 2 && length > 0 && available == textBytes) {
            content.languageFile.clear();
            for (size_t i = 0; i + 1 < size_t(length); ++i) {
                const char16_t c = char16_t(get16(bytes + at + 2 * i));
                if (c == 0)
                    break;
                content.languageFile += c;
            }
        }
        if (available < textBytes)
            break;
        // Reached for unknown types too, which are passed over by their length.
        at += textBytes;
    }
    return content;
}
