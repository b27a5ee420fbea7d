#pragma once
// Seeds registry keys and values in the places the catalogue sources read and
// undoes exactly that at the end, whatever the test did in between: a key the
// seed made is removed with everything below it; a key that was there before
// keeps its subkeys and values; a value the seed set or removed in a key that
// was there before gets back its old type and bytes, or goes again if it was
// absent. Undo runs in the reverse order of the seeding.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "support/RawRegistry_win.h"

class MachineSeed {
public:
    using Value = std::variant<std::wstring, DWORD>;
    using Values = std::vector<std::pair<std::wstring, Value>>;

    MachineSeed() = default;
    ~MachineSeed() {
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
    }
    MachineSeed(const MachineSeed&) = delete;
    MachineSeed& operator=(const MachineSeed&) = delete;

    // A key with these values. Whatever part of the path was missing is made
    // and removed at the end; a key that existed keeps what it had.
    void Key(HKEY root, const std::wstring& path, RawRegistry::View view, const Values& values = {}) {
        Place(root, path, view);
        for (const auto& [name, value] : values) ForeignValue(root, path, name, value, view);
    }

    // A value in a key that is not the test's own; the old value comes back at the end.
    void ForeignValue(HKEY root, const std::wstring& path, const std::wstring& name, const Value& value,
                      RawRegistry::View view) {
        Place(root, path, view);
        Remember(root, path, name, view);
        Set(root, path, name, value, view);
    }

    // No such value during the test; the old one comes back at the end.
    void AbsentValue(HKEY root, const std::wstring& path, const std::wstring& name, RawRegistry::View view) {
        if (!RawRegistry::KeyExists(root, path, view)) return;
        Remember(root, path, name, view);
        RawRegistry::DeleteValue(root, path, name, view);
    }

    // Makes whatever part of the path is missing and removes that part at the end.
    void Place(HKEY root, const std::wstring& path, RawRegistry::View view) {
        std::optional<std::wstring> top;
        for (size_t at = path.find(L'\\');; at = path.find(L'\\', at + 1)) {
            const std::wstring prefix = path.substr(0, at);
            if (!prefix.empty() && !RawRegistry::KeyExists(root, prefix, view)) {
                top = prefix;
                break;
            }
            if (at == std::wstring::npos) break;
        }
        if (!top) return;
        RawRegistry::CreateKey(root, path, view);
        undo_.push_back([root, key = *top, view] { RawRegistry::DeleteTree(root, key, view); });
    }

    static void Set(HKEY root, const std::wstring& path, const std::wstring& name, const Value& value,
                    RawRegistry::View view) {
        if (auto text = std::get_if<std::wstring>(&value)) {
            RawRegistry::SetString(root, path, name, *text, view);
        } else {
            RawRegistry::SetDword(root, path, name, std::get<DWORD>(value), view);
        }
    }

private:
    void Remember(HKEY root, const std::wstring& path, const std::wstring& name, RawRegistry::View view) {
        std::optional<RawRegistry::Value> old = RawRegistry::GetValue(root, path, name, view);
        undo_.push_back([root, path, name, view, old] {
            if (!RawRegistry::KeyExists(root, path, view)) return;
            if (old) {
                RawRegistry::SetValue(root, path, name, old->type, old->data.data(),
                                      static_cast<DWORD>(old->data.size()), view);
            } else {
                RawRegistry::DeleteValue(root, path, name, view);
            }
        });
    }

    std::vector<std::function<void()>> undo_;
};
