#pragma once
// How the program reads JSON through RapidJSON: as leniently as the
// browsers' own readers (comments, trailing commas, anything after the value
// ignored; no recursion, however deep the nesting), and a repeated member
// taken as its last, as they take it. Only files that parse with RapidJSON
// include this. No Windows here.

#include <rapidjson/document.h>

#include <string>
#include <string_view>

#include "system/XString.h"

namespace JsonReading {

// Manifests and message files.
inline constexpr unsigned kLenient = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                                     rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag;

// Settings files the browsers write themselves, which may hold NaN and Infinity.
inline constexpr unsigned kLenientSettings = kLenient | rapidjson::kParseNanAndInfFlag;

// The object's last member of that name; null for none, or when there is no
// object.
inline const rapidjson::Value* LastMember(const rapidjson::Value* object, std::string_view name) {
    if (!object || !object->IsObject()) return nullptr;
    const rapidjson::Value* found = nullptr;
    for (auto it = object->MemberBegin(); it != object->MemberEnd(); ++it) {
        if (std::string_view(it->name.GetString(), it->name.GetStringLength()) == name) found = &it->value;
    }
    return found;
}

// The string (UTF-8 in the file), or empty for anything else.
inline std::wstring TextOf(const rapidjson::Value* value) {
    if (!value || !value->IsString()) return {};
    return XString::FromUtf8(std::string_view(value->GetString(), value->GetStringLength()));
}

}  // namespace JsonReading
