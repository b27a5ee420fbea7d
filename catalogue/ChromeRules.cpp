/*
 * Turns the bytes of Chrome's settings files into extension lists and decides which extensions to
 * take. ParsePreferences brings either encoding to UTF-8 and leaves the JSON to
 * ReadPreferencesText; MergeSettings joins two parsed results, and SelectExtensions filters a
 * result against the registry's ids. Id lookups ignore ASCII case, except in MergeSettings, which
 * compares ids exactly as spelled. Nothing is kept between calls.
 */
#include "catalogue/ChromeRules.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "catalogue/ChromePreferencesReader.h"
#include "system/XString.h"

namespace ChromeRules {

namespace {

// The size is tested first, so an empty or one-byte file is never indexed.
bool HasUtf16Mark(Bytes file) { return file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE; }
bool HasUtf8Mark(Bytes file) { return file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF; }

std::u16string Utf16Units(Bytes bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    // Low byte first: the bytes 41 00 give 0x0041. Halving the size drops an odd last byte.
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return units;
}

}  // namespace

std::optional<Preferences> ParsePreferences(Bytes file) {
    if (HasUtf16Mark(file)) return ReadPreferencesText(XString::ToUtf8(XString::FromUtf16(Utf16Units(file.subspan(2)))));
    const Bytes body = HasUtf8Mark(file) ? file.subspan(3) : file;
    return ReadPreferencesText(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

std::optional<Preferences> ParsePreferences(std::vector<std::uint8_t>&& file) {
    if (HasUtf16Mark(file)) return ParsePreferences(Bytes(file));
    // UTF-8 is read where it lies: the parser takes the NUL after it for its end.
    const size_t body = HasUtf8Mark(file) ? 3 : 0;
    // May move the buffer, so the text's start is kept as an offset and the pointer is taken only
    // afterwards. The length leaves out the mark and this NUL: 10 bytes with a mark become 11, and
    // 11 - 1 - 3 = 7 are read.
    file.push_back(0);
    return ReadPreferencesText(reinterpret_cast<char*>(file.data() + body), file.size() - 1 - body);
}

std::wstring ChooseIcon(const std::vector<std::pair<std::wstring, std::wstring>>& icons) {
    std::wstring choice;
    for (const auto& [size, file] : icons) {
        if (size == L"32") return file;
        // With "16", "48", "128" in that order, the first is taken, "48" replaces it and "128"
        // changes nothing.
        if (choice.empty() || size == L"48") choice = file;
    }
    return choice;
}

bool ContainsId(const std::vector<std::wstring>& ids, std::wstring_view id) {
    const std::wstring wanted = XString::AsciiLower(id);
    for (const auto& candidate : ids) {
        if (XString::AsciiLower(candidate) == wanted) return true;
    }
    return false;
}

// Policy installs (7 and 9) are not counted here but in IsByPolicy; a location of 0, not given,
// fits none of these groups.
bool IsExternal(int location) noexcept {
    return location == Location::kExternalPref || location == Location::kExternalRegistry ||
           location == Location::kExternalPrefDownload;
}

bool IsByPolicy(int location) noexcept {
    return location == Location::kExternalPolicyDownload || location == Location::kExternalPolicy;
}

bool IsUnpacked(int location) noexcept { return location == Location::kUnpacked || location == Location::kCommandLine; }

Preferences MergeSettings(Preferences preferences, Preferences secure) {
    std::unordered_set<std::wstring> inSecure;
    // The ids are copied before the extensions are moved out below. Preferences with A, B and
    // secure settings with B, C give A, then the secure B and C.
    for (const Extension& extension : secure.extensions) inSecure.insert(extension.id);
    std::vector<Extension> merged;
    merged.reserve(preferences.extensions.size() + secure.extensions.size());
    for (Extension& extension : preferences.extensions) {
        if (!inSecure.contains(extension.id)) merged.push_back(std::move(extension));
    }
    for (Extension& extension : secure.extensions) merged.push_back(std::move(extension));
    preferences.extensions = std::move(merged);
    return preferences;
}

namespace {

std::unordered_set<std::wstring> Lowered(const std::vector<std::wstring>& ids) {
    std::unordered_set<std::wstring> lowered;
    for (const auto& id : ids) lowered.insert(XString::AsciiLower(id));
    return lowered;
}

// The selection of either overload: an extension taken is copied from the
// preferences, or moved out of them when they are given up.
template <typename P>
std::vector<Selected> Select(P&& preferences, const std::vector<std::wstring>& registryIds, bool toolbarsOnly) {
    // Every extension is looked up: the ids are lowered once, not per lookup.
    const std::unordered_set<std::wstring> registry = Lowered(registryIds);
    std::unordered_set<std::wstring> listed = Lowered(preferences.toolbarIds);
    for (const auto& id : preferences.pinnedIds) listed.insert(XString::AsciiLower(id));
    std::vector<Selected> selected;
    for (auto& extension : preferences.extensions) {
        if (extension.path.empty() || extension.id.empty()) continue;
        // The id and everything else read from the extension must be worked out before the push
        // below, which may move its strings away.
        const std::wstring id = XString::AsciiLower(extension.id);
        const bool inRegistry = registry.contains(id);
        // Chrome's own, and what came with the computer, are no one's toolbars.
        const bool builtIn = extension.location == Location::kComponent ||
                             extension.location == Location::kExternalComponent || extension.installedByDefault ||
                             extension.installedByOem;
        // A registry entry outweighs being built in, and also makes the extension a toolbar.
        if (builtIn && !inRegistry) continue;
        const bool toolbar =
            inRegistry || listed.contains(id) || extension.overridesSettings || extension.overridesNewTab;
        // A name containing "toolbar" does not help here: such an extension is dropped when only
        // toolbars are wanted, yet flagged as one otherwise.
        if (toolbarsOnly && !toolbar) continue;
        const bool named = XString::AsciiLower(extension.name).find(L"toolbar") != std::wstring::npos;
        // P is a const reference for the copying overload and a plain type for the moving one, so
        // constness picks the branch.
        if constexpr (std::is_const_v<std::remove_reference_t<P>>) {
            selected.push_back({extension, toolbar || named, inRegistry});
        } else {
            selected.push_back({std::move(extension), toolbar || named, inRegistry});
        }
    }
    return selected;
}

}  // namespace

std::vector<Selected> SelectExtensions(const Preferences& preferences, const std::vector<std::wstring>& registryIds,
                                       bool toolbarsOnly) {
    return Select(preferences, registryIds, toolbarsOnly);
}

std::vector<Selected> SelectExtensions(Preferences&& preferences, const std::vector<std::wstring>& registryIds,
                                       bool toolbarsOnly) {
    // Afterwards the extensions taken are left moved-from in the caller's object, and those passed
    // over are untouched.
    return Select(std::move(preferences), registryIds, toolbarsOnly);
}

bool IsExtensionId(std::wstring_view id) {
    // Also rejects an empty id, which the loop alone would let through.
    if (id.size() != 32) return false;
    for (wchar_t c : id) {
        if (!((c >= L'a' && c <= L'p') || (c >= L'A' && c <= L'P'))) return false;
    }
    return true;
}

}  // namespace ChromeRules
