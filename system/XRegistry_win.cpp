#include "system/XRegistry_win.h"

#include <vector>

#include "system/Handles_win.h"
#include "system/RegistryKeyReader_win.h"
#include "system/RegistryRules.h"
#include "system/UserRights_win.h"

using namespace RegistryRules;

static_assert(kKeyAllAccess == KEY_ALL_ACCESS);
static_assert(kKeyRead == KEY_READ);
static_assert(kKeyProbe == (STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS));
static_assert(kKeyQueryValue == KEY_QUERY_VALUE);
static_assert(kWow64_64Key == KEY_WOW64_64KEY);

namespace {

// "Default view" means the view a 32-bit process gets. A 64-bit build asks for
// the 32-bit view explicitly so that it sees the same keys.
#ifdef _WIN64
constexpr REGSAM kDefaultViewBits = KEY_WOW64_32KEY;
#else
constexpr REGSAM kDefaultViewBits = 0;
#endif

REGSAM Access(std::uint32_t base, bool view64) {
    return view64 ? Mask(base, true) : (base | kDefaultViewBits);
}

std::wstring KeyPath(const std::wstring& path) { return std::wstring(WithoutLeadingBackslash(path)); }

UniqueHKey Open(HKEY root, const std::wstring& path, REGSAM access, DWORD options = 0) {
    XRegistry::Root user(root);
    UniqueHKey key;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(user.Get(), path.c_str(), options, access, &raw) == ERROR_SUCCESS) key.Reset(raw);
    return key;
}

enum class ListKind { Keys, Values };

// Reads the name at one index. A name that grew since the count was taken gets
// a larger buffer; a name that cannot be read at all is left out.
bool NameAt(HKEY key, ListKind kind, DWORD index, std::vector<wchar_t>& buffer, std::wstring& name) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD chars = static_cast<DWORD>(buffer.size());
        LONG rc = kind == ListKind::Keys
                      ? RegEnumKeyExW(key, index, buffer.data(), &chars, nullptr, nullptr, nullptr, nullptr)
                      : RegEnumValueW(key, index, buffer.data(), &chars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_SUCCESS) {
            name.assign(buffer.data(), chars);
            return true;
        }
        if (rc != ERROR_MORE_DATA) return false;
        buffer.resize(32768);  // the longest name the registry allows, plus its NUL
    }
    return false;
}

int List(HKEY root, const std::wstring& path, bool view64, ListKind kind, XRegistry::Names& list) {
    list.clear();
    UniqueHKey key = Open(root, KeyPath(path), Access(kListAccess, view64));
    if (!key) return 0;

    DWORD subkeys = 0, longestKey = 0, values = 0, longestValue = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, &longestKey, nullptr, &values,
                         &longestValue, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
        return 0;
    }
    DWORD count = kind == ListKind::Keys ? subkeys : values;
    DWORD longest = kind == ListKind::Keys ? longestKey : longestValue;
    std::vector<wchar_t> buffer(static_cast<size_t>(longest) + 1);
    std::wstring name;
    for (DWORD i = 0; i < count; ++i) {
        if (NameAt(key.Get(), kind, i, buffer, name)) list.push_back(name);
    }
    return static_cast<int>(list.size());
}

using NtDeleteKeyFn = LONG(NTAPI*)(HANDLE);

// ntdll's call deletes the very key a handle was opened on; a link opened as
// a link goes itself, never what it leads to.
NtDeleteKeyFn NtDeleteKey() {
    static const auto fn = reinterpret_cast<NtDeleteKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey")));
    return fn;
}

bool DeleteThroughHandle(HKEY key) {
    const NtDeleteKeyFn call = NtDeleteKey();
    return call && call(key) >= 0;
}

// A registry link holds where it leads in this value, of this type; only
// links may hold it.
bool IsLink(HKEY key) {
    DWORD type = 0;
    return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

// A tree built to be endless cannot exhaust the stack.
constexpr int kDeleteDepthLimit = 512;

// Removes an opened key with its subtree, depth first, each parent after its
// children, by our own walk: every subkey is opened as a link where it is
// one (RegDeleteTree and SHDeleteKey follow links, and would empty whatever a
// link under a user's key points at), a link is deleted as a link and never
// entered. Failures below are not reported: the key's own deletion tells.
bool DeleteOpenedTree(HKEY key, REGSAM view, int depth) {
    if (!IsLink(key) && depth < kDeleteDepthLimit) {
        DWORD subkeys = 0, longest = 0;
        if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longest, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr) == ERROR_SUCCESS) {
            std::vector<wchar_t> buffer(static_cast<size_t>(longest) + 1);
            std::wstring child;
            for (DWORD i = subkeys; i-- > 0;) {
                if (!NameAt(key, ListKind::Keys, i, buffer, child)) continue;
                HKEY raw = nullptr;
                if (RegOpenKeyExW(key, child.c_str(), REG_OPTION_OPEN_LINK, kDeleteAccess | view, &raw) !=
                    ERROR_SUCCESS) {
                    continue;
                }
                UniqueHKey opened(raw);
                DeleteOpenedTree(opened.Get(), view, depth + 1);
            }
        }
    }
    return DeleteThroughHandle(key);
}

}  // namespace

