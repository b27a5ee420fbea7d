/*
 * Escapes characters that could disturb a terminal, and matches ids typed by the user against
 * entry ids in both their raw and their escaped form. MatchShownIds relies on ConsoleText for the
 * second form, so the two cannot drift apart.
 */
#include "cli/ConsoleText.h"

#include <algorithm>
#include <set>

bool IsHiddenControl(wchar_t c) noexcept {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::wstring ConsoleText(std::wstring_view text) {
    static constexpr wchar_t kHex[] = L"0123456789abcdef";
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (!IsHiddenControl(c)) {
            out += c;
            continue;
        }
        const unsigned code = static_cast<unsigned>(c);
        out += L"\\u";
        // Highest four bits first: U+202E gives 2, 0, 2 and e.
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
    }
    return out;
}

ShownIdMatch MatchShownIds(std::span<const std::wstring> entryIds, std::span<const std::wstring> wanted) {
    std::vector<std::wstring> shown;
    shown.reserve(entryIds.size());
    for (const std::wstring& id : entryIds) shown.push_back(ConsoleText(id));
    ShownIdMatch match;
    std::set<std::wstring> seen;
    for (const std::wstring& id : wanted) {
        if (!seen.insert(id).second) continue;
        std::set<std::wstring> named;  // the entries' own ids that this one stands for
        for (std::size_t i = 0; i < entryIds.size(); ++i) {
            // Being a set, it counts different ids, not entries: two entries sharing one id are no
            // ambiguity, and both are taken.
            if (entryIds[i] == id || shown[i] == id) named.insert(entryIds[i]);
        }
        if (named.empty()) {
            match.notFound.push_back(id);
        } else if (named.size() > 1) {
            match.ambiguous.push_back(id);
        } else {
            for (std::size_t i = 0; i < entryIds.size(); ++i) {
                if (entryIds[i] == *named.begin()) match.entries.push_back(i);
            }
        }
    }
    std::sort(match.entries.begin(), match.entries.end());
    // An id given raw and again in its escaped form picks the same entry twice. The sort has to
    // come first, as unique drops only neighbours.
    match.entries.erase(std::unique(match.entries.begin(), match.entries.end()), match.entries.end());
    return match;
}
