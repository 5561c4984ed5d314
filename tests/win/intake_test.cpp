/*
 * Checks how parts get into the list: one by one, as a numbered series, from a folder scan, by a
 * drop or on the command line. Most tests write small files into a temporary folder, call the
 * intake function or send the window its message, and then compare the listed paths, statuses and
 * status line with what is expected. Tests that depend on the order of insertion first switch
 * automatic sorting off. The drop tests build their own handle and aim it at a list row or below
 * the rows. One test of folder entries needs no window at all.
 */
#include "win_test_support.h"

#include "base/win/folder_listing.h"
#include "intake/win/intake.h"
#include "parts/win/list_view.h"
#include "res/resource.h"
#include "ui/win/status_line.h"

#include <commctrl.h>
#include <shlobj.h>

namespace {

class IntakeTest : public MainWindowTest {
  protected:
    TempDir dir;

    // Gives full paths in the string type listedPaths() returns, so that one comparison covers the
    // folder, the names and their order.
    std::vector<std::u16string> inDir(const std::vector<std::wstring>& names) const {
        std::vector<std::u16string> out;
        for (const std::wstring& n : names)
            out.push_back(u16(dir.file(n)));
        return out;
    }
};

// A real drop handle, as the shell makes one, released by the program with DragFinish.
HDROP makeDrop(const std::vector<std::wstring>& paths, POINT at, bool nonClient = false) {
    // Starts at 1 for the extra null that ends the whole list; each path then adds its own
    // terminator. Paths of 3 and 4 characters need 1 + 4 + 5 = 10.
    size_t chars = 1;
    for (const std::wstring& p : paths)
        chars += p.size() + 1;
    // GHND zeroes the block, and the copying below relies on that: it writes no terminators,
    // neither after a path nor at the end of the list.
    HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    // Byte offset from the start of the structure to the names, which follow it directly.
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = at;
    drop->fNC = nonClient;
    drop->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(drop + 1);
    for (const std::wstring& p : paths) {
        std::copy(p.begin(), p.end(), text);
        // Steps over the path and the zero left behind it, to where the next path begins.
        text += p.size() + 1;
    }
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// A point inside list item `item` (or below the items), in main window client coordinates.
POINT pointOnItem(int item) {
    // LVM_GETITEMRECT reads from `left` which part of the item is wanted, then overwrites the
    // rectangle with the answer.
    RECT r{LVIR_BOUNDS};
    POINT p;
    if (item >= 0 &&
        SendMessageW(app.listView, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(&r))) {
        p = {r.left + 20, (r.top + r.bottom) / 2};
    } else {
        // Taken for a negative item and also when the row does not exist. Five pixels above the
        // bottom edge is below the rows only while they do not fill the view.
        GetClientRect(app.listView, &r);
        p = {r.left + 20, r.bottom - 5};
    }
    // The rectangles above are relative to the list view, while a drop's point is relative to the
    // window that gets the message.
    MapWindowPoints(app.listView, mainWindow, &p, 1);
    return p;
}

} // namespace

TEST_F(IntakeTest, SeriesLoadsOrdinalsUpToTheFirstGap) {
    for (auto n : {L"s.001", L"s.002", L"s.004", L"s.005", L"s.000", L"s.0x3"})
        dir.write(n, 10);
    // A folder bearing the next name does not count as a part, so the series ends at 002 although
    // 004 and 005 exist.
    dir.mkdir(L"s.003");
    EXPECT_TRUE(addSeries(u16(dir.file(L"s.001")), -1));
    EXPECT_EQ(listedPaths(), inDir({L"s.001", L"s.002"}));
}

// The result does not tell whether anything was added: the absent a.001 adds nothing and gives
// true, while a.002 is added and gives false.
TEST_F(IntakeTest, SeriesCases) {
    dir.write(L"a.002", 10);
    dir.write(L"a.003", 10);
    EXPECT_TRUE(addSeries(u16(dir.file(L"a.001")), -1)); // no 001: nothing, result true
    EXPECT_EQ(listedParts.count, 0u);
    EXPECT_FALSE(addSeries(u16(dir.file(L"a.002")), -1)); // added alone
    EXPECT_EQ(listedPaths(), inDir({L"a.002"}));
    EXPECT_EQ(listedParts.first->item.size, 10u);
}

TEST_F(IntakeTest, SeriesAtPositionZeroWithAutoOff) {
    setChecked(IDC_AUTO_SORT, false);
    addFiles({dir.write(L"other", 5)});
    // Written out of order, so the listing below must follow the ordinals and not the order of
    // creation. Position 0 puts the series before the part already listed.
    for (auto n : {L"q.003", L"q.001", L"q.002"})
        dir.write(n, 10);
    EXPECT_TRUE(addSeries(u16(dir.file(L"q.001")), 0));
    EXPECT_EQ(listedPaths(), inDir({L"q.001", L"q.002", L"q.003", L"other"}));
}

// Windows lists a symbolic link as the link, empty, not as the file it leads to (Wine lists the
// file): a part reached through one is measured when it is added, or it would be listed as
// empty and its join refused as changed.
TEST(FolderListing, ALinksEntryGivesNoSize) {
    // A size is high * 2^32 + low, so 1 and 7 give 4294967303. The tag counts only together with
    // the reparse point attribute: the symlink tag yields no size in the second row but 90 in the
    // last.
    struct Row {
        DWORD attributes, tag, high, low;
        std::optional<uint64_t> size;
    } rows[] = {
        {FILE_ATTRIBUTE_ARCHIVE, 0, 1, 7, (uint64_t(1) << 32) + 7},
        {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, 0, 0, std::nullopt},
        {FILE_ATTRIBUTE_REPARSE_POINT, 0, 0, 0, std::nullopt},
        {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_DEDUP, 0, 90, 90}, // holds its content
        {FILE_ATTRIBUTE_ARCHIVE, IO_REPARSE_TAG_SYMLINK, 0, 90, 90},     // no reparse point
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.low);
        WIN32_FIND_DATAW entry{};
        entry.dwFileAttributes = r.attributes;
        // In a find entry this field carries the reparse tag.
        entry.dwReserved0 = r.tag;
        entry.nFileSizeHigh = r.high;
        entry.nFileSizeLow = r.low;
        EXPECT_EQ(listedFileSize(entry), r.size);
    }
}

