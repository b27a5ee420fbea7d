/*
 * Copies live registry content into a RegistryCopy and puts such a copy back. Saving reads a key's
 * values, then descends into its subkeys, and gives no copy at all if any part cannot be read.
 * Restoring walks the copy twice: a read-only pass collects links and differing values in the way,
 * and only if those allow it does a second pass create keys and write values. Keys are opened for
 * reading as themselves even when they are links, so neither the save nor the check wanders into
 * another part of the registry.
 */
#include "catalogue/RegistryCopy_win.h"

#include <windows.h>

#include "system/Handles_win.h"
#include "system/RegistryRules.h"
#include "system/XRegistry_win.h"

namespace RegistryCopies {

namespace {

HKEY RootKey(PlanRoot root) { return root == PlanRoot::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

// Used on saving and restoring alike. The reader of a written copy refuses a path with a leading
// backslash, so it must be gone before the copy is stored.
std::wstring Plain(const std::wstring& path) { return std::wstring(RegistryRules::WithoutLeadingBackslash(path)); }

// For messages and lists only; the result is not a path to open, as "(default)" stands in for an
// empty name.
std::wstring Shown(const std::wstring& path, const std::wstring& name) {
    return path + L"\\" + (name.empty() ? L"(default)" : name);
}

// The key itself, a link in its place opened as the link.
UniqueHKey OpenKey(HKEY parent, const std::wstring& name, bool view64, REGSAM access) {
    HKEY raw = nullptr;
    // Without the link option the registry would follow a link and its target's content would be
    // taken for this key's. Any failure gives an empty handle, so callers cannot tell a missing
    // key from a denied one.
    if (RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, XRegistry::ViewAccess(access, view64), &raw) !=
        ERROR_SUCCESS) {
        return {};
    }
    return UniqueHKey(raw);
}

// What a link leads to; nothing for a key that is no link.
std::optional<std::wstring> LinkTarget(HKEY key) {
    // Asks for type and size only. The type is tested too, because an ordinary value of this name
    // does not make the key a link.
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_LINK) {
        return std::nullopt;
    }
    std::wstring target(bytes / sizeof(wchar_t), L'\0');
    if (RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, reinterpret_cast<BYTE*>(target.data()),
                         &bytes) != ERROR_SUCCESS) {
        // The key is known to be a link by now, so an unreadable target gives an empty text rather
        // than nothing; otherwise the caller would treat the key as an ordinary one.
        return std::wstring();
    }
    target.resize(bytes / sizeof(wchar_t));
    return target;
}

// Gives nothing both for a value that is not there and for one that cannot be read.
std::optional<RegistryValueCopy> ReadValue(HKEY key, const std::wstring& name) {
    RegistryValueCopy value;
    value.name = name;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
    // A value that grows between the two calls is asked for again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        value.bytes.resize(bytes + 1);  // never an empty buffer, which would ask only for the size
        bytes = static_cast<DWORD>(value.bytes.size());
        DWORD type = 0;
        const LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, value.bytes.data(), &bytes);
        if (rc == ERROR_SUCCESS) {
            value.type = type;
            // Cuts the spare byte off again: a value of 10 bytes is read into a buffer of 11, and
            // the call reports 10.
            value.bytes.resize(bytes);
            return value;
        }
        // When the buffer was too small, the call has left the size now needed in `bytes`, which
        // the next round uses. Any other failure ends the attempts.
        if (rc != ERROR_MORE_DATA) return std::nullopt;
    }
    return std::nullopt;
}

// The names of a key's values or subkeys, each exactly as long as the
// registry says (a value name may hold a NUL).
bool Names(HKEY key, bool values, std::vector<std::wstring>& names) {
    names.clear();
    std::vector<wchar_t> buffer(32768);
    for (DWORD index = 0;; ++index) {
        // Set anew for each name, because the call replaces the buffer's size with the length of
        // the name it found.
        DWORD chars = static_cast<DWORD>(buffer.size());
        const LONG rc = values ? RegEnumValueW(key, index, buffer.data(), &chars, nullptr, nullptr, nullptr, nullptr)
                               : RegEnumKeyExW(key, index, buffer.data(), &chars, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) return true;
        // The list is then incomplete and must not be used; a save based on it would leave content
        // out unnoticed.
        if (rc != ERROR_SUCCESS) return false;
        names.emplace_back(buffer.data(), chars);
    }
}

// Fills `copy` from an open key and stops at the first failure with the reason in `error`. `shown`
// is the path for messages and grows by one name per level.
bool SaveTree(HKEY key, bool view64, RegistryKeyCopy& copy, const std::wstring& shown, std::wstring& error) {
    // Comes before any listing, so a link is stored with its target alone and its content stays
    // empty, as the reader of a copy demands.
    if (auto target = LinkTarget(key)) {
        copy.link = true;
        copy.linkTarget = std::move(*target);
        return true;
    }
    std::vector<std::wstring> names;
    if (!Names(key, true, names)) {
        error = L"cannot list the values of " + shown;
        return false;
    }
    for (const auto& name : names) {
        auto value = ReadValue(key, name);
        // A value deleted since the listing also ends the save, rather than leaving a gap.
        if (!value) {
            error = L"cannot read " + Shown(shown, name);
            return false;
        }
        copy.values.push_back(std::move(*value));
    }
    if (!Names(key, false, names)) {
        error = L"cannot list the subkeys of " + shown;
        return false;
    }
    for (const auto& name : names) {
        UniqueHKey child = OpenKey(key, name, view64, KEY_READ);
        if (!child) {
            error = L"cannot open " + shown + L"\\" + name;
            return false;
        }
        RegistryKeyCopy subkey;
        subkey.name = name;
        if (!SaveTree(child.Get(), view64, subkey, shown + L"\\" + name, error)) return false;
        copy.subkeys.push_back(std::move(subkey));
    }
    return true;
}

