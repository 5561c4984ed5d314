#include "settings/win/association.h"

#include "base/win/handles.h"
#include "base/win/program_folder.h"
#include "base/win/wide.h"
#include "i18n/catalogue.h"
#include "res/resource.h"
#include "ui/win/app_state.h"
#include "ui/win/shell_launch.h"

#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t progId[] = L"Quillmor.Kelvane.001";
constexpr wchar_t extension[] = L".001";
constexpr wchar_t openWithProgIds[] = L"OpenWithProgids";
// The value the user's .001 default held before it named ours, kept in our ProgID key so that
// turning the association off gives it back.
constexpr wchar_t previousDefault[] = L"PreviousDefault";
// Where Explorer keeps the program the user chose for .001; only the user can change it.
constexpr wchar_t userChoice[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.001\\UserChoice";

// The user's own classes (what HKEY_CLASSES_ROOT shows that user first) and the machine's.
// Only the user's are written: the machine's are other programs' and need an administrator.
constexpr wchar_t classesPath[] = L"Software\\Classes";

constexpr REGSAM readWrite = KEY_READ | KEY_WRITE | DELETE;

struct RegValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

RegKey openKey(HKEY parent, const wchar_t* name, REGSAM access) {
    HKEY opened = nullptr;
    if (!parent || RegOpenKeyExW(parent, name, 0, access, &opened) != ERROR_SUCCESS)
        return RegKey();
    return RegKey(opened);
}

RegKey createKey(HKEY parent, const wchar_t* name) {
    HKEY created = nullptr;
    if (!parent || RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, readWrite,
                                   nullptr, &created, nullptr) != ERROR_SUCCESS)
        return RegKey();
    return RegKey(created);
}

// The value `name` of `key` (null: its default), none when it is absent or cannot be read.
std::optional<RegValue> readValue(HKEY key, const wchar_t* name) {
    if (!key)
        return std::nullopt;
    RegValue value;
    DWORD size = 0;
    LSTATUS result = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
    // Another program may change the value between the two calls: read until the size holds.
    for (int attempt = 0; result == ERROR_SUCCESS || result == ERROR_MORE_DATA; ++attempt) {
        if (attempt == 8)
            return std::nullopt;
        value.data.resize(size);
        result = RegQueryValueExW(key, name, nullptr, &value.type,
                                  value.data.empty() ? nullptr : value.data.data(), &size);
        if (result == ERROR_SUCCESS) {
            value.data.resize(size);
            return value;
        }
    }
    return std::nullopt;
}

bool writeValue(HKEY key, const wchar_t* name, const RegValue& value) {
    return RegSetValueExW(key, name, 0, value.type, value.data.data(),
                          static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
}

RegValue stringValue(DWORD type, const std::wstring& text) {
    const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
    return {type, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
}

bool setDefault(HKEY key, DWORD type, const std::wstring& text) {
    return writeValue(key, nullptr, stringValue(type, text));
}

// A string value naming our ProgID; ProgIDs are compared as the registry compares key names.
bool namesOurs(const std::optional<RegValue>& value) {
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ))
        return false;
    std::wstring text(reinterpret_cast<const wchar_t*>(value->data.data()),
                      value->data.size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return CompareStringOrdinal(text.c_str(), int(text.size()), progId, -1, TRUE) == CSTR_EQUAL;
}

bool isEmpty(HKEY key) {
    DWORD subKeys = 0, values = 0;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                            nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
           subKeys == 0 && values == 0;
}

void deleteKeyIfEmpty(HKEY parent, const wchar_t* name) {
    if (RegKey key = openKey(parent, name, KEY_READ); key && isEmpty(key.get())) {
        key.reset();
        RegDeleteKeyW(parent, name);
    }
}

void notifyShell() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

// What Explorer opens a .001 file with: the user's choice when there is one, else the user's
// .001 default, else the machine's.
std::optional<RegValue> effectiveHandler() {
    if (RegKey choice = openKey(HKEY_CURRENT_USER, userChoice, KEY_QUERY_VALUE))
        if (std::optional<RegValue> chosen = readValue(choice.get(), L"ProgId"))
            return chosen;
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        RegKey classes = openKey(root, classesPath, KEY_QUERY_VALUE);
        RegKey ext = openKey(classes.get(), extension, KEY_QUERY_VALUE);
        if (std::optional<RegValue> value = readValue(ext.get(), nullptr))
            return value;
    }
    return std::nullopt;
}

bool progIdRegistered() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        RegKey classes = openKey(root, classesPath, KEY_QUERY_VALUE);
        if (openKey(classes.get(), progId, KEY_QUERY_VALUE))
            return true;
    }
    return false;
}

