// The string catalogue: every text the user sees, by section and three-digit key.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

enum class Section : uint16_t {
    Controls,
    About,
    ListColumn,
    ListStatusCat,
    ListStatus,
    ListTooltip,
    JoinButton,
    Settings,
    Menu,
    Messages,
    Tooltips,
};
inline constexpr int sectionCount = 11;

struct CatalogueEntry {
    uint16_t key;
    const char16_t* builtIn;
    // The text in force: builtIn itself, or a copy the entry owns. The join worker reads it
    // while a language chosen on the UI thread replaces it.
    std::atomic<const char16_t*> current;
    std::unique_ptr<std::u16string> owned;
};

struct CatalogueSection {
    const char16_t* name;
    CatalogueEntry* entries;
    uint16_t count;
};

struct StringCatalogue {
    CatalogueSection sections[sectionCount];
};

StringCatalogue& catalogue();
const CatalogueSection& catalogueSection(Section section);

// The text in force; an unknown key gives an empty text.
const char16_t* catalogueText(Section section, unsigned key);
const char16_t* catalogueBuiltIn(Section section, unsigned key);

// Makes `text` the entry's text in force. The replaced copy is retired, not freed, because
// the join worker may still be reading it; releaseRetiredTexts frees it once no join runs.
void setCatalogueText(Section section, unsigned key, std::u16string text);
void resetCatalogueText(Section section, unsigned key);
void resetCatalogue();
void releaseRetiredTexts();

// Entries whose language-file values are unescaped (they hold real control characters).
bool isEscapedEntry(Section section, unsigned key);

// Target tables: which control, dialog item or menu target shows each text.
inline constexpr int controlTargetCount = 14;
inline constexpr int settingsTargetCount = 18;
inline constexpr int menuTargetCount = 11;
inline constexpr int tooltipTargetCount = 22;
extern const int controlTargets[controlTargetCount];
extern const int settingsTargets[settingsTargetCount];
extern const int menuTargets[menuTargetCount];
extern const int tooltipTargets[tooltipTargetCount];

// Keys of the messages section, named where the code uses them.
namespace msg {
enum : unsigned {
    LowMemory = 0,
    CannotCreateThread = 1,
    ExitDuringJoin = 2,
    Ready = 3,
    Joining = 4,
    JoinInProgress = 5,
    JoinedSuccessfully = 6,
    OnlyOneFile = 7,
    NothingToMove = 8,
    ListEmpty = 9,
    CannotOpen = 10,
    CannotCreateOutput = 11,
    WriteFailed = 12,
    FilesAdded = 13,
    FilesAutoLoaded = 14,
    OverwriteQuestion = 15,
    NoOutputPath = 16,
    MissingCaption = 17,
    MissingUpTo8 = 18,
    MissingMoreThan8 = 19,
    SizeCaption = 20,
    SizesDiffer = 21,
    LastNotSmaller = 22,
    ContinueQuestion = 23,
    CustomPath = 24,
    OutputSuffix = 25,
    OutputIsAPart = 26,
    PartSizeChanged = 27,
    VerifiedAgainst = 28,
    WholeDoesNotMatch = 29,
    PartsDoNotMatch = 30,
    NotRecycledPathTooLong = 31,
    NotVerifiedUnreadable = 32,
    NotVerifiedUnlistedParts = 33,
    NotVerifiedPartsWithoutEntry = 34,
    NotVerifiedOrder = 35,
    InterruptedAppendUndone = 36,
    FirstPartNotPutBack = 37,
    AppendRecordNotProven = 38,
    AppendRecordStays = 39,
    PartsNotDeleted = 40,
    StoppedPartOfTheParts = 41,
    FirstPartWasInUse = 42,
    NotVerifiedNoEntry = 43,
    NotVerifiedEndNotShown = 44,
    ListedTwice = 45,
    FilterAll = 46,
    FilterFirstParts = 47,
    AssociationType = 48,
    Par2Repaired = 49,
    Par2Shortfall = 50,
    Par2MissingParts = 51,
    Par2ShortfallMissing = 52,
    Par2NotRebuilt = 53,
    SystemFileMissing = 54,
    Par2NotChecked = 55,
    TooManyChosen = 56,
};
}