TEST_F(IntakeTest, AFileThatCannotBeReadStaysMarkedInAListThatIsNoSeries) {
    // The list's first part is no .001, so the series' marks are all reset after the adding.
    addFiles({dir.file(L"missing.bin"), dir.write(L"real.mkv.001", 10)});
    EXPECT_EQ(listedPaths(), inDir({L"missing.bin", L"real.mkv.001"}));
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusCannotRead, StatusOk}));
}

TEST_F(IntakeTest, UnreadablePathIsListedWithItsError) {
    // No file was written under this name, so measuring it fails; the part is still listed, with
    // the error as its status.
    addPart(-1, u16(dir.file(L"missing.001")), sizeNotGiven);
    ASSERT_EQ(listedParts.count, 1u);
    EXPECT_EQ(listedParts.first->item.status, StatusCannotRead);
    EXPECT_EQ(listedParts.first->item.size, sizeNotGiven);
    EXPECT_EQ(std::u16string(listedParts.first->item.sizeLabel), u""); // no size, no number
    EXPECT_EQ(statusText(), L"File cannot be opened!");
    EXPECT_EQ(app.statusColour, colourRed);
    // The file holds 10 bytes, so 777 shows that the given size was not replaced by a measured
    // one.
    addPart(-1, u16(dir.write(L"known", 10)), 777); // a known size is kept
    EXPECT_EQ(listedParts.first->item.size, 777u);  // sorted before x.001 by its ordinal 0
}

