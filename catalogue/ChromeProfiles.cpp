/*
 * Turns the JSON of a browser's Local State into the list of profiles to scan. ParseLocalState
 * walks the members of "profile" / "info_cache", whose names are folder names, and keeps those
 * IsProfileFolderName accepts, in file order. ProfilesToScan then takes that result and supplies a
 * default when it holds no profile. Nothing is shared between calls.
 */
#include "catalogue/ChromeProfiles.h"

#include <rapidjson/document.h>

#include <array>

#include "catalogue/JsonReading.h"
#include "system/XString.h"

namespace ChromeRules {

namespace {

bool IsDeviceName(std::wstring_view name) {
    // The part before the first dot names the device: "nul.txt" is NUL too.
    const std::wstring stem = XString::AsciiLower(name.substr(0, name.find(L'.')));
    static constexpr std::array<std::wstring_view, 6> kPlain = {L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"};
    for (std::wstring_view device : kPlain) {
        if (stem == device) return true;
    }
    // Exactly four characters are needed: "com1" is a device, while "com10" and "common" are
    // ordinary names.
    if (stem.size() == 4 && (stem.starts_with(L"com") || stem.starts_with(L"lpt"))) {
        const wchar_t digit = stem[3];
        // "COM¹" and the like name devices too.
        return (digit >= L'0' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return false;
}

}  // namespace

// Accepts a single path component only, since the name comes from a file and stands for a folder
// on disk. Separators, wildcards and the colon of drives and streams are all refused.
bool IsProfileFolderName(std::wstring_view name) {
    if (name.empty() || name.size() > 255 || name == L"." || name == L"..") return false;
    for (wchar_t c : name) {
        if (c < 0x20 || c == 0x7F) return false;
        if (std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos) return false;
    }
    // Win32 drops trailing dots and spaces from a path, so "Default." would open the same folder
    // as "Default" under a second name.
    if (name.back() == L'.' || name.back() == L' ') return false;
    return !IsDeviceName(name);
}

// Nothing means the text is not JSON; an empty list means it parsed but names no usable profile.
std::optional<std::vector<Profile>> ParseLocalState(Bytes file) {
    const bool mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF;
    const Bytes body = mark ? file.subspan(3) : file;
    rapidjson::Document document;
    document.Parse<JsonReading::kLenientSettings>(reinterpret_cast<const char*>(body.data()), body.size());
    if (document.HasParseError()) return std::nullopt;
    std::vector<Profile> profiles;
    if (!document.IsObject()) return profiles;
    const auto profile = document.FindMember("profile");
    if (profile == document.MemberEnd() || !profile->value.IsObject()) return profiles;
    const auto cache = profile->value.FindMember("info_cache");
    if (cache == profile->value.MemberEnd() || !cache->value.IsObject()) return profiles;
    for (auto it = cache->value.MemberBegin(); it != cache->value.MemberEnd(); ++it) {
        Profile entry;
        entry.folder = XString::FromUtf8(std::string_view(it->name.GetString(), it->name.GetStringLength()));
        if (!IsProfileFolderName(entry.folder)) continue;
        bool known = false;
        // Windows folder names ignore case, so "Profile 1" and "profile 1" are one folder. The
        // first entry is kept, which spares the folder a second scan.
        for (const Profile& other : profiles) known = known || XString::AsciiLower(other.folder) == XString::AsciiLower(entry.folder);
        if (known) continue;
        if (it->value.IsObject()) {
            const auto name = it->value.FindMember("name");
            if (name != it->value.MemberEnd() && name->value.IsString()) {
                entry.displayName =
                    XString::FromUtf8(std::string_view(name->value.GetString(), name->value.GetStringLength()));
            }
        }
        // Shown in a list row: no line breaks or other control characters.
        for (wchar_t& c : entry.displayName) {
            if (c < 0x20 || c == 0x7F) c = L' ';
        }
        // Covers a name that is absent, empty or not a string, so each profile has something to
        // show.
        if (entry.displayName.empty()) entry.displayName = entry.folder;
        profiles.push_back(std::move(entry));
    }
    return profiles;
}

// An unreadable Local State and one without profiles are treated alike: the folder "Default" is
// scanned, so the result is never empty.
std::vector<Profile> ProfilesToScan(const std::optional<std::vector<Profile>>& localState) {
    if (localState && !localState->empty()) return *localState;
    return {Profile{L"Default", L"Default"}};
}

}  // namespace ChromeRules
