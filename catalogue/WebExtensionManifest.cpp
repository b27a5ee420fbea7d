#include "catalogue/WebExtensionManifest.h"

#include <cstdint>
#include <map>
#include <string>

#include "catalogue/JsonReading.h"
#include "system/XString.h"

namespace FirefoxAddons {

namespace {

using Value = rapidjson::Value;

const Value* Last(const Value* object, std::string_view name) { return JsonReading::LastMember(object, name); }

std::wstring Wide(const Value& string) {
    return XString::FromUtf8(std::string_view(string.GetString(), string.GetStringLength()));
}

std::wstring Text(const Value* value) { return JsonReading::TextOf(value); }

// An override counts when its member is there with a value: a null one takes nothing over.
bool Overrides(const Value* overrides, std::string_view member) {
    const Value* value = Last(overrides, member);
    return value && !value->IsNull();
}

// The icon entry's size, or nothing for a name that is not decimal digits.
std::optional<std::uint32_t> IconSize(std::wstring_view name) {
    if (name.empty() || name.size() > 6) return std::nullopt;  // no icon is a million pixels wide
    std::uint32_t size = 0;
    for (wchar_t c : name) {
        if (c < L'0' || c > L'9') return std::nullopt;
        size = size * 10 + static_cast<std::uint32_t>(c - L'0');
    }
    return size;
}

bool IsMessageNameChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           c == L'@';
}

}  // namespace

std::optional<WebExtensionManifest> ParseWebExtensionManifest(Bytes file) {
    const bool mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
    std::string text(file.begin() + (mark ? 3 : 0), file.end());
    rapidjson::Document document;
    document.ParseInsitu<JsonReading::kLenientSettings>(text.data());
    if (document.HasParseError() || !document.IsObject()) return std::nullopt;
    WebExtensionManifest manifest;
    manifest.name = Text(Last(&document, "name"));
    manifest.description = Text(Last(&document, "description"));
    manifest.defaultLocale = Text(Last(&document, "default_locale"));
    // Firefox takes its own member first and the older name after it.
    for (const char* settings : {"browser_specific_settings", "applications"}) {
        manifest.geckoId = Text(Last(Last(Last(&document, settings), "gecko"), "id"));
        if (!manifest.geckoId.empty()) break;
    }
    if (const Value* icons = Last(&document, "icons"); icons && icons->IsObject()) {
        std::map<std::wstring, std::size_t> places;  // a size named twice keeps its first place and its last path
        for (auto it = icons->MemberBegin(); it != icons->MemberEnd(); ++it) {
            std::wstring size = Wide(it->name), path = Text(&it->value);
            const auto [place, first] = places.try_emplace(size, manifest.icons.size());
            if (first) {
                manifest.icons.emplace_back(std::move(size), std::move(path));
            } else {
                manifest.icons[place->second].second = std::move(path);
            }
        }
    }
    const Value* settingsOverrides = Last(&document, "chrome_settings_overrides");
    manifest.overridesSearchOrHome =
        Overrides(settingsOverrides, "search_provider") || Overrides(settingsOverrides, "homepage");
    manifest.overridesNewTab = Overrides(Last(&document, "chrome_url_overrides"), "newtab");
    return manifest;
}

std::wstring ChooseWebExtensionIcon(const std::vector<std::pair<std::wstring, std::wstring>>& icons) {
    constexpr std::uint32_t kWanted = 48;
    const std::pair<std::wstring, std::wstring>* best = nullptr;
    std::uint32_t bestSize = 0;
    for (const auto& icon : icons) {
        const auto size = IconSize(icon.first);
        if (!size || icon.second.empty()) continue;
        // Not above the wanted size beats above it; below it the larger wins, above it the smaller.
        const bool better = !best || (*size <= kWanted ? bestSize > kWanted || *size > bestSize
                                                       : bestSize > kWanted && *size < bestSize);
        if (better) {
            best = &icon;
            bestSize = *size;
        }
    }
    return best ? best->second : std::wstring();
}

std::optional<std::wstring> MessagesFolder(const WebExtensionManifest& manifest) {
    ChromeRules::Extension extension;
    extension.defaultLocale = manifest.defaultLocale;
    const auto folders = ChromeRules::LocaleFolders(extension);
    if (folders.empty()) return std::nullopt;
    return folders.front();
}

namespace {

// The messages of a messages.json, read once: for each name (lower-cased)
// the "message" of its last entry, or nothing when that entry has none. Last,
// as Firefox keeps them: names that differ only in case are one name to it.
class Messages {
public:
    explicit Messages(Bytes file) {
        const bool mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
        std::string text(file.begin() + (mark ? 3 : 0), file.end());
        rapidjson::Document document;
        document.ParseInsitu<JsonReading::kLenient>(text.data());
        if (document.HasParseError() || !document.IsObject()) return;
        const Value& root = document;
        for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
            const Value* message = it->value.IsObject() ? Last(&it->value, "message") : nullptr;
            std::optional<std::wstring> translation;
            if (message && message->IsString()) translation = Wide(*message);
            table_.insert_or_assign(Lower(std::string_view(it->name.GetString(), it->name.GetStringLength())),
                                    std::move(translation));
        }
    }

    const std::wstring* Find(std::wstring_view name) const {
        const auto it = table_.find(Lower(XString::ToUtf8(name)));
        return it == table_.end() || !it->second ? nullptr : &*it->second;
    }

private:
    static std::string Lower(std::string_view text) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }

    std::map<std::string, std::optional<std::wstring>> table_;
};

std::wstring Translate(std::wstring_view text, const Messages& messages) {
    constexpr std::wstring_view kOpen = L"__MSG_";
    std::wstring out;
    std::size_t from = 0;  // the text before this is in out
    std::size_t at = 0;
    while ((at = text.find(kOpen, at)) != std::wstring_view::npos) {
        // The shortest name of at least one character that "__" follows.
        const std::size_t name = at + kOpen.size();
        std::optional<std::size_t> close;
        for (std::size_t end = name + 1; end <= text.size() && IsMessageNameChar(text[end - 1]); ++end) {
            if (end + 1 < text.size() && text[end] == L'_' && text[end + 1] == L'_') {
                close = end;
                break;
            }
        }
        if (!close) {
            ++at;
            continue;
        }
        // A placeholder the file does not translate stays, and is passed over
        // whole: no placeholder is looked for inside another.
        if (const std::wstring* message = messages.Find(text.substr(name, *close - name))) {
            out.append(text.substr(from, at - from));
            out += *message;
            from = *close + 2;
        }
        at = *close + 2;
    }
    out.append(text.substr(from));
    return out;
}

}  // namespace

std::wstring Localize(std::wstring_view text, Bytes messagesFile) {
    if (text.find(L"__MSG_") == std::wstring_view::npos) return std::wstring(text);
    return Translate(text, Messages(messagesFile));
}

void Localize(WebExtensionManifest& manifest, Bytes messagesFile) {
    const Messages messages(messagesFile);
    manifest.name = Translate(manifest.name, messages);
    manifest.description = Translate(manifest.description, messages);
}

}  // namespace FirefoxAddons