bool associated() {
    return namesOurs(effectiveHandler()) && progIdRegistered();
}

void showCheck() {
    CheckMenuItem(app.mainMenu, IDM_ASSOCIATE,
                  MF_BYCOMMAND | (associated() ? MF_CHECKED : MF_UNCHECKED));
}

bool writeProgId(HKEY classes) {
    const std::wstring path = modulePath();
    if (path.empty())
        return false;
    const std::wstring quoted = L"\"" + path + L"\"";
    RegKey prog = createKey(classes, progId);
    RegKey icon = createKey(prog.get(), L"DefaultIcon");
    RegKey command = createKey(prog.get(), L"shell\\open\\command");
    return icon && command &&
           setDefault(prog.get(), REG_SZ,
                      wide(catalogueText(Section::Messages, msg::AssociationType))) &&
           setDefault(icon.get(), REG_SZ, quoted + L",0") &&
           setDefault(command.get(), REG_EXPAND_SZ, quoted + L" \"%1\"");
}

// The user's .001 names our ProgID, which is also listed among the programs that can open it;
// what the default named before is kept first, so that no failure loses it.
bool pointExtensionAtUs(HKEY classes) {
    RegKey ext = createKey(classes, extension);
    RegKey prog = openKey(classes, progId, readWrite);
    if (!ext || !prog)
        return false;
    if (const std::optional<RegValue> before = readValue(ext.get(), nullptr); !namesOurs(before)) {
        if (before && !writeValue(prog.get(), previousDefault, *before))
            return false;
        if (!before && RegDeleteValueW(prog.get(), previousDefault) != ERROR_SUCCESS &&
            readValue(prog.get(), previousDefault))
            return false;
    }
    RegKey list = createKey(ext.get(), openWithProgIds);
    return list && writeValue(list.get(), progId, RegValue{}) &&
           setDefault(ext.get(), REG_SZ, progId);
}

void registerAssociation() {
    RegKey classes = createKey(HKEY_CURRENT_USER, classesPath);
    const bool written = writeProgId(classes.get()) && pointExtensionAtUs(classes.get());
    notifyShell();
    // Since Windows 8 only the user can change a choice made in Explorer: offer Windows' own
    // chooser, which lists us now.
    if (written && !associated() && openKey(HKEY_CURRENT_USER, userChoice, KEY_QUERY_VALUE))
        shellChooseProgram(mainWindow, extension);
    showCheck();
}

// Takes our entry out of a .001 key: the default is given `restore` when it names ours (or
// loses its value when there is none to give back), our OpenWithProgids entry goes, and each
// key goes only when nothing else is left in it. False while the default still names ours.
bool removeFromExtension(HKEY classes, const std::optional<RegValue>& restore) {
    RegKey ext = openKey(classes, extension, readWrite);
    if (!ext)
        return true;
    if (RegKey list = openKey(ext.get(), openWithProgIds, readWrite)) {
        if (RegDeleteValueW(list.get(), progId) == ERROR_SUCCESS) {
            list.reset();
            deleteKeyIfEmpty(ext.get(), openWithProgIds);
        }
    }
    if (namesOurs(readValue(ext.get(), nullptr))) {
        if (restore)
            writeValue(ext.get(), nullptr, *restore);
        else
            RegDeleteValueW(ext.get(), nullptr);
    }
    const bool released = !namesOurs(readValue(ext.get(), nullptr));
    ext.reset();
    deleteKeyIfEmpty(classes, extension);
    return released;
}

// Every failure is passed over: what cannot be removed stays, and the check mark tells.
void removeAssociation() {
    if (RegKey classes = openKey(HKEY_CURRENT_USER, classesPath, readWrite)) {
        RegKey prog = openKey(classes.get(), progId, KEY_QUERY_VALUE);
        const std::optional<RegValue> before = readValue(prog.get(), previousDefault);
        prog.reset();
        // The ProgID keeps the value to give back until .001 has it again.
        if (removeFromExtension(classes.get(), before))
            RegDeleteTreeW(classes.get(), progId);
    }
    // An earlier version wrote through HKEY_CLASSES_ROOT, which reaches the machine's classes
    // when the user may change them. Only what names our ProgID is taken, and only with rights.
    if (RegKey machine = openKey(HKEY_LOCAL_MACHINE, classesPath, readWrite)) {
        if (removeFromExtension(machine.get(), std::nullopt))
            RegDeleteTreeW(machine.get(), progId);
    }
    notifyShell();
    showCheck();
}

} // namespace

void toggleAssociation() {
    if (menuChecked(IDM_ASSOCIATE))
        removeAssociation();
    else
        registerAssociation();
}

void checkAssociation() {
    showCheck();
}
