/*
 * Checks which path the output edit shows: one worked out from the first part, the first part
 * itself when appending, or a path the user typed. app.typedOutputPath holds a typed path while
 * append mode covers it, and later refreshes bring it back. Outside append mode a typed path is
 * not held, and the next refresh replaces it.
 */
#include "win_test_support.h"

#include "join/win/output_path_edit.h"
#include "parts/win/list_view.h"
#include "res/resource.h"

namespace {

class OutputPathTest : public MainWindowTest {
  protected:
    TempDir dir;
};

} // namespace

TEST_F(OutputPathTest, TypedPathHeldThroughAppendOnAndOff) {
    addFiles({dir.write(L"m.avi.001", 10), dir.write(L"m.avi.002", 10)});
    EXPECT_EQ(outputPath(), dir.file(L"m.avi"));
    typeOutputPath(L"C:\\mine.avi");
    setChecked(IDC_APPEND, true);
    // Setting the box does not run its handler; the command does, as a click would.
    command(IDC_APPEND);
    EXPECT_EQ(outputPath(), dir.file(L"m.avi.001"));
    EXPECT_FALSE(IsWindowEnabled(app.outputPathEdit));
    EXPECT_FALSE(IsWindowEnabled(app.browseButton));
    setChecked(IDC_APPEND, false);
    command(IDC_APPEND);
    EXPECT_EQ(outputPath(), L"C:\\mine.avi");
    EXPECT_TRUE(IsWindowEnabled(app.outputPathEdit));
    refreshOutputPath(); // still held
    EXPECT_EQ(outputPath(), L"C:\\mine.avi");
}

TEST_F(OutputPathTest, EmptiedEditDropsTheHeldPath) {
    addFiles({dir.write(L"m.avi.001", 10)});
    // Set directly, as if append mode had been left with a typed path. Emptying the edit must then
    // clear it.
    app.typedOutputPath = u"C:\\held";
    typeOutputPath(L"");
    refreshOutputPath();
    EXPECT_FALSE(app.typedOutputPath);
    EXPECT_EQ(outputPath(), dir.file(L"m.avi"));
}

TEST_F(OutputPathTest, TypedPathInNormalModeIsReplacedAtTheNextRefresh) {
    addFiles({dir.write(L"m.avi.001", 10)});
    typeOutputPath(L"C:\\typed");
    addFiles({dir.write(L"m.avi.002", 10)});
    EXPECT_EQ(outputPath(), dir.file(L"m.avi"));
}

// With no parts there is nothing to show, but the held path must survive until the first part
// arrives.
TEST_F(OutputPathTest, EmptyListAndHeldPath) {
    app.typedOutputPath = u"C:\\held";
    refreshOutputPath();
    EXPECT_EQ(outputPath(), L"");
    EXPECT_TRUE(app.typedOutputPath);
    addFiles({dir.write(L"x.001", 10)});
    EXPECT_EQ(outputPath(), L"C:\\held");
}

TEST_F(OutputPathTest, AppendWithAnEmptyListThenParts) {
    setChecked(IDC_APPEND, true);
    command(IDC_APPEND);
    EXPECT_EQ(outputPath(), L"");
    const std::wstring first = dir.write(L"x.001", 10);
    addFiles({first});
    EXPECT_EQ(outputPath(), first);
}

TEST_F(OutputPathTest, CustomFolderAndSuffix) {
    options.customOutputFolder = true;
    app.customOutputDir = u"E:\\out\\";
    // Seven characters and the terminator.
    app.customOutputDirLength = 8;
    addFiles({dir.write(L"data", 10)});
    // "data" has no part number to strip, so a suffix forms the name.
    EXPECT_EQ(outputPath(), L"E:\\out\\data-output");
}

TEST_F(OutputPathTest, BrowseRefusedDuringAJoin) {
    app.joinBusy = true;
    command(IDC_BROWSE);
    app.joinBusy = false;
    EXPECT_EQ(statusText(), L"Join operation is in progress!");
    setChecked(IDC_APPEND, true);
    app.joinBusy = true;
    command(IDC_APPEND);
    app.joinBusy = false;
    EXPECT_TRUE(IsWindowEnabled(app.outputPathEdit)); // refused before it changed anything
}
