#include "base/win/program_folder.h"
#include "win_test_support.h"

#include "i18n/catalogue.h"
#include "res/resource.h"
#include "settings/win/association.h"
#include "shell_recorder.h"

namespace {

const wchar_t progId[] = L"Quillmor.Kelvane.001";

// Where the association is written (the user's classes), where an earlier version wrote it
// (the machine's), and the merged view of both that the shell reads.
const HKEY user = HKEY_CURRENT_USER, machine = HKEY_LOCAL_MACHINE;
std::wstring classesPath(HKEY root, const std::wstring& path) {
    return root == HKEY_CLASSES_ROOT ? path : L"Software\\Classes\\" + path;
}

bool keyExists(HKEY root, const std::wstring& path) {
    HKEY key;
    if (RegOpenKeyExW(root, classesPath(root, path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::wstring defaultValue(HKEY root, const std::wstring& path, DWORD* type = nullptr) {
    wchar_t value[2048] = {};
    DWORD size = sizeof value;
    HKEY key;
    if (RegOpenKeyExW(root, classesPath(root, path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return L"<none>";
    RegQueryValueExW(key, nullptr, nullptr, type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return value;
}

void setValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
              const std::wstring& value) {
    HKEY key;
    RegCreateKeyExW(root, classesPath(root, path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                    nullptr);
    RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                   type == REG_NONE ? 0 : DWORD((value.size() + 1) * 2));
    RegCloseKey(key);
}

void setDefault(HKEY root, const std::wstring& path, const std::wstring& value) {
    setValue(root, path, nullptr, REG_SZ, value);
}

const wchar_t fileExts[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.001";

void setUserChoice(const std::wstring& chosen) {
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(fileExts) + L"\\UserChoice").c_str(), 0,
                    nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExW(key, L"ProgId", 0, REG_SZ, reinterpret_cast<const BYTE*>(chosen.c_str()),
                   DWORD((chosen.size() + 1) * 2));
    RegCloseKey(key);
}

void removeAll() {
    for (HKEY root : {user, machine})
        for (const wchar_t* key : {L".001", progId, L"OtherApp.001", L"Mine.001"})
            RegDeleteTreeW(root, classesPath(root, key).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, fileExts);
}

// What the system's own "reg query KEY /s" prints, with its exit code: the registry as a user
// would look at it, read by another program than the one under test.
std::string regQuery(const std::wstring& key) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return "<no pipe>";
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdOutput = start.hStdError = writeEnd;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring line = L"reg.exe query \"" + key + L"\" /s";
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &start, &process);
    CloseHandle(writeEnd);
    std::string out;
    char buffer[4096];
    DWORD got;
    while (started && ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got)
        out.append(buffer, got);
    CloseHandle(readEnd);
    if (!started)
        return "<not started>";
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return out + "exit " + std::to_string(code);
}

std::string regSnapshot() {
    std::string all;
    for (const wchar_t* key :
         {L"HKCU\\Software\\Classes\\.001", L"HKLM\\Software\\Classes\\.001",
          L"HKCU\\Software\\Classes\\Mine.001", L"HKLM\\Software\\Classes\\OtherApp.001"})
        all += regQuery(key) + "\n";
    return all;
}

class AssociationTest : public MainWindowTest {
  protected:
    void SetUp() override {
        removeAll();
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        removeAll();
    }
};

} // namespace

TEST_F(AssociationTest, RegisterThenRemoveLeavesNoKey) {
    command(IDM_ASSOCIATE);
    EXPECT_TRUE(menuChecked(IDM_ASSOCIATE));
    EXPECT_EQ(defaultValue(user, L".001"), progId);
    EXPECT_EQ(defaultValue(user, progId), L"First part of a larger file");
    const std::wstring quoted = L"\"" + modulePath() + L"\"";
    EXPECT_EQ(defaultValue(user, std::wstring(progId) + L"\\DefaultIcon"), quoted + L",0");
    DWORD type = 0;
    EXPECT_EQ(defaultValue(user, std::wstring(progId) + L"\\shell\\open\\command", &type),
              quoted + L" \"%1\"");
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    for (const wchar_t* key : {L".001", progId})
        EXPECT_FALSE(keyExists(machine, key)) << key; // nothing that needs an administrator
    recreateWindow();
    EXPECT_TRUE(menuChecked(IDM_ASSOCIATE)); // found again at start-up

    command(IDM_ASSOCIATE);
    EXPECT_FALSE(menuChecked(IDM_ASSOCIATE));
    for (HKEY root : {user, HKEY_CLASSES_ROOT})
        for (std::wstring key : {L".001", progId})
            EXPECT_FALSE(keyExists(root, key)) << key;
}

// An earlier version wrote the association for the whole machine; removing it takes those keys
// too where the rights allow (under Wine they do).
TEST_F(AssociationTest, RemovalTakesTheKeysOfAnEarlierVersion) {
    setDefault(machine, L".001", progId);
    setDefault(machine, progId, L"First part of a larger file");
    setDefault(machine, std::wstring(progId) + L"\\DefaultIcon", L"x,0");
    setDefault(machine, std::wstring(progId) + L"\\shell\\open\\command", L"x \"%1\"");
    recreateWindow();
    EXPECT_TRUE(menuChecked(IDM_ASSOCIATE)); // read from the merged view
    command(IDM_ASSOCIATE);
    EXPECT_FALSE(menuChecked(IDM_ASSOCIATE));
    for (HKEY root : {machine, HKEY_CLASSES_ROOT})
        for (std::wstring key : {L".001", progId})
            EXPECT_FALSE(keyExists(root, key)) << key;
}

TEST_F(AssociationTest, RemoveWithoutTheProgIdKeyAndWithForeignSubKeys) {
    setDefault(user, L".001", progId);
    setDefault(user, L".001\\OpenWithProgids", L"");
    CheckMenuItem(app.mainMenu, IDM_ASSOCIATE, MF_BYCOMMAND | MF_CHECKED);
    command(IDM_ASSOCIATE);
    EXPECT_FALSE(menuChecked(IDM_ASSOCIATE));
    // The key stays for the sub-key that is not ours, but no longer names the ProgID.
    EXPECT_TRUE(keyExists(user, L".001\\OpenWithProgids"));
    EXPECT_EQ(defaultValue(user, L".001"), L"");
}

TEST_F(AssociationTest, StartUpCheck) {
    struct Row {
        const char* name;
        std::wstring extensionValue;
        bool progIdKey;
        bool expected;
    } rows[] = {
        {"points elsewhere", L"Other.001", true, false},
        {"longer", std::wstring(progId) + L"x", true, false},
        {"shorter", std::wstring(progId).substr(1), true, false},
        {"ProgID key missing", progId, false, false},
        {"ours", progId, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        recreateWindow([&] {
            removeAll();
            setDefault(user, L".001", r.extensionValue);
            if (r.progIdKey)
                setDefault(user, progId, L"First part of a larger file");
        });
        EXPECT_EQ(menuChecked(IDM_ASSOCIATE), r.expected);
    }
}

// Another program handles .001 for the whole machine, and the user picked a third one of their
// own: turning the association on and off again leaves both as they were, and nothing of ours.
TEST_F(AssociationTest, OnThenOffLeavesOtherProgramsHandlersAsTheyWere) {
    struct Row {
        const char* name;
        bool userHandler;
    } rows[] = {{"machine-wide handler only", false}, {"and the user's own", true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        removeAll();
        clearShellCalls();
        setDefault(machine, L".001", L"OtherApp.001");
        setDefault(machine, L"OtherApp.001", L"Other archive");
        if (r.userHandler) {
            setDefault(user, L".001", L"Mine.001");
            setValue(user, L".001\\OpenWithProgids", L"Mine.001", REG_NONE, L"");
            setDefault(user, L"Mine.001", L"My archive");
        }
        recreateWindow();
        EXPECT_FALSE(menuChecked(IDM_ASSOCIATE));
        const std::string before = regSnapshot();
        ASSERT_NE(before.find("OtherApp.001"), std::string::npos) << before;

        command(IDM_ASSOCIATE);
        EXPECT_TRUE(menuChecked(IDM_ASSOCIATE));
        EXPECT_EQ(defaultValue(user, L".001"), progId);
        EXPECT_EQ(defaultValue(machine, L".001"), L"OtherApp.001");
        const std::string on = regQuery(L"HKCU\\Software\\Classes\\.001");
        EXPECT_NE(on.find("Quillmor.Kelvane.001    REG_NONE"), std::string::npos) << on;
        if (r.userHandler) {
            EXPECT_NE(on.find("Mine.001    REG_NONE"), std::string::npos) << on;
        }
        EXPECT_TRUE(shellCalls().empty()); // no choice of the user's stands in the way

        recreateWindow();
        EXPECT_TRUE(menuChecked(IDM_ASSOCIATE));
        command(IDM_ASSOCIATE);
        EXPECT_FALSE(menuChecked(IDM_ASSOCIATE));
        EXPECT_EQ(regSnapshot(), before);
        EXPECT_EQ(regQuery(L"HKCU\\Software\\Classes\\Quillmor.Kelvane.001").find("exit 0"),
                  std::string::npos);
        EXPECT_FALSE(keyExists(user, progId));
        EXPECT_EQ(keyExists(user, L".001"), r.userHandler);
    }
}

TEST_F(AssociationTest, TheTypeIsNamedInTheInterfacesLanguage) {
    setCatalogueText(Section::Messages, msg::AssociationType, u"Erster Teil einer größeren Datei");
    command(IDM_ASSOCIATE);
    resetCatalogue();
    EXPECT_EQ(defaultValue(user, progId), L"Erster Teil einer größeren Datei");
}

// The menu shows what Explorer does: a choice the user made in Explorer wins over the classes,
// and only Windows' own chooser lets the user change it.
TEST_F(AssociationTest, TheUsersChoiceInExplorerDecides) {
    clearShellCalls();
    setUserChoice(L"Other.001");
    command(IDM_ASSOCIATE);
    EXPECT_EQ(defaultValue(user, L".001"), progId);
    ASSERT_EQ(shellCalls().size(), 1u);
    EXPECT_EQ(shellCalls()[0].what, L"choose");
    EXPECT_EQ(shellCalls()[0].file, L".001");
    EXPECT_EQ(shellCalls()[0].owner, window);
    EXPECT_FALSE(menuChecked(IDM_ASSOCIATE)); // the chooser was left with the other program

    setUserChoice(progId); // as the chooser would have made it
    recreateWindow();
    EXPECT_TRUE(menuChecked(IDM_ASSOCIATE));
    command(IDM_ASSOCIATE);
    EXPECT_FALSE(menuChecked(IDM_ASSOCIATE)); // our ProgID is gone, so the choice opens nothing
    EXPECT_FALSE(keyExists(user, L".001"));
    clearShellCalls();
}
