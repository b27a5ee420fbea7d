/*
 * Opens one key with the widest read access it can get and answers each read through that handle.
 * The constructor does the opening; the reads query FKey and check the stored type before using
 * the data. Text and integer reads turn a failure into an empty result or 0, while ReadBool throws
 * for a value stored in the wrong form.
 */
#include "system/RegistryKeyReader_win.h"

#include <vector>

#include "system/RegistryError.h"
#include "system/RegistryRules.h"
#include "system/XRegistry_win.h"

using namespace RegistryRules;

namespace {

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The masks "open for reading" tries, one after the other: a value needs no
// more than the right to query it.
UniqueHKey OpenForReading(HKEY root, const std::wstring& path, bool view64) {
    const std::wstring keyPath(WithoutLeadingBackslash(path));
    const XRegistry::Root user(root);
    for (std::uint32_t mask : kReadFallbacks) {
        HKEY raw = nullptr;
        // Any failure, not just denied access, moves on to the next, narrower mask; the first
        // success is kept.
        if (RegOpenKeyExW(user.Get(), keyPath.c_str(), 0, XRegistry::ViewAccess(mask, view64), &raw) == ERROR_SUCCESS) {
            return UniqueHKey(raw);
        }
    }
    return {};
}

}  // namespace

RegistryKeyReader::RegistryKeyReader(HKEY root, const std::wstring& path, bool view64)
    : FKey(OpenForReading(root, path, view64)) {}

std::wstring RegistryKeyReader::ReadString(const std::wstring& name) const {
    if (!FKey) return {};
    // Most texts fit a small buffer: one query then reads type, size and data.
    wchar_t small[256];
    DWORD type = 0;
    // Sizes are in bytes here: 512 for the 256 characters.
    DWORD size = sizeof(small);
    LONG rc = RegQueryValueExW(FKey.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(small), &size);
    if (rc == ERROR_SUCCESS) {
        if (!IsText(type)) return {};
        return CleanText(std::wstring_view(small, size / sizeof(wchar_t)));
    }
    // ERROR_MORE_DATA leaves the needed byte count in size, which the second query builds on.
    if (rc != ERROR_MORE_DATA || !IsText(type) || size == 0) return {};

    // One character more than needed: 600 bytes give 301 characters, so read starts at 602.
    std::vector<wchar_t> buffer(size / 2 + 1, L'\0');
    DWORD read = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    // The type is checked again, since the value may have been replaced between the two queries.
    if (RegQueryValueExW(FKey.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &read) !=
            ERROR_SUCCESS ||
        !IsText(type)) {
        return {};
    }
    return CleanText(std::wstring_view(buffer.data(), read / sizeof(wchar_t)));
}

std::int32_t RegistryKeyReader::ReadInteger(const std::wstring& name) const {
    if (!FKey) return 0;
    DWORD type = 0, value = 0, size = sizeof(value);
    if (RegQueryValueExW(FKey.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value)) {
        return 0;
    }
    // The bits are kept, so 0xFFFFFFFF comes back as -1.
    return static_cast<std::int32_t>(value);
}

bool RegistryKeyReader::ReadBool(const std::wstring& name) const {
    if (!FKey) return false;
    DWORD type = 0, size = 0;
    // Without a buffer this asks only for type and size, so a value that cannot be queried gives
    // false before the form is judged.
    if (RegQueryValueExW(FKey.Get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    DWORD value = 0;
    if (type != REG_DWORD || size != sizeof(value)) throw RegistryReadError(name);
    size = sizeof(value);
    if (RegQueryValueExW(FKey.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
        throw RegistryReadError(name);
    }
    return value != 0;
}
