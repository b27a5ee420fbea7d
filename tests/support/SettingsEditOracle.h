#pragma once
// What taking an extension out of a settings file must leave, worked out on
// RapidJSON's tree of the file: the measure the byte-preserving edit is held
// to, by the tests and the fuzz target alike.

#include <rapidjson/document.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/XString.h"

namespace SettingsEditOracle {

// Allocated piece by piece: the default pool takes 64 KiB for every tree,
// more than most fuzz inputs cost to check.
using Document = rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::CrtAllocator>;
using Value = Document::ValueType;

// The Preferences reader's lenient rules.
constexpr unsigned kLenient = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                              rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNanAndInfFlag |
                              rapidjson::kParseIterativeFlag;

// The file's text as the reader sees it: UTF-8 after any mark, UTF-16LE
// (with its mark) converted, read up to its first NUL.
inline std::string TextOf(const std::vector<std::uint8_t>& file) {
    if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE) {
        std::u16string units;
        for (std::size_t i = 2; i + 1 < file.size(); i += 2) units += static_cast<char16_t>(file[i] | (file[i + 1] << 8));
        return XString::ToUtf8(XString::FromUtf16(units));
    }
    const std::size_t mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF ? 3 : 0;
    return std::string(file.begin() + static_cast<std::ptrdiff_t>(mark), file.end());
}

// The tree, or nothing for a text the reader refuses.
inline std::unique_ptr<Document> Parse(const std::string& text) {
    auto document = std::make_unique<Document>();
    document->Parse<kLenient>(text.c_str());
    if (document->HasParseError()) return nullptr;
    return document;
}

inline bool Named(const Value& name, std::string_view wanted) {
    return std::string_view(name.GetString(), name.GetStringLength()) == wanted;
}

// An object's members, in order (RapidJSON keeps them in one array); none
// for a value that is no object. Indices and spans spare comparing
// RapidJSON's iterators, which C++20 finds ambiguous.
inline std::span<Value::Member> Members(Value& object) {
    if (!object.IsObject() || object.MemberCount() == 0) return {};
    return {&*object.MemberBegin(), object.MemberCount()};
}

inline void RemoveMembers(Value& object, std::string_view id) {
    if (!object.IsObject()) return;
    for (rapidjson::SizeType i = 0; i < object.MemberCount();) {
        if (Named(object.MemberBegin()[i].name, id)) {
            object.EraseMember(object.MemberBegin() + i);
        } else {
            ++i;
        }
    }
}

inline bool IsId(const Value& value, std::string_view id) { return value.IsString() && Named(value, id); }

inline void RemoveElements(Value& array, std::string_view id) {
    if (!array.IsArray()) return;
    for (rapidjson::SizeType i = 0; i < array.Size();) {
        if (IsId(array[i], id)) {
            array.Erase(array.Begin() + i);
        } else {
            ++i;
        }
    }
}

// The tree with the id taken out of the places the edit takes it from (every
// occurrence of each container), and, with add, put in "external_uninstalls".
inline void Apply(Document& document, std::string_view id, bool add) {
    if (!document.IsObject()) return;
    auto& allocator = document.GetAllocator();
    for (auto& top : Members(document)) {
        if (Named(top.name, "extensions") && top.value.IsObject()) {
            bool listed = false;
            for (auto& member : Members(top.value)) {
                if (Named(member.name, "settings")) RemoveMembers(member.value, id);
                if (Named(member.name, "toolbar") || Named(member.name, "pinned_extensions")) {
                    RemoveElements(member.value, id);
                }
                if (Named(member.name, "external_uninstalls")) {
                    listed = true;
                    if (!add || !member.value.IsArray()) continue;
                    bool there = false;
                    for (rapidjson::SizeType i = 0; i < member.value.Size(); ++i) there = there || IsId(member.value[i], id);
                    if (!there) member.value.PushBack(Value(id.data(), static_cast<unsigned>(id.size()), allocator), allocator);
                }
            }
            if (add && !listed) {  // made as the first member
                Value rebuilt(rapidjson::kObjectType);
                Value list(rapidjson::kArrayType);
                list.PushBack(Value(id.data(), static_cast<unsigned>(id.size()), allocator), allocator);
                rebuilt.AddMember("external_uninstalls", list, allocator);
                for (auto& member : Members(top.value)) rebuilt.AddMember(member.name, member.value, allocator);
                top.value = rebuilt;
            }
        }
        if (Named(top.name, "protection")) {
            for (auto& macs : Members(top.value)) {
                if (!Named(macs.name, "macs")) continue;
                for (auto& extensions : Members(macs.value)) {
                    if (!Named(extensions.name, "extensions")) continue;
                    for (auto& member : Members(extensions.value)) {
                        if (Named(member.name, "settings") || Named(member.name, "settings_encrypted_hash")) {
                            RemoveMembers(member.value, id);
                        }
                    }
                }
            }
        }
    }
}

// The same tree, in order, duplicates and all; NaN equals NaN.
inline bool Same(const Value& a, const Value& b) {
    if (a.GetType() != b.GetType()) return false;
    if (a.IsString()) {
        return a.GetStringLength() == b.GetStringLength() &&
               std::memcmp(a.GetString(), b.GetString(), a.GetStringLength()) == 0;
    }
    if (a.IsNumber()) {
        if (a.IsDouble() != b.IsDouble()) return false;
        if (a.IsDouble()) {
            const double x = a.GetDouble(), y = b.GetDouble();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        return a.IsUint64() ? b.IsUint64() && a.GetUint64() == b.GetUint64()
                            : !b.IsUint64() && a.GetInt64() == b.GetInt64();
    }
    if (a.IsArray()) {
        if (a.Size() != b.Size()) return false;
        for (unsigned i = 0; i < a.Size(); ++i) {
            if (!Same(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.IsObject()) {
        if (a.MemberCount() != b.MemberCount()) return false;
        for (rapidjson::SizeType i = 0; i < a.MemberCount(); ++i) {
            const auto& x = a.MemberBegin()[i];
            const auto& y = b.MemberBegin()[i];
            if (!Same(x.name, y.name) || !Same(x.value, y.value)) return false;
        }
        return true;
    }
    return true;  // null, true, false: the type says it all
}

// How deep the tree nests: containers within containers.
inline std::size_t Depth(const Value& value) {
    std::size_t deepest = 0;
    if (value.IsArray()) {
        for (rapidjson::SizeType i = 0; i < value.Size(); ++i) deepest = std::max(deepest, Depth(value[i]));
    } else if (value.IsObject()) {
        for (rapidjson::SizeType i = 0; i < value.MemberCount(); ++i) {
            deepest = std::max(deepest, Depth(value.MemberBegin()[i].value));
        }
    } else {
        return 0;
    }
    return deepest + 1;
}

}  // namespace SettingsEditOracle
