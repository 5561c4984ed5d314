#include "settings/win/association.h"

#include "app/win/app_state.h"
#include "res/resource.h"

#include <shlobj.h>

#include <string>

namespace {

constexpr wchar_t progId[] = L"Quillmor.Kelvane.001";
constexpr wchar_t typeDescription[] = L"First part of a larger file";

bool setDefaultValue(HKEY key, DWORD type, const std::wstring& value) {
    return RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
}

bool createKey(HKEY parent, const wchar_t* name, RegKey& key) {
    HKEY created = nullptr;
    const bool ok = RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                    nullptr, &created, nullptr) == ERROR_SUCCESS;
    key.reset(ok ? created : nullptr);
    return ok;
}

RegKey openKey(HKEY parent, const wchar_t* name, REGSAM access) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(parent, name, 0, access, &opened) != ERROR_SUCCESS)
        return RegKey();
    return RegKey(opened);
}

void notifyShell() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

// The keys are the user's own (what HKEY_CLASSES_ROOT shows for that user): writing through
// HKEY_CLASSES_ROOT goes to the machine's classes, which a standard user may not change.
constexpr wchar_t userClasses[] = L"Software\\Classes";

void registerAssociation() {
    const std::wstring path = modulePath();
    if (path.empty())
        return;
    const std::wstring quoted = L"\"" + path + L"\"";
    RegKey classes, extension, prog, icon, command;
    if (!createKey(HKEY_CURRENT_USER, userClasses, classes) ||
        !createKey(classes.get(), L".001", extension) ||
        !setDefaultValue(extension.get(), REG_SZ, progId))
        return;
    extension.reset();
    if (!createKey(classes.get(), progId, prog) ||
        !setDefaultValue(prog.get(), REG_SZ, typeDescription))
        return;
    if (!createKey(prog.get(), L"DefaultIcon", icon) ||
        !setDefaultValue(icon.get(), REG_SZ, quoted + L",0"))
        return;
    icon.reset();
    if (!createKey(prog.get(), L"shell\\open\\command", command) ||
        !setDefaultValue(command.get(), REG_EXPAND_SZ, quoted + L" \"%1\""))
        return;
    command.reset();
    prog.reset();
    CheckMenuItem(app.mainMenu, IDM_ASSOCIATE, MF_BYCOMMAND | MF_CHECKED);
    notifyShell();
}

// Deletes the association's keys under `root`, each only when it has no sub-keys left; every
// failure is passed over.
void removeKeys(HKEY root) {
    RegDeleteKeyW(root, L".001");
    if (RegKey prog = openKey(root, progId, DELETE | KEY_ENUMERATE_SUB_KEYS)) {
        RegDeleteKeyW(prog.get(), L"DefaultIcon");
        if (RegKey shell = openKey(prog.get(), L"shell", DELETE | KEY_ENUMERATE_SUB_KEYS)) {
            if (RegKey open = openKey(shell.get(), L"open", DELETE)) {
                RegDeleteKeyW(open.get(), L"command");
                open.reset();
                RegDeleteKeyW(shell.get(), L"open");
            }
        }
        RegDeleteKeyW(prog.get(), L"shell");
    }
    RegDeleteKeyW(root, progId);
}

// A class key as HKEY_CLASSES_ROOT shows it to the user: the user's own key where there is one,
// the machine's otherwise. Read in two steps, since not every system merges the two views.
RegKey openClassKey(const wchar_t* name) {
    if (RegKey classes = openKey(HKEY_CURRENT_USER, userClasses, KEY_QUERY_VALUE))
        if (RegKey own = openKey(classes.get(), name, KEY_QUERY_VALUE))
            return own;
    return openKey(HKEY_CLASSES_ROOT, name, KEY_QUERY_VALUE);
}

void removeAssociation() {
    if (RegKey classes = openKey(HKEY_CURRENT_USER, userClasses, KEY_ENUMERATE_SUB_KEYS))
        removeKeys(classes.get());
    // Keys an earlier version wrote for the whole machine, which the merged view still shows;
    // without the rights to change them they stay.
    removeKeys(HKEY_CLASSES_ROOT);
    CheckMenuItem(app.mainMenu, IDM_ASSOCIATE, MF_BYCOMMAND | MF_UNCHECKED);
    notifyShell();
}

} // namespace

void toggleAssociation() {
    if (menuChecked(IDM_ASSOCIATE))
        removeAssociation();
    else
        registerAssociation();
}

void checkAssociation() {
    if (!openClassKey(progId))
        return;
    RegKey extension = openClassKey(L".001");
    if (!extension)
        return;
    wchar_t value[sizeof progId / sizeof(wchar_t)];
    DWORD size = sizeof progId;
    if (RegQueryValueExW(extension.get(), nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                         &size) == ERROR_SUCCESS &&
        size == sizeof progId && std::wmemcmp(value, progId, sizeof progId / sizeof(wchar_t)) == 0)
        CheckMenuItem(app.mainMenu, IDM_ASSOCIATE, MF_BYCOMMAND | MF_CHECKED);
}
