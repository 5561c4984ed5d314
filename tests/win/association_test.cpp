#include "win_test_support.h"

#include "res/resource.h"
#include "settings/win/association.h"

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

void setDefault(HKEY root, const std::wstring& path, const std::wstring& value) {
    HKEY key;
    RegCreateKeyExW(root, classesPath(root, path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                    nullptr);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * 2));
    RegCloseKey(key);
}

void removeAll() {
    for (HKEY root : {user, machine})
        for (const wchar_t* key : {L".001", progId})
            RegDeleteTreeW(root, classesPath(root, key).c_str());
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
    EXPECT_EQ(defaultValue(user, L".001"), progId); // a key with sub-keys stays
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
