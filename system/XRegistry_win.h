#pragma once
// Stateless registry operations. Each call opens its own key, does one thing and
// closes the key before it returns. view64 = false is the default view of this
// 32-bit process (the 32-bit view on 64-bit Windows); view64 = true reaches the
// native 64-bit keys. Missing keys and values give empty results; only a Boolean
// that is not a DWORD (RegistryReadError) and a value that cannot be stored in
// an opened key (RegistryWriteError) raise.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "system/Handles_win.h"
#include "system/RegistryError.h"

class XRegistry {
public:
    using Names = std::vector<std::wstring>;

    // Listings clear the list, fill it and return its size.
    static int GetKeyNames(HKEY root, const std::wstring& path, Names& list, bool view64 = false);
    static int GetKeyNames64(HKEY root, const std::wstring& path, Names& list) {
        return GetKeyNames(root, path, list, true);
    }
    static int GetValueNames(HKEY root, const std::wstring& path, Names& list, bool view64 = false);
    static int GetValueNames64(HKEY root, const std::wstring& path, Names& list) {
        return GetValueNames(root, path, list, true);
    }

    static std::wstring ReadString(HKEY root, const std::wstring& path, const std::wstring& name, bool view64);
    static std::int32_t ReadInteger(HKEY root, const std::wstring& path, const std::wstring& name, bool view64);
    static bool ReadBool(HKEY root, const std::wstring& path, const std::wstring& name, bool view64);

    // Writes always go to the 64-bit view, creating the key and its parents.
    static void WriteString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text);
    static void WriteBool(HKEY root, const std::wstring& path, const std::wstring& name, bool value);

    static bool KeyExists(HKEY root, const std::wstring& path, bool view64);
    static bool ValueExists(HKEY root, const std::wstring& path, const std::wstring& name, bool view64);

    // In the default view (view64 = false): deletes a key with its subtree,
    // falling back to a single-key delete in the 64-bit view. In the 64-bit
    // view: deletes one key without subkeys.
    static bool DeleteKey(HKEY root, const std::wstring& path, bool view64);
    static bool DeleteKey(HKEY root, const std::wstring& path) { return DeleteKey(root, path, false); }
    static bool DeleteKey64(HKEY root, const std::wstring& path) { return DeleteKey(root, path, true); }
    // Deletes one value of a key in the default view; true when it is gone
    // by this call.
    static bool DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name);

    // The root a call opens from. HKEY_CURRENT_USER is, while the thread acts
    // as the user (UserRights::ActAsUser), that user's own hive opened with
    // RegOpenCurrentUser, never the process-wide handle; every other root,
    // and HKEY_CURRENT_USER outside such a scope (the program's own values),
    // is itself.
    class Root {
    public:
        explicit Root(HKEY root);
        HKEY Get() const noexcept { return FOpened ? FOpened.Get() : FRoot; }

    private:
        HKEY FRoot;
        UniqueResource<handle_traits::RegistryKey> FOpened;
    };

    // An access mask with the bits that select the view (the default view of
    // a 32-bit process, or the 64-bit view), for callers that open keys themselves.
    static REGSAM ViewAccess(std::uint32_t base, bool view64);
};
