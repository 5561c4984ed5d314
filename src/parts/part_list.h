// The ordered list of input parts and the primitive operations on it.
#pragma once

#include <cstdint>
#include <string>

enum PartStatus : uint32_t {
    StatusOk = 0,
    StatusUnexpectedOrdinal = 1,
    StatusSizeMismatch = 2,
    StatusLastLarger = 3,
    StatusCannotWrite = 4,
    StatusCannotRead = 5,
    StatusSizeChanged = 6, // a join found the part longer or shorter than listed
    StatusChecksumMismatch = 7,
    StatusInUse = 8,    // another program has it open
    StatusRepaired = 9, // damaged, and rebuilt in the output from a recovery set
    StatusMissing = 10, // not there: a join's row for a part its recovery set names
};

enum StatusCategory : uint32_t {
    CategoryOk = 0,
    CategoryWarning = 1,
    CategoryError = 2,
};

// The size with every bit set: the caller knows only the path, the size comes from the file.
inline constexpr uint64_t sizeNotGiven = ~uint64_t(0);

struct PartItem {
    uint64_t size = 0;
    uint32_t ordinal = 0;
    PartStatus status = StatusOk;
    StatusCategory category = CategoryOk;
    std::u16string path;
    char16_t sizeLabel[20] = {};
};

struct PartNode {
    PartNode* prev = nullptr;
    PartNode* next = nullptr;
    PartItem item;
};

void clearParts(struct PartList& list);

// Owns its nodes; count, first and last always describe the chain.
struct PartList {
    uint32_t count = 0;
    PartNode* first = nullptr;
    PartNode* last = nullptr;

    PartList() = default;
    PartList(const PartList&) = delete;
    PartList& operator=(const PartList&) = delete;
    ~PartList() { clearParts(*this); }
};

StatusCategory categoryOf(PartStatus status);
void setPartStatus(PartItem& item, PartStatus status);

PartItem makePartItem(std::u16string path, uint64_t size, uint32_t ordinal, PartStatus status);
uint32_t ordinalOf(std::u16string_view path);

void insertPart(PartList& list, int32_t index, bool sorted, std::u16string path, uint64_t size,
                PartStatus status, bool byWholePath);

PartNode* partNodeAt(const PartList& list, int32_t index);
const char16_t* partText(const PartList& list, int32_t index, int column);
// The hover text of one list position, or an empty text when there is no part there.
std::u16string partTooltipText(const PartList& list, int32_t index);
void swapParts(PartList& list, int32_t a, int32_t b);
// Unlinks and frees the node at `index`; false when there is none.
bool removePartAt(PartList& list, int32_t index);