REGSAM XRegistry::ViewAccess(std::uint32_t base, bool view64) { return Access(base, view64); }

XRegistry::Root::Root(HKEY root) : FRoot(root) {
    if (root == HKEY_CURRENT_USER && UserRights::ThreadActsAsUser()) {
        FOpened = UserRights::OpenCurrentUser(MAXIMUM_ALLOWED);
        // Never the process's own hive in its place: a root that cannot be
        // opened opens nothing below it.
        if (!FOpened) FRoot = nullptr;
    }
}

int XRegistry::GetKeyNames(HKEY root, const std::wstring& path, Names& list, bool view64) {
    return List(root, path, view64, ListKind::Keys, list);
}

int XRegistry::GetValueNames(HKEY root, const std::wstring& path, Names& list, bool view64) {
    return List(root, path, view64, ListKind::Values, list);
}

// The reads open the key for the one value and close it again; the reader
// holds the rules for each value.
std::wstring XRegistry::ReadString(HKEY root, const std::wstring& path, const std::wstring& name, bool view64) {
    return RegistryKeyReader(root, path, view64).ReadString(name);
}

std::int32_t XRegistry::ReadInteger(HKEY root, const std::wstring& path, const std::wstring& name, bool view64) {
    return RegistryKeyReader(root, path, view64).ReadInteger(name);
}

bool XRegistry::ReadBool(HKEY root, const std::wstring& path, const std::wstring& name, bool view64) {
    return RegistryKeyReader(root, path, view64).ReadBool(name);
}

namespace {
UniqueHKey CreateFor64BitWrite(HKEY root, const std::wstring& path) {
    XRegistry::Root user(root);
    UniqueHKey key;
    HKEY raw = nullptr;
    if (RegCreateKeyExW(user.Get(), KeyPath(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        Mask(kWriteAccess, true), nullptr, &raw, nullptr) == ERROR_SUCCESS) {
        key.Reset(raw);
    }
    return key;
}
}  // namespace

void XRegistry::WriteString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text) {
    UniqueHKey key = CreateFor64BitWrite(root, path);
    if (!key) return;
    auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(key.Get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) !=
        ERROR_SUCCESS) {
        throw RegistryWriteError(name);
    }
}

void XRegistry::WriteBool(HKEY root, const std::wstring& path, const std::wstring& name, bool value) {
    UniqueHKey key = CreateFor64BitWrite(root, path);
    if (!key) return;
    DWORD data = value ? 1 : 0;
    if (RegSetValueExW(key.Get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data)) !=
        ERROR_SUCCESS) {
        throw RegistryWriteError(name);
    }
}

bool XRegistry::KeyExists(HKEY root, const std::wstring& path, bool view64) {
    return static_cast<bool>(Open(root, KeyPath(path), Access(kKeyProbe, view64)));
}

bool XRegistry::ValueExists(HKEY root, const std::wstring& path, const std::wstring& name, bool view64) {
    UniqueHKey key = Open(root, KeyPath(path), Access(kKeyRead, view64));
    return key && RegQueryValueExW(key.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool XRegistry::DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name) {
    UniqueHKey key = Open(root, KeyPath(path), Access(KEY_SET_VALUE, false));
    return key && RegDeleteValueW(key.Get(), name.c_str()) == ERROR_SUCCESS;
}

namespace {

bool DeleteOneKey64(HKEY root, const std::wstring& path) {
    auto target = SplitForDelete64(path);
    if (!target) return false;
    UniqueHKey parent = Open(root, target->parent, Mask(kDeleteAccess, true));
    if (!parent) return false;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(parent.Get(), target->name.c_str(), REG_OPTION_OPEN_LINK, Mask(kDeleteAccess, true), &raw) !=
        ERROR_SUCCESS) {
        return false;
    }
    UniqueHKey key(raw);
    // One key only: one that still has subkeys stays (and a link goes as a link).
    DWORD subkeys = 0;
    if (!IsLink(key.Get()) &&
        (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr) != ERROR_SUCCESS ||
         subkeys != 0)) {
        return false;
    }
    return DeleteThroughHandle(key.Get());
}

}  // namespace

bool XRegistry::DeleteKey(HKEY root, const std::wstring& path, bool view64) {
    if (!view64 && KeyExists(root, path, false)) {
        UniqueHKey key = Open(root, KeyPath(path), kDeleteAccess | kDefaultViewBits, REG_OPTION_OPEN_LINK);
        if (key && DeleteOpenedTree(key.Get(), kDefaultViewBits, 0)) return true;
    }
    return DeleteOneKey64(root, path);
}
