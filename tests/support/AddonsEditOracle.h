#pragma once
// What taking an add-on out of extensions.json must leave, worked out on
// RapidJSON's tree of the file: the measure the byte-preserving edit is held
// to, by the tests and the fuzz target alike. The tree, its reading and its
// comparison are the settings edit's oracle's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/SettingsEditOracle.h"

namespace AddonsEditOracle {

using SettingsEditOracle::Document;
using SettingsEditOracle::Value;

// The file's text as the reader sees it: UTF-8 after any mark (no other encoding).
inline std::string TextOf(const std::vector<std::uint8_t>& file) {
    const std::size_t mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF ? 3 : 0;
    return std::string(file.begin() + static_cast<std::ptrdiff_t>(mark), file.end());
}

// Whether the element is an object whose last "id" is the id's string.
inline bool IsAddon(Value& element, std::string_view id) {
    const Value* last = nullptr;
    for (auto& member : SettingsEditOracle::Members(element)) {
        if (SettingsEditOracle::Named(member.name, "id")) last = &member.value;
    }
    return last && SettingsEditOracle::IsId(*last, id);
}

// The tree with the id's elements taken out of every top-level "addons" array.
inline void Apply(Document& document, std::string_view id) {
    for (auto& top : SettingsEditOracle::Members(document)) {
        if (!SettingsEditOracle::Named(top.name, "addons") || !top.value.IsArray()) continue;
        for (rapidjson::SizeType i = 0; i < top.value.Size();) {
            if (IsAddon(top.value[i], id)) {
                top.value.Erase(top.value.Begin() + i);
            } else {
                ++i;
            }
        }
    }
}

}  // namespace AddonsEditOracle