// Check and Write walk the same copy in the same way and report into one `result`, which belongs
// to the caller and must outlive this object.
struct Restorer {
    bool view64;
    bool force;
    Restored& result;

    // Read only: what stands in the way.
    void Check(HKEY parent, const std::wstring& name, const RegistryKeyCopy& copy, const std::wstring& shown) {
        UniqueHKey key = OpenKey(parent, name, view64, KEY_READ);
        if (!key) return;  // made new, nothing in the way below
        if (LinkTarget(key.Get())) {
            // An ordinary key cannot be restored where a link now stands, as writing there could
            // land in the link's target. Restore stops on this even when forced.
            if (!copy.link) result.refused.push_back(shown);
            return;
        }
        if (copy.link) return;
        // Only a value that is there with another type or other bytes is a conflict; a missing one
        // is simply written later. Values the copy does not hold are not looked at and stay.
        for (const auto& value : copy.values) {
            auto there = ReadValue(key.Get(), value.name);
            if (there && (there->type != value.type || there->bytes != value.bytes)) {
                result.conflicts.push_back(Shown(shown, value.name));
            }
        }
        for (const auto& subkey : copy.subkeys) Check(key.Get(), subkey.name, subkey, shown + L"\\" + subkey.name);
    }

    bool Write(HKEY parent, const std::wstring& name, const RegistryKeyCopy& copy, const std::wstring& shown) {
        if (copy.link) {
            // Reported but not a failure, so the rest of the tree is still restored and the result
            // can be a success.
            result.linksNotMade.push_back(shown);
            return true;
        }
        HKEY raw = nullptr;
        // Opens the key if it exists and otherwise creates it with any missing levels above, so
        // the top path may be several levels deep. Read access is needed for the comparison below.
        if (RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            XRegistry::ViewAccess(KEY_READ | KEY_WRITE, view64), nullptr, &raw,
                            nullptr) != ERROR_SUCCESS) {
            result.error = L"cannot create " + shown;
            return false;
        }
        UniqueHKey key(raw);
        for (const auto& value : copy.values) {
            auto there = ReadValue(key.Get(), value.name);
            // Equal values are not written again, so a restore repeated after a failure passes
            // over what the earlier one wrote.
            if (there && there->type == value.type && there->bytes == value.bytes) continue;
            if (there && !force) continue;  // appeared since the check: left as it is
            if (RegSetValueExW(key.Get(), value.name.c_str(), 0, value.type,
                               value.bytes.empty() ? nullptr : value.bytes.data(),
                               static_cast<DWORD>(value.bytes.size())) != ERROR_SUCCESS) {
                result.error = L"cannot write " + Shown(shown, value.name);
                return false;
            }
        }
        // The first failure ends the whole walk; keys and values written before it stay in place.
        for (const auto& subkey : copy.subkeys) {
            if (!Write(key.Get(), subkey.name, subkey, shown + L"\\" + subkey.name)) return false;
        }
        return true;
    }
};

}  // namespace

Saved SaveKey(PlanRoot root, bool view64, const std::wstring& path) {
    Saved saved;
    RegistryCopy copy;
    copy.root = root;
    copy.view64 = view64;
    copy.path = Plain(path);
    XRegistry::Root opened(RootKey(root));
    UniqueHKey key = OpenKey(opened.Get(), copy.path, view64, KEY_READ);
    if (!key) {
        saved.error = L"cannot open " + copy.path;
        return saved;
    }
    // The copy is handed out only when the whole tree was read. Its top key keeps an empty name,
    // since `path` already says where it lies.
    if (SaveTree(key.Get(), view64, copy.key, copy.path, saved.error)) saved.copy = std::move(copy);
    return saved;
}

Saved SaveValue(PlanRoot root, bool view64, const std::wstring& path, const std::wstring& name) {
    Saved saved;
    RegistryCopy copy;
    copy.root = root;
    copy.view64 = view64;
    copy.path = Plain(path);
    copy.valueName = name;
    XRegistry::Root opened(RootKey(root));
    // The right to query values is enough here, as no subkeys are listed.
    UniqueHKey key = OpenKey(opened.Get(), copy.path, view64, KEY_QUERY_VALUE);
    // A key that cannot be opened and a value that cannot be read end in the same error.
    auto value = key ? ReadValue(key.Get(), name) : std::nullopt;
    if (!value) {
        saved.error = L"cannot read " + Shown(copy.path, name);
        return saved;
    }
    copy.key.values.push_back(std::move(*value));
    saved.copy = std::move(copy);
    return saved;
}

// Without `force`, a single conflict anywhere keeps the whole copy from being written, and the
// caller gets the full list to decide on. With it, the conflicts stay listed although their values
// are overwritten.
Restored Restore(const RegistryCopy& copy, bool force) {
    Restored result;
    XRegistry::Root opened(RootKey(copy.root));
    const std::wstring path = Plain(copy.path);
    Restorer restorer{copy.view64, force, result};
    restorer.Check(opened.Get(), path, copy.key, path);
    // Must stay between the two passes: Write itself does not look at the refused links or the
    // conflicts found.
    if (!result.refused.empty() || (!result.conflicts.empty() && !force)) return result;
    result.restored = restorer.Write(opened.Get(), path, copy.key, path);
    return result;
}

}  // namespace RegistryCopies
