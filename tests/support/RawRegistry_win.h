/*
 * Creates, reads and deletes registry keys with plain Win32 calls, each helper opening its own
 * handle and closing it before it returns. Failed set-up throws, so a test cannot run on half-made
 * keys, while lookups report absence and deletions pass over missing keys in silence. KeyBackup
 * builds on these helpers: its constructor reads a tree into memory, and its destructor clears the
 * key and writes the tree back, so it must be made before the test first touches the key.
 */
#pragma once
// Registry access for test set-up and checks, independent of the code under
// test. Every call names its view explicitly: Default32 is the view a 32-bit
// process gets, View64 the native one (the same keys on 32-bit Windows).

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "system/Handles_win.h"

namespace RawRegistry {

// The values are the WOW64 access flags themselves, so Sam can OR them into the rights of an open
// call. On 64-bit Windows, a value set through one view may be invisible through the other.
enum class View : REGSAM { Default32 = KEY_WOW64_32KEY, View64 = KEY_WOW64_64KEY };

inline REGSAM Sam(View view) { return static_cast<REGSAM>(view); }

// True where the two views hold different keys (64-bit Windows).
inline bool ViewsDiffer() {
    // A 64-bit process implies 64-bit Windows; a 32-bit one has to ask whether it runs under
    // WOW64. If that call fails, the answer stays false.
    if (sizeof(void*) == 8) return true;
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    return wow64 != FALSE;
}

// Creates missing parent keys too, and leaves the contents of an existing key alone.
inline void CreateKey(HKEY root, const std::wstring& path, View view) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | Sam(view), nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("test set-up: cannot create key");
    }
    RegCloseKey(key);
}

inline void SetValue(HKEY root, const std::wstring& path, const std::wstring& name, DWORD type, const void* data,
                     DWORD bytes, View view = View::Default32) {
    HKEY raw = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | Sam(view), nullptr, &raw, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("test set-up: cannot create key");
    }
    // Owns the handle from here on, so the throw below does not leak it.
    UniqueHKey key(raw);
    if (RegSetValueExW(key.Get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes) != ERROR_SUCCESS) {
        throw std::runtime_error("test set-up: cannot set value");
    }
}

inline void SetString(HKEY root, const std::wstring& path, const std::wstring& name, const std::wstring& text,
                      View view = View::Default32) {
    // The size is in bytes and includes the terminating null: "abc" is stored as (3 + 1) * 2 = 8
    // bytes.
    SetValue(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)), view);
}

inline void SetDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value,
                     View view = View::Default32) {
    SetValue(root, path, name, REG_DWORD, &value, sizeof(value), view);
}

// Any failure to open counts as absent, including denied access.
inline bool KeyExists(HKEY root, const std::wstring& path, View view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | Sam(view), &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

struct Value {
    DWORD type = 0;
    std::vector<BYTE> data;
};

// Empty when either the key or the value is missing; a value that exists with no data comes back
// with an empty vector instead.
inline std::optional<Value> GetValue(HKEY root, const std::wstring& path, const std::wstring& name, View view) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | Sam(view), &raw) != ERROR_SUCCESS) return std::nullopt;
    UniqueHKey key(raw);
    Value value;
    DWORD size = 0;
    // Without a buffer, this call only reports the type and the size. Should the value grow before
    // the second call, that one fails and the result is empty.
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.data.resize(size);
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &value.type, value.data.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    value.data.resize(size);
    return value;
}

inline void DeleteValue(HKEY root, const std::wstring& path, const std::wstring& name, View view) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE | Sam(view), &raw) != ERROR_SUCCESS) return;
    UniqueHKey key(raw);
    RegDeleteValueW(key.Get(), name.c_str());
}