// A relative path is made absolute against the current directory at the moment it is added,
// whichever way it comes: alone, as a series, or on the command line.
TEST_F(IntakeTest, RelativePathsBecomeAbsoluteWhenAdded) {
    setChecked(IDC_AUTO_SORT, false);
    for (auto n : {L"r.001", L"r.002", L"lone"})
        dir.write(n, 3);
    {
        // The list is compared after this block has ended, so the paths must have been resolved
        // while the parts were being added.
        const CurrentDirectory here(dir.path());
        addPart(-1, u"lone", sizeNotGiven);
        EXPECT_TRUE(addSeries(u"r.001", -1));
        // The dot segment has to disappear too, even though there is no such file to look up.
        addPart(-1, u".\\missing", sizeNotGiven);
    }
    EXPECT_EQ(listedPaths(), inDir({L"lone", L"r.001", L"r.002", L"missing"}));

    const CurrentDirectory here(dir.path());
    // Both names are listed in the order given, and r.002 does not bring r.001 along.
    recreateWindow([] {}, std::wstring(plainCommandLine) + L" r.002 lone");
    EXPECT_EQ(listedPaths(), inDir({L"r.002", L"lone"}));
}

TEST_F(IntakeTest, PastTheTenthPartTheListViewWaitsForTheRefresh) {
    setChecked(IDC_AUTO_SORT, false);
    for (int i = 0; i < 12; ++i)
        addPart(-1, u16(dir.write(L"f" + std::to_wstring(i), 1)), sizeNotGiven);
    // The last two parts are in the list but have no row yet, so code that adds many parts has to
    // end with refreshList().
    EXPECT_EQ(itemCount(), 10);
    refreshList();
    EXPECT_EQ(itemCount(), 12);
}

// The command line's parts come in before the window shows, and the list is refreshed once at
// the end: every row is there, the output path proposed and the whole series checked.
TEST_F(IntakeTest, ManyPartsOnTheCommandLineAreListedAndCheckedTogether) {
    std::wstring arguments;
    for (int n = 1; n <= 14; ++n) {
        if (n == 12)
            continue; // missing
        wchar_t name[16];
        swprintf(name, 16, L"m.bin.%03d", n);
        // Quoted, so that a space in the temporary folder's path does not split the argument.
        arguments += L" \"" + dir.write(name, n == 11 ? 3 : 5) + L"\"";
    }
    recreateWindow([] {}, std::wstring(plainCommandLine) + arguments);
    EXPECT_EQ(itemCount(), 13);
    EXPECT_EQ(outputPath(), dir.file(L"m.bin"));
    std::vector<PartStatus> expected(13, StatusOk);
    // Index 10 is 011 because 001 is at 0. With 012 missing, 013 follows at index 11; 014 at index
    // 12 stays Ok, since it does continue from the part before it.
    expected[10] = StatusSizeMismatch;      // m.bin.011
    expected[11] = StatusUnexpectedOrdinal; // m.bin.013, after the gap
    EXPECT_EQ(listedStatuses(), expected);
    EXPECT_EQ(statusText(), L"Files added: 13");
}

TEST_F(IntakeTest, ReportAddedCounts) {
    // A known text first, so that finding it again proves that a single added file reports
    // nothing.
    showStatus(u"before", colourIdleText, true);
    reportAdded(1, false);
    EXPECT_EQ(statusText(), L"before");
    reportAdded(2, false);
    EXPECT_EQ(statusText(), L"Files added: 2");
    EXPECT_EQ(app.statusColour, colourBlue);
    reportAdded(7, true);
    EXPECT_EQ(statusText(), L"Files auto loaded: 7");
}

