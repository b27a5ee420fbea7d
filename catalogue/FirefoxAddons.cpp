/*
 * Turns the JSON text of an add-on list into Addon records and judges which of them the catalogue
 * takes. ParseAddons finds the array and hands each element to ReadAddon, which drops those
 * without an id; IsTaken then looks at one record's type, location and path. Parsing does not
 * apply those rules, so its result also holds records that IsTaken turns down.
 */
#include "catalogue/FirefoxAddons.h"

#include <array>
#include <string>

#include "catalogue/JsonReading.h"

namespace FirefoxAddons {

namespace {

using Value = rapidjson::Value;

// The object's last member of that name, as Firefox's reader keeps it.
const Value* Last(const Value& object, std::string_view name) { return JsonReading::LastMember(&object, name); }

std::wstring Text(const Value* value) { return JsonReading::TextOf(value); }

std::optional<Addon> ReadAddon(const Value& element) {
    if (!element.IsObject()) return std::nullopt;
    Addon addon;
    addon.id = Text(Last(element, "id"));
    if (addon.id.empty()) return std::nullopt;
    addon.type = Text(Last(element, "type"));
    addon.location = Text(Last(element, "location"));
    addon.path = Text(Last(element, "path"));
    const Value* active = Last(element, "active");
    // The type is tested before GetBool, which RapidJSON allows on a boolean only.
    addon.active = active && active->IsBool() && active->GetBool();
    if (const Value* locale = Last(element, "defaultLocale")) {
        addon.name = Text(Last(*locale, "name"));
        addon.description = Text(Last(*locale, "description"));
    }
    if (const Value* telemetry = Last(element, "installTelemetryInfo")) {
        addon.byPolicy = Text(Last(*telemetry, "source")) == L"enterprise-policy";
    }
    return addon;
}

}  // namespace

std::optional<std::vector<Addon>> ParseAddons(Bytes file) {
    // The size is tested first, so a file of fewer than three bytes is not indexed past its end.
    const bool mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
    // ParseInsitu unescapes strings inside the buffer it is given, so it works on a copy. The
    // document's strings point into that copy, which must live as long as they are read.
    std::string text(file.begin() + (mark ? 3 : 0), file.end());
    rapidjson::Document document;
    document.ParseInsitu<JsonReading::kLenientSettings>(text.data());
    if (document.HasParseError() || !document.IsObject()) return std::nullopt;
    std::vector<Addon> addons;
    const Value* list = Last(document, "addons");
    if (!list || !list->IsArray()) return addons;
    addons.reserve(list->Size());
    for (const Value& element : list->GetArray()) {
        if (auto addon = ReadAddon(element)) addons.push_back(std::move(*addon));
    }
    return addons;
}

bool IsTakenLocation(std::wstring_view location) {
    // Never: "app-builtin", "app-builtin-addons", "app-system-defaults",
    // "app-system-addons", "app-system-profile" (Firefox's own, which it
    // restores) and "app-temporary" (gone at the next start anyway).
    static constexpr std::array<std::wstring_view, 5> kTaken = {
        L"app-profile", L"app-system-user", L"winreg-app-user", L"winreg-app-global", L"app-global"};
    for (std::wstring_view taken : kTaken) {
        if (location == taken) return true;
    }
    return false;
}

bool IsTaken(const Addon& addon) {
    // The exact type leaves themes, dictionaries and language packs out.
    return addon.type == L"extension" && IsTakenLocation(addon.location) && !addon.path.empty();
}

}  // namespace FirefoxAddons