// Deletes a key with everything below it, by absolute paths in one view.
inline void DeleteTree(HKEY root, const std::wstring& path, View view) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | Sam(view), &raw) != ERROR_SUCCESS) return;
    // Names are gathered before anything is deleted, because removing subkeys during enumeration
    // would shift the indexes and skip some. The inner scope closes the handle before the
    // deletions begin.
    std::vector<std::wstring> children;
    {
        UniqueHKey key(raw);
        // A key name has at most 255 characters, plus the terminator.
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            DWORD chars = 256;
            if (RegEnumKeyExW(key.Get(), i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            children.emplace_back(name, chars);
        }
    }
    // RegDeleteKeyExW refuses a key that still has subkeys, so the deepest go first: for A\B\C the
    // order is C, B, A.
    for (const auto& child : children) DeleteTree(root, path + L"\\" + child, view);
    RegDeleteKeyExW(root, path.c_str(), Sam(view), 0);
}

// A key's whole tree as it was when the object was made, put back exactly
// (and only that) when it goes: for tests that must start without a key the
// program itself writes, such as its per-user flags.
class KeyBackup {
public:
    KeyBackup(HKEY root, std::wstring path, View view) : root_(root), path_(std::move(path)), view_(view) {
        // Read uses root_ and view_, so it runs in the body, once the initialisers have set them.
        saved_ = Read(path_);
    }
    ~KeyBackup() {
        // Write only adds and overwrites, so values and subkeys the test created must be cleared
        // first. If there was no key at the start, none is left.
        DeleteTree(root_, path_, view_);
        if (saved_) Write(path_, *saved_);
    }
    // A copy would delete and rewrite the same key a second time when it goes.
    KeyBackup(const KeyBackup&) = delete;
    KeyBackup& operator=(const KeyBackup&) = delete;

private:
    struct Tree {
        std::vector<std::pair<std::wstring, Value>> values;
        std::vector<std::pair<std::wstring, Tree>> children;
    };

    // An existing key without contents gives an empty Tree, not an empty optional, which is how
    // the destructor knows to create it again.
    std::optional<Tree> Read(const std::wstring& path) const {
        HKEY raw = nullptr;
        if (RegOpenKeyExW(root_, path.c_str(), 0, KEY_READ | Sam(view_), &raw) != ERROR_SUCCESS) return std::nullopt;
        UniqueHKey key(raw);
        Tree tree;
        for (DWORD i = 0;; ++i) {
            // Value names can have up to 16383 characters, plus the terminator.
            wchar_t name[16384];
            DWORD chars = 16384, type = 0, bytes = 0;
            if (RegEnumValueW(key.Get(), i, name, &chars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
            Value value{type, std::vector<BYTE>(bytes)};
            // The first call replaced chars with the length of the name. For "Flag" that is 4, too
            // small for the 5 characters the second call needs with the terminator.
            chars = 16384;
            if (RegEnumValueW(key.Get(), i, name, &chars, nullptr, &value.type, value.data.data(), &bytes) ==
                ERROR_SUCCESS) {
                value.data.resize(bytes);
                tree.values.emplace_back(std::wstring(name, chars), std::move(value));
            }
        }
        std::vector<std::wstring> names;
        for (DWORD i = 0;; ++i) {
            wchar_t name[256];
            DWORD chars = 256;
            if (RegEnumKeyExW(key.Get(), i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            names.emplace_back(name, chars);
        }
        for (const auto& name : names) {
            if (auto child = Read(path + L"\\" + name)) tree.children.emplace_back(name, std::move(*child));
        }
        return tree;
    }

    void Write(const std::wstring& path, const Tree& tree) const {
        // Creating the key first restores even one that holds no values, and gives the children
        // their parent.
        CreateKey(root_, path, view_);
        for (const auto& [name, value] : tree.values) {
            // Type and raw bytes go back unconverted, so even a malformed string returns as it
            // was.
            SetValue(root_, path, name, value.type, value.data.data(), static_cast<DWORD>(value.data.size()), view_);
        }
        for (const auto& [name, child] : tree.children) Write(path + L"\\" + name, child);
    }

    HKEY root_;
    std::wstring path_;
    View view_;
    std::optional<Tree> saved_;
};

}  // namespace RawRegistry
