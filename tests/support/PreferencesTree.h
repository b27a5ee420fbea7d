/*
 * Builds a full RapidJSON document from the text of a Preferences file and walks down from its
 * "extensions" object to fill a ChromeRules::Preferences. Read drives the work: it parses, fetches
 * each part through Member and converts strings with Text and Name. A missing part leaves a
 * default or empty value behind, and only a parse error yields no result at all.
 */
#pragma once
// The Preferences reader as it was before the one-pass reader: the whole text
// parsed into a tree, the members looked up in it. Kept for the tests as the
// measure the one-pass reader must match, entry by entry.

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/ChromeRules.h"
#include "system/XString.h"

namespace PreferencesTree {

using Json = rapidjson::Value;

// Answers null for a null or non-object input, so lookups can be nested unchecked. A member whose
// value is JSON null still gives a pointer.
inline const Json* Member(const Json* object, const char* name) {
    if (!object || !object->IsObject()) return nullptr;
    auto it = object->FindMember(name);
    return it == object->MemberEnd() ? nullptr : &it->value;
}

inline std::wstring Text(const Json* value) {
    if (!value || !value->IsString()) return {};
    return XString::FromUtf8(std::string_view(value->GetString(), value->GetStringLength()));
}

inline std::wstring Name(const Json& name) {
    return XString::FromUtf8(std::string_view(name.GetString(), name.GetStringLength()));
}

// The UTF-8 text (after any byte-order mark or UTF-16 conversion).
inline std::optional<ChromeRules::Preferences> Read(std::string text) {
    using ChromeRules::Extension;
    rapidjson::Document document;
    // Whatever follows the root value is ignored, and iterative parsing keeps deep nesting from
    // exhausting the call stack.
    constexpr unsigned kLenient = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                                  rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNanAndInfFlag |
                                  rapidjson::kParseIterativeFlag;
    // Strings are decoded inside the buffer of text and document points into it, so everything
    // kept must be copied out before returning, as Text and Name do.
    document.ParseInsitu<kLenient>(text.data());
    if (document.HasParseError()) return std::nullopt;

    ChromeRules::Preferences preferences;
    const Json* extensions = Member(&document, "extensions");
    if (!extensions) return preferences;
    if (const Json* toolbar = Member(extensions, "toolbar"); toolbar && toolbar->IsArray()) {
        // A non-string element still adds an empty string: ["a", 5, "b"] gives three entries.
        for (const Json& element : toolbar->GetArray()) preferences.toolbarIds.push_back(Text(&element));
    }
    if (const Json* pinned = Member(extensions, "pinned_extensions"); pinned && pinned->IsArray()) {
        for (const Json& element : pinned->GetArray()) preferences.pinnedIds.push_back(Text(&element));
    }
    const Json* settings = Member(extensions, "settings");
    if (!settings || !settings->IsObject()) return preferences;
    // An entry whose value is not an object still yields an extension with its id, and a repeated
    // id yields two.
    for (auto it = settings->MemberBegin(); it != settings->MemberEnd(); ++it) {
        Extension extension;
        extension.id = Name(it->name);
        extension.path = Text(Member(&it->value, "path"));
        // Only integers from 1 to 999 are taken, which also keeps the cast in range; 0, 1000 and
        // 5.0 leave the default.
        if (const Json* location = Member(&it->value, "location");
            location && location->IsInt64() && location->GetInt64() > 0 && location->GetInt64() < 1000) {
            extension.location = static_cast<int>(location->GetInt64());
        }
        const Json* byDefault = Member(&it->value, "was_installed_by_default");
        extension.installedByDefault = byDefault && byDefault->IsBool() && byDefault->GetBool();
        const Json* byOem = Member(&it->value, "was_installed_by_oem");
        extension.installedByOem = byOem && byOem->IsBool() && byOem->GetBool();
        const Json* manifest = Member(&it->value, "manifest");
        extension.hasManifest = manifest && manifest->IsObject();
        if (const Json* overrides = Member(manifest, "chrome_settings_overrides"); overrides && overrides->IsObject()) {
            // Presence alone counts here, whatever the type of the value.
            extension.overridesSettings = Member(overrides, "search_provider") || Member(overrides, "homepage") ||
                                          Member(overrides, "startup_pages");
        }
        extension.overridesNewTab = Member(Member(manifest, "chrome_url_overrides"), "newtab") != nullptr;
        extension.defaultLocale = Text(Member(manifest, "default_locale"));
        extension.currentLocale = Text(Member(manifest, "current_locale"));
        extension.name = Text(Member(manifest, "name"));
        extension.description = Text(Member(manifest, "description"));
        std::vector<std::pair<std::wstring, std::wstring>> icons;
        if (const Json* list = Member(manifest, "icons"); list && list->IsObject()) {
            // Icons keep their document order, and one whose value is not a string is passed on
            // with empty text.
            for (auto icon = list->MemberBegin(); icon != list->MemberEnd(); ++icon) {
                icons.emplace_back(Name(icon->name), Text(&icon->value));
            }
        }
        extension.icon = ChromeRules::ChooseIcon(icons);
        preferences.extensions.push_back(std::move(extension));
    }
    return preferences;
}

}  // namespace PreferencesTree