TEST_F(IntakeTest, FolderScanWithAndWithoutRecursion) {
    setChecked(IDC_AUTO_SORT, false);
    dir.write(L"f1", 1);
    dir.mkdir(L"sub");
    dir.write(L"sub\\g1", 1);
    dir.mkdir(L"sub\\deeper");
    dir.write(L"sub\\deeper\\h1", 1);
    // Passed by reference; -1 means adding at the end and must still be -1 after the scans.
    int32_t position = -1;
    scanFolder(position, u16(dir.path()), false);
    EXPECT_EQ(listedPaths(), inDir({L"f1"}));
    removeAll(true);
    // The trailing backslash must not show up doubled in the listed paths.
    scanFolder(position, u16(dir.path() + L"\\"), true);
    std::vector<std::u16string> got = listedPaths();
    // The order in which a folder's entries are found is up to the file system, so the paths are
    // sorted before comparing.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, inDir({L"f1", L"sub\\deeper\\h1", L"sub\\g1"}));
    EXPECT_EQ(position, -1);
}

TEST_F(IntakeTest, FolderScanDoesNotFollowDirectoryLinks) {
    dir.write(L"f1", 1);
    dir.mkdir(L"sub");
    dir.write(L"sub\\g1", 1);
    TempDir elsewhere;
    elsewhere.write(L"e1", 1);
    // Wine shows a Linux symbolic link to a folder as a folder that is a reparse point.
    DirectoryLink self(dir.file(L"self"), "."), up(dir.file(L"sub\\up"), ".."),
        out(dir.file(L"out"), unixPath(elsewhere.path()));
    ASSERT_TRUE(self.made() && up.made() && out.made());
    // Makes sure the link is seen as one; otherwise the scan below would not be testing links.
    EXPECT_TRUE(GetFileAttributesW(dir.file(L"self").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    int32_t position = -1;
    scanFolder(position, u16(dir.path()), true);
    std::vector<std::u16string> got = listedPaths();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, inDir({L"f1", L"sub\\g1"}));
}

// A folder met again under another name that is no link (here a bind mount of the tree into
// itself) is entered only once.
TEST_F(IntakeTest, FolderScanEntersEachFolderOnce) {
    dir.write(L"f1", 1);
    const std::wstring again = dir.mkdir(L"sub") + L"\\again";
    CreateDirectoryW(again.c_str(), nullptr);
    // The file f1 as seen through the mount: it appears once the mount is in place and is gone
    // after the unmount.
    const std::wstring seen = again + L"\\f1";
    if (!runUnix("/bin/mount", {"--bind", unixPath(dir.path()), unixPath(again)},
                 [&] { return fileExists(seen); }))
        GTEST_SKIP() << "cannot bind-mount here (needs root)";
    // As a local it unmounts when the test body is left, before the fixture's `dir` is destroyed
    // with the tree still mounted inside itself.
    struct Unmount {
        std::wstring at, seen;
        ~Unmount() {
            runUnix("/bin/umount", {unixPath(at)}, [&] { return !fileExists(seen); });
        }
    } unmount{again, seen};
    // The mount is no reparse point, so the check that stops at links cannot be what keeps the
    // scan from entering the tree twice.
    EXPECT_FALSE(GetFileAttributesW(again.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    int32_t position = -1;
    scanFolder(position, u16(dir.path()), true);
    EXPECT_EQ(listedPaths(), inDir({L"f1"}));
}

TEST_F(IntakeTest, FolderScanFromPositionFour) {
    setChecked(IDC_AUTO_SORT, false);
    for (int i = 0; i < 6; ++i)
        addPart(-1, u16(dir.write(L"x" + std::to_wstring(i), 1)), sizeNotGiven);
    TempDir other;
    other.write(L"n1", 1);
    other.write(L"n2", 1);
    // New files go behind index 4 and the position moves on with each: two files take indexes 5
    // and 6, the position ends at 6, and x5 moves from 5 to 7.
    int32_t position = 4;
    scanFolder(position, u16(other.path()), false);
    EXPECT_EQ(position, 6);
    EXPECT_EQ(listedParts.count, 8u);
    const std::u16string p5 = listedPaths()[5], p6 = listedPaths()[6];
    EXPECT_TRUE((p5 == u16(other.file(L"n1")) && p6 == u16(other.file(L"n2"))) ||
                (p5 == u16(other.file(L"n2")) && p6 == u16(other.file(L"n1"))));
    EXPECT_EQ(listedPaths()[7], u16(dir.file(L"x5")));
}

TEST_F(IntakeTest, DropOnAnItemInsertsAfterItInReverseOrder) {
    setChecked(IDC_AUTO_SORT, false);
    for (int i = 0; i < 5; ++i)
        addPart(-1, u16(dir.write(L"i" + std::to_wstring(i), 1)), sizeNotGiven);
    refreshList();
    const std::wstring a = dir.write(L"da", 1), b = dir.write(L"db", 1), c = dir.write(L"dc", 1);
    // The files are taken last first, each going behind the one before it: dc lands at index 2, db
    // at 3 and da at 4, and i2 moves to 5.
    SendMessageW(window, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(makeDrop({a, b, c}, pointOnItem(1))), 0);
    EXPECT_EQ(listedPaths(), inDir({L"i0", L"i1", L"dc", L"db", L"da", L"i2", L"i3", L"i4"}));
    EXPECT_EQ(statusText(), L"Files added: 3");
}

TEST_F(IntakeTest, DroppedFirstPartOnAnEmptyListLoadsItsSeries) {
    for (auto n : {L"s.001", L"s.002", L"s.003"})
        dir.write(n, 10);
    // One dropped file brings in three, and the status says "auto loaded" where a drop of several
    // files says "added".
    SendMessageW(window, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(makeDrop({dir.file(L"s.001")}, pointOnItem(-1))), 0);
    EXPECT_EQ(listedPaths(), inDir({L"s.001", L"s.002", L"s.003"}));
    EXPECT_EQ(statusText(), L"Files auto loaded: 3");
    EXPECT_EQ(app.statusColour, colourBlue);
}

TEST_F(IntakeTest, OnlyThePartThatEndsUpFirstHasItsAppendRecordLookedAt) {
    // A drop adds its files last first: the second part is first of the list for a moment.
    const std::string first = patternBytes(1000, 1), second = patternBytes(1200, 2);
    dir.writeBytes(L"s.001", first);
    dir.writeBytes(L"s.002", second);
    // One that would prove itself, were it the first part's.
    dir.writeBytes(L"s.002.kelvane-append", appendRecordFor(second.substr(0, 1000), 3000));
    SendMessageW(window, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(
                     makeDrop({dir.file(L"s.001"), dir.file(L"s.002")}, pointOnItem(-1))),
                 0);
    EXPECT_EQ(listedPaths(), inDir({L"s.001", L"s.002"}));
    // The unchanged bytes and the record still lying beside them show that the record was not
    // acted on.
    EXPECT_TRUE(readWholeFile(dir.file(L"s.002")) == second);
    EXPECT_TRUE(fileExists(dir.file(L"s.002.kelvane-append")));
    EXPECT_EQ(statusText(), L"Files added: 2");
}

TEST_F(IntakeTest, DroppedFolderAndVanishedItems) {
    setChecked(IDC_AUTO_SORT, false);
    options.recurseSubfolders = true;
    const std::wstring sub = dir.mkdir(L"tree");
    dir.write(L"tree\\t1", 1);
    dir.mkdir(L"tree\\in");
    dir.write(L"tree\\in\\t2", 1);
    // The path "gone" was never created. A drop skips it without a row, whereas addPart() lists a
    // missing file with its error.
    SendMessageW(window, WM_DROPFILES,
                 reinterpret_cast<WPARAM>(makeDrop({sub, dir.file(L"gone")}, pointOnItem(-1))), 0);
    std::vector<std::u16string> got = listedPaths();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, inDir({L"tree\\in\\t2", L"tree\\t1"}));
}

TEST_F(IntakeTest, DropOutsideTheClientAreaOrDuringAJoinAddsNothing) {
    const std::wstring f = dir.write(L"f", 1);
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({f}, {10, 10}, true)), 0);
    EXPECT_EQ(listedParts.count, 0u);
    // No join runs here; the flag alone makes the window refuse. It is cleared before the checks
    // so that nothing later meets a join in progress.
    app.joinBusy = true;
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({f}, pointOnItem(-1))), 0);
    app.joinBusy = false;
    EXPECT_EQ(listedParts.count, 0u);
    EXPECT_EQ(statusText(), L"Join operation is in progress!");
}

