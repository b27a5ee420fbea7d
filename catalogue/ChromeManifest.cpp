// What an extension's own folder says of it: its manifest.json, and the
// translated texts its "__MSG_name__" placeholders stand for.

#include <rapidjson/document.h>

#include <string>

#include "catalogue/ChromePreferencesReader.h"
#include "catalogue/ChromeRules.h"
#include "catalogue/JsonReading.h"
#include "system/XString.h"

namespace ChromeRules {

namespace {

bool HasUtf8Mark(Bytes file) { return file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF; }

// The view points into the caller's bytes and copies nothing, so it must not outlive them.
// ReadManifestText parses through RapidJSON's in-place stream, which does not skip a byte order
// mark and would fail at it.
std::string_view Utf8Text(Bytes file) {
    const Bytes body = HasUtf8Mark(file) ? file.subspan(3) : file;
    return {reinterpret_cast<const char*>(body.data()), body.size()};
}

// Folds ASCII letters only. The bytes of longer UTF-8 sequences fall outside A to Z and stay as
// they are, so the text remains valid UTF-8.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Tags come from the settings or the manifest and end up as folder names. Neither a dot nor a path
// separator passes, so a tag can name only a single folder: "en_US" is taken, "..\en" is not.
bool IsLocaleTag(std::wstring_view tag) {
    if (tag.empty() || tag.size() > 16) return false;
    for (wchar_t c : tag) {
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!letter && !(c >= L'0' && c <= L'9') && c != L'_' && c != L'-') return false;
    }
    return true;
}

}  // namespace

std::optional<Extension> ParseManifest(Bytes file) { return ReadManifestText(Utf8Text(file)); }

// Overwrites the texts and override flags even with empty values, and leaves what only the
// settings know, such as the id, path and location, untouched.
void TakeManifest(Extension& extension, const Extension& manifest) {
    extension.name = manifest.name;
    extension.description = manifest.description;
    extension.icon = manifest.icon;
    extension.hasManifest = true;
    extension.overridesSettings = manifest.overridesSettings;
    extension.overridesNewTab = manifest.overridesNewTab;
    extension.defaultLocale = manifest.defaultLocale;
    // A locale the extension already has wins; the manifest's only fills the gap. LocaleFolders
    // tries this locale first.
    if (extension.currentLocale.empty()) extension.currentLocale = manifest.currentLocale;
}

std::optional<std::string> MessageName(std::wstring_view text) {
    constexpr std::wstring_view kOpen = L"__MSG_", kClose = L"__";
    // The length test comes first and demands at least one character of name. "__MSG__" both
    // starts and ends correctly because the two marks overlap, but its 7 characters would make the
    // subtraction below wrap around. "__MSG_a__" has 9 and gives "a".
    if (text.size() <= kOpen.size() + kClose.size() || !text.starts_with(kOpen) || !text.ends_with(kClose)) {
        return std::nullopt;
    }
    const std::wstring_view name = text.substr(kOpen.size(), text.size() - kOpen.size() - kClose.size());
    // Chrome's message names are letters, digits, "_" and "@".
    for (wchar_t c : name) {
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!letter && !(c >= L'0' && c <= L'9') && c != L'_' && c != L'@') return std::nullopt;
    }
    return XString::ToUtf8(std::wstring(name));
}

// The name is the UTF-8 one from MessageName and is matched without regard to ASCII case. A
// damaged file, an absent name and a malformed entry all give nothing.
std::optional<std::wstring> FindMessage(Bytes messagesFile, std::string_view name) {
    rapidjson::Document document;
    const std::string_view text = Utf8Text(messagesFile);
    document.Parse<JsonReading::kLenient>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) return std::nullopt;
    const std::string wanted = Lower(name);
    for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it) {
        if (Lower(std::string_view(it->name.GetString(), it->name.GetStringLength())) != wanted) continue;
        // The first matching name decides: if its entry is malformed, no later duplicate is tried.
        if (!it->value.IsObject()) return std::nullopt;
        const auto message = it->value.FindMember("message");
        if (message == it->value.MemberEnd() || !message->value.IsString()) return std::nullopt;
        return XString::FromUtf8(std::string_view(message->value.GetString(), message->value.GetStringLength()));
    }
    return std::nullopt;
}

// Gives the folders in the order to try them, without repeats. A current locale "pt-BR" with
// default "en" gives "pt-BR", "pt_BR", "en"; an empty or unfit tag is passed over, so the list may
// be empty.
std::vector<std::wstring> LocaleFolders(const Extension& extension) {
    std::vector<std::wstring> folders;
    auto add = [&](std::wstring tag) {
        if (!IsLocaleTag(tag)) return;
        for (const auto& folder : folders) {
            if (folder == tag) return;
        }
        folders.push_back(std::move(tag));
    };
    add(extension.currentLocale);
    std::wstring underscored = extension.currentLocale;
    for (wchar_t& c : underscored) {
        if (c == L'-') c = L'_';
    }
    add(underscored);
    add(extension.defaultLocale);
    return folders;
}

}  // namespace ChromeRules
