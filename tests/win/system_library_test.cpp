// The system DLLs loaded on first use: a function is found in the system folder, and a DLL or a
// function that cannot be had is told to the user and leaves the program running.
#include "ui/win/system_library.h"

#include "win_test_support.h"

#include <commdlg.h>

TEST_F(MainWindowTest, SystemFunctionFoundInTheSystemFolder) {
    DialogAnswerer answerer({});
    EXPECT_NE(systemFunction<decltype(GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW"),
              nullptr);
    EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(MainWindowTest, SystemFunctionThatCannotBeHadIsTold) {
    struct Row {
        const wchar_t* dll;
        const char* function;
    };
    for (const Row& row : {Row{L"kelvane-no-such.dll", "GetOpenFileNameW"},
                           Row{L"comdlg32.dll", "NoSuchFunction"}}) {
        SCOPED_TRACE(row.function);
        DialogAnswerer answerer({IDOK});
        EXPECT_EQ(systemProcedure(row.dll, row.function), nullptr);
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].text,
                  std::wstring(row.dll) +
                      L" cannot be loaded from the Windows system folder: this command is not "
                      L"available.");
        EXPECT_TRUE(IsWindow(window));
    }
}
