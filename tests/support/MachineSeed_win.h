#pragma once
// Seeds registry keys in the places the catalogue sources read and removes
// them again, whatever the test did in between.

#include <windows.h>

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
        for (auto it = keys_.rbegin(); it != keys_.rend(); ++it) RawRegistry::DeleteTree(it->root, it->path, it->view);
        for (const auto& value : values_) {
            HKEY raw = nullptr;
            if (RegOpenKeyExW(value.root, value.path.c_str(), 0, KEY_SET_VALUE | RawRegistry::Sam(value.view), &raw) ==
                ERROR_SUCCESS) {
                RegDeleteValueW(raw, value.name.c_str());
                RegCloseKey(raw);
            }
        }
    }
    MachineSeed(const MachineSeed&) = delete;
    MachineSeed& operator=(const MachineSeed&) = delete;

    // A key of its own, removed at the end with everything below it.
    void Key(HKEY root, const std::wstring& path, RawRegistry::View view, const Values& values = {}) {
        RawRegistry::DeleteTree(root, path, view);
        RawRegistry::CreateKey(root, path, view);
        keys_.push_back({root, path, view});
        for (const auto& [name, value] : values) Set(root, path, name, value, view);
    }

    // A value in a key that is not the test's own, removed at the end.
    void ForeignValue(HKEY root, const std::wstring& path, const std::wstring& name, const Value& value,
                RawRegistry::View view) {
        Set(root, path, name, value, view);
        values_.push_back({root, path, name, view});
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
    struct KeyPlace {
        HKEY root;
        std::wstring path;
        RawRegistry::View view;
    };
    struct ValuePlace {
        HKEY root;
        std::wstring path;
        std::wstring name;
        RawRegistry::View view;
    };
    std::vector<KeyPlace> keys_;
    std::vector<ValuePlace> values_;
};