TEST_F(IntakeTest, AddFolderAndAddFilesRefuseDuringAJoin) {
    for (int id : {IDC_ADD_FILES, IDC_ADD_FOLDER}) {
        app.joinBusy = true;
        // Cleared in each round, or the second command could pass on the message left by the
        // first.
        showStatus(u"", colourIdleText, true);
        command(id);
        app.joinBusy = false;
        EXPECT_EQ(statusText(), L"Join operation is in progress!") << id;
    }
}

TEST_F(IntakeTest, SeriesOf999PartsAndNoMore) {
    for (int i = 1; i <= 1000; ++i) {
        wchar_t name[16];
        // Names run from n.001 to n.999 and then n.1000, whose four digits must not continue the
        // series.
        wsprintfW(name, i < 1000 ? L"n.%03d" : L"n.%04d", i);
        dir.write(name, 1);
    }
    EXPECT_TRUE(addSeries(u16(dir.file(L"n.001")), -1));
    refreshList();
    ASSERT_EQ(listedParts.count, 999u);
    EXPECT_EQ(itemCount(), 999);
    uint32_t expected = 1;
    // Following the links checks the order as well: the ordinals must be 1, 2, 3 and so on, with
    // no gap or repeat.
    for (PartNode* n = listedParts.first; n; n = n->next)
        EXPECT_EQ(n->item.ordinal, expected++);
}

