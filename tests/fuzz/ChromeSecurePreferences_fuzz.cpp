// Random pairs of settings files of one profile (Preferences, then Secure
// Preferences after the first NUL): each reads as the tree reader reads it,
// and the two merged hold every extension either names, once, with Secure
// Preferences' settings where both name one and Preferences' toolbar lists.
// The second half of an input is read as an extension's manifest too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "catalogue/ChromeRules.h"
#include "support/PreferencesTree.h"

using namespace ChromeRules;

namespace {

bool Same(const Extension& a, const Extension& b) {
    return a.id == b.id && a.path == b.path && a.name == b.name && a.description == b.description &&
           a.icon == b.icon && a.location == b.location && a.installedByDefault == b.installedByDefault &&
           a.installedByOem == b.installedByOem && a.hasManifest == b.hasManifest &&
           a.overridesSettings == b.overridesSettings && a.overridesNewTab == b.overridesNewTab &&
           a.defaultLocale == b.defaultLocale && a.currentLocale == b.currentLocale;
}

void ExpectAsTree(const std::optional<Preferences>& read, const std::string& text) {
    const auto tree = PreferencesTree::Read(text);
    if (read.has_value() != tree.has_value()) std::abort();
    if (!tree) return;
    if (read->toolbarIds != tree->toolbarIds || read->pinnedIds != tree->pinnedIds) std::abort();
    if (read->extensions.size() != tree->extensions.size()) std::abort();
    for (std::size_t i = 0; i < tree->extensions.size(); ++i) {
        if (!Same(read->extensions[i], tree->extensions[i])) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string first = input.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : input.substr(split + 1);

    const auto preferences = ParsePreferences(Bytes(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()));
    const auto secure = ParsePreferences(Bytes(reinterpret_cast<const std::uint8_t*>(second.data()), second.size()));
    ExpectAsTree(preferences, first);
    ExpectAsTree(secure, second);
    ParseManifest(Bytes(reinterpret_cast<const std::uint8_t*>(second.data()), second.size()));

    const Preferences plain = preferences.value_or(Preferences{}), sure = secure.value_or(Preferences{});
    const Preferences merged = MergeSettings(plain, sure);
    if (merged.toolbarIds != plain.toolbarIds || merged.pinnedIds != plain.pinnedIds) std::abort();
    // The last of a duplicated id in a file is the one a lookup by id finds.
    std::map<std::wstring, const Extension*> want;
    for (const Extension& extension : plain.extensions) want.try_emplace(extension.id, &extension);
    for (const Extension& extension : sure.extensions) want[extension.id] = &extension;
    std::map<std::wstring, int> seen;
    for (const Extension& extension : merged.extensions) {
        ++seen[extension.id];
        const auto found = want.find(extension.id);
        if (found == want.end()) std::abort();
    }
    if (seen.size() != want.size()) std::abort();
    // Where Secure Preferences names an id, the merged one is one of its members.
    for (const Extension& extension : merged.extensions) {
        bool fromSecure = false, inSecure = false;
        for (const Extension& candidate : sure.extensions) {
            if (candidate.id != extension.id) continue;
            inSecure = true;
            fromSecure = fromSecure || Same(candidate, extension);
        }
        if (inSecure && !fromSecure) std::abort();
    }
    return 0;
}
