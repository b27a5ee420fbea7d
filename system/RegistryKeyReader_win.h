#pragma once
// Reads several values of one key through a single open of that key. Each value
// follows exactly the rules of the XRegistry reads (which are built on it): the
// same view, the same fallback access masks, the same types, trimming and empty
// results. A key that cannot be opened reads as empty for every value.
//
// Keeping a key open across reads is meant for scans that read many values of
// many keys; everything else goes through the stateless XRegistry operations.

#include <windows.h>

#include <cstdint>
#include <string>

#include "system/Handles_win.h"

class RegistryKeyReader {
public:
    // view64 as in XRegistry: false is the default view of this 32-bit process.
    // root may be a key already open (another reader's Key()): path is then
    // relative to it, which spares the system walking the whole path again.
    RegistryKeyReader(HKEY root, const std::wstring& path, bool view64);

    bool IsOpen() const noexcept { return static_cast<bool>(FKey); }
    // The open key, as a root for keys below it; null when it is not open.
    HKEY Key() const noexcept { return FKey.Get(); }

    // REG_SZ or REG_EXPAND_SZ (not expanded), cut at the first NUL and trimmed;
    // anything else, or no value, gives "".
    std::wstring ReadString(const std::wstring& name) const;
    // A REG_DWORD of four bytes; anything else, or no value, gives 0.
    std::int32_t ReadInteger(const std::wstring& name) const;
    // No value gives false; a value that is not a REG_DWORD of four bytes raises
    // RegistryReadError.
    bool ReadBool(const std::wstring& name) const;

private:
    UniqueHKey FKey;
};