TEST_F(IntakeTest, FolderOfTenThousandFiles) {
    for (int i = 0; i < 10000; ++i)
        dir.write(L"f" + std::to_wstring(i), 0);
    int32_t position = -1;
    scanFolder(position, u16(dir.path()), false);
    // Needed before counting rows, as those past the tenth wait for a refresh.
    refreshList();
    EXPECT_EQ(listedParts.count, 10000u);
    EXPECT_EQ(itemCount(), 10000);
}

TEST_F(IntakeTest, PartOverFourGibibytes) {
    // 4096 MiB + 1 MiB gives the label 4097MB. Cut to 32 bits, the size would be just 1048576. The
    // `ll` matters, as 4 << 30 does not fit an int.
    const int64_t size = (4ll << 30) + (1 << 20);
    addFiles({dir.sparse(L"big.001", size)});
    ASSERT_EQ(listedParts.count, 1u);
    EXPECT_EQ(listedParts.first->item.size, uint64_t(size));
    EXPECT_EQ(std::u16string(listedParts.first->item.sizeLabel), u"4097MB");
}

TEST_F(IntakeTest, DroppedFilePastMaxPath) {
    std::wstring folder;
    // Each round adds a 40-character folder, created at once because the next one needs its
    // parent. Stopping at 280 leaves the path well past MAX_PATH, which is 260.
    while (dir.file(folder).size() < 280) {
        folder += (folder.empty() ? L"" : L"\\") + std::wstring(40, L'd');
        dir.mkdir(folder);
    }
    const std::wstring part = dir.write(folder + L"\\deep.bin", 10);
    ASSERT_GT(part.size(), 280u);
    SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(makeDrop({part}, pointOnItem(-1))),
                 0);
    EXPECT_EQ(listedPaths(), (std::vector<std::u16string>{u16(part)}));
    EXPECT_EQ(listedStatuses(), (std::vector<PartStatus>{StatusOk}));
}
