/*
 * Draws facts about Firefox profiles and add-ons out of text alone: nothing here opens a file, and
 * callers hand in contents, paths and the lower-casing to use. Decoded text goes through
 * SplitLines into the readers of profiles.ini and of the manifests. What those return, such as a
 * name, an update address or an icon path, feeds the toolbar and icon rules. A text that does not
 * fit gives an empty result, nothing or a fallback, so callers must test for these.
 */
#include "catalogue/FirefoxRules.h"

#include <climits>

#include "system/FileRules.h"
#include "system/XString.h"

namespace FirefoxRules {

namespace {

bool Contains(std::wstring_view text, std::wstring_view part) { return text.find(part) != std::wstring_view::npos; }

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool EqualsAsciiNoCase(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && XString::AsciiLower(a) == XString::AsciiLower(b);
}

// Positions found in the lowered text must hold in the original; a lowering
// that changes the length cannot be trusted for that, ASCII lowering can.
std::wstring LowerKeepingPositions(std::wstring_view text, const LowerCase& lower) {
    std::wstring lowered = lower(text);
    // If one character became two, everything behind it would shift, and a position found in the
    // lowered text would cut the original in the wrong place.
    if (lowered.size() != text.size()) lowered = XString::AsciiLower(text);
    return lowered;
}

std::wstring Utf16Text(std::string_view bytes, bool bigEndian) {
    std::u16string units(bytes.size() / 2, u'\0');  // a dangling last byte is no character
    for (size_t u = 0; u < units.size(); ++u) {
        // Made unsigned first: where char is signed, a byte from 0x80 up would be negative and
        // spoil the combined unit. The bytes 41 00 give 0x0041 in little-endian order and 0x4100
        // in big-endian order.
        const auto first = static_cast<unsigned char>(bytes[2 * u]);
        const auto second = static_cast<unsigned char>(bytes[2 * u + 1]);
        units[u] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    return XString::FromUtf16(units);
}

// ---- install.rdf ----

struct Style {
    // The openers are looked for in lowered text, so each must itself be written in lower case.
    std::wstring_view UpdateURL;
    std::wstring_view IconPath;
    std::wstring_view Name;
    std::wstring_view Description;
    std::wstring_view EnglishMarker;  // an exact "en" locale
    std::wstring_view EnglishPrefix;  // "en" with a region
    // The character that ends a value: the next tag's bracket, or the attribute's closing quote.
    wchar_t Terminator;
    bool Attributes;
};

constexpr Style kElementStyle{L"<em:updateurl>",
                              L"<em:iconurl>",
                              L"<em:name>",
                              L"<em:description>",
                              L"<em:locale>en</em:locale>",
                              L"<em:locale>en",
                              L'<',
                              false};
// The attribute openers begin at the colon, so they match whatever namespace prefix the file uses;
// the element openers need "em".
constexpr Style kAttributeStyle{L":updateurl=\"",  L":iconurl=\"",   L":name=\"", L":description=\"",
                                L":locale=\"en\"", L":locale=\"en-", L'"',        true};

// The text after the first opener, up to the style's terminator, trimmed;
// nothing when the opener is missing or nothing terminates the value.
std::optional<std::wstring> FindValue(std::wstring_view text, std::wstring_view lowered, std::wstring_view opener,
                                      wchar_t terminator) {
    // Found in the lowered text but cut from the original, so the two must agree position for
    // position. In "<em:name>Foo </em:name>" the opener is at 0, the value starts at 9 and ends at
    // 13, and trimming leaves "Foo".
    const size_t at = lowered.find(opener);
    if (at == std::wstring_view::npos) return std::nullopt;
    const size_t start = at + opener.size();
    const size_t end = lowered.find(terminator, start);
    if (end == std::wstring_view::npos) return std::nullopt;
    return XString::Trim(text.substr(start, end - start));
}

// The one line ending the program has always given the manifest: every
// break becomes CR LF, which the description setter then turns into a blank.
std::wstring WithCrLf(std::wstring_view text) {
    // A last line without a break gains one here.
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (const std::wstring& line : SplitLines(text)) {
        out += line;
        out += L"\r\n";
    }
    return out;
}

// "..", also in the spellings Windows shortens to it (trailing dots and blanks).
bool IsParentStep(std::wstring_view part) {
    // Needs two dots side by side and nothing but dots and blanks around them: "..." and ".. "
    // count, "a.." and ". ." do not.
    if (!Contains(part, L"..")) return false;
    for (wchar_t c : part) {
        if (c != L'.' && c != L' ') return false;
    }
    return true;
}

// ---- Toolbar names ----

constexpr std::wstring_view kNeverToolbars[] = {L"ShowIP", L"SimilarSites"};
// Names that count as toolbars though no other sign says so; IsToolbar compares them exactly, case
// included.
constexpr std::wstring_view kAlwaysToolbars[] = {L"Gismeteo",
                                                 L"Yoono",
                                                 L"AddThis",
                                                 L"Facemoods",
                                                 L"Amazon Browser Bar",
                                                 L"Accessibility Evaluator for Firefox",
                                                 L"Ebook PDF Search Engine and Viewer",
                                                 L"SEOProfesional",
                                                 L"English-Spanish-German Dictionary by Vocabulix"};

template <size_t N>
bool Listed(const std::wstring_view (&names)[N], std::wstring_view name) {
    for (std::wstring_view listed : names) {
        if (listed == name) return true;
    }
    return false;
}

}  // namespace

// ---- Text ----

std::wstring Utf8Text(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return XString::FromUtf8(bytes);
}

// Nothing means that no mark was found, so the encoding is still open; a file holding a mark alone
// gives an empty text instead.
std::optional<std::wstring> TextByBom(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return XString::FromUtf8(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return Utf16Text(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return Utf16Text(bytes.substr(2), true);
    return std::nullopt;
}

bool IsUtf8(std::string_view bytes) {
    // Well-formed UTF-8 survives the round trip unchanged; every malformed
    // byte would come back as the three bytes of U+FFFD.
    return XString::ToUtf8(XString::FromUtf8(bytes)) == bytes;
}

// CR LF, a lone CR and a lone LF each end one line. "a", CR LF, LF, "b" gives "a", an empty line
// and "b"; a break at the very end adds no empty line.
std::vector<std::wstring> SplitLines(std::wstring_view text) {
    std::vector<std::wstring> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of(L"\r\n", at);
        if (end == std::wstring_view::npos) {
            lines.emplace_back(text.substr(at));
            break;
        }
        lines.emplace_back(text.substr(at, end - at));
        at = end;
        if (text[at] == L'\r') ++at;
        if (at < text.size() && text[at] == L'\n') ++at;
    }
    return lines;
}

// ---- profiles.ini ----

std::vector<IniSection> ParseIni(std::wstring_view text) {
    std::vector<IniSection> sections;
    for (const std::wstring& raw : SplitLines(text)) {
        const std::wstring line = XString::Trim(raw);
        if (line.empty() || line.front() == L';') continue;
        if (line.front() == L'[') {
            // The last closing bracket ends the name, so "[a]b]" is named "a]b"; without one, the
            // rest of the line is the name.
            std::wstring_view name = std::wstring_view(line).substr(1);
            const size_t close = name.rfind(L']');
            if (close != std::wstring_view::npos) name = name.substr(0, close);
            sections.push_back({XString::Trim(name), {}});
            continue;
        }
        // Values above the first section belong to none and are dropped.
        if (sections.empty()) continue;
        const size_t equals = line.find(L'=');
        if (equals == std::wstring::npos) {
            // A line without "=" is kept as a key with an empty value, which IniValue tells apart
            // from a key that is missing.
            sections.back().Values.emplace_back(line, std::wstring());
            continue;
        }
        std::wstring value = XString::Trim(std::wstring_view(line).substr(equals + 1));
        // One matching pair of quotes comes off. The size test keeps a lone quote from being taken
        // for both ends, and blanks inside the quotes stay, as trimming came before.
        if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        sections.back().Values.emplace_back(XString::Trim(std::wstring_view(line).substr(0, equals)), value);
    }
    return sections;
}

std::optional<std::wstring> IniValue(const std::vector<IniSection>& sections, std::wstring_view section,
                                     std::wstring_view key) {
    for (const IniSection& candidate : sections) {
        if (!EqualsAsciiNoCase(candidate.Name, section)) continue;
        for (const auto& [name, value] : candidate.Values) {
            if (EqualsAsciiNoCase(name, key)) return value;
        }
        return std::nullopt;  // the reader looks no further than the first section of a name
    }
    return std::nullopt;
}

// Reads an optional sign, then decimal digits, or hexadecimal ones after "$" or "0x". A stray
// character or a number out of range gives the fallback: "-$10" is -16, "12a" is the fallback.
int IniInteger(std::wstring_view value, int fallback) {
    bool negative = false;
    if (!value.empty() && (value.front() == L'-' || value.front() == L'+')) {
        negative = value.front() == L'-';
        value.remove_prefix(1);
    }
    unsigned base = 10;
    if (value.starts_with(L"$")) {
        base = 16;
        value.remove_prefix(1);
    } else if (value.starts_with(L"0x") || value.starts_with(L"0X")) {
        base = 16;
        value.remove_prefix(2);
    }
    // A sign or a prefix with no digits behind it is no number.
    if (value.empty()) return fallback;
    long long result = 0;
    for (wchar_t c : value) {
        unsigned digit;
        if (c >= L'0' && c <= L'9') {
            digit = static_cast<unsigned>(c - L'0');
        } else if (base == 16 && c >= L'a' && c <= L'f') {
            digit = static_cast<unsigned>(c - L'a' + 10);
        } else if (base == 16 && c >= L'A' && c <= L'F') {
            digit = static_cast<unsigned>(c - L'A' + 10);
        } else {
            return fallback;
        }
        result = result * base + digit;
        // Tested after every digit, so the value is below 2^32 before each step and times 16 still
        // fits a long long.
        if (result > static_cast<long long>(UINT_MAX)) return fallback;
    }
    // Hexadecimal texts may spell all 32 bits; they wrap as the reader's do.
    if (base == 16) {
        // "$FFFFFFFF" has all 32 bits set and comes out as -1, the same as "-$1". Negating the
        // unsigned value wraps instead of overflowing.
        unsigned bits = static_cast<unsigned>(result);
        if (negative) bits = 0u - bits;
        return static_cast<int>(bits);
    }
    if (negative) result = -result;
    // The sign is applied before this test, in the wider type, so "-2147483648" passes while
    // "2147483648" gives the fallback.
    if (result < INT_MIN || result > INT_MAX) return fallback;
    return static_cast<int>(result);
}

std::vector<std::wstring> ProfileFolders(std::wstring_view iniText, std::wstring_view firefoxFolder) {
    const std::vector<IniSection> sections = ParseIni(iniText);
    std::vector<std::wstring> folders;
    for (const IniSection& section : sections) {
        // Case counts here, unlike in IniValue; sections such as "General" are passed over.
        if (!StartsWith(section.Name, L"Profile")) continue;
        // Looked up by name, not in the section at hand, so a repeated name gives the first such
        // section's values again.
        const std::optional<std::wstring> path = IniValue(sections, section.Name, L"Path");
        const std::optional<std::wstring> relative = IniValue(sections, section.Name, L"IsRelative");
        // An empty path would name the Firefox folder itself, or the root of
        // the current drive: never a profile.
        if (!path || !relative || path->empty()) continue;
        std::wstring folder = *path;
        XString::AddBackslash(folder);
        if (IniInteger(*relative, 0) != 0) folder = std::wstring(firefoxFolder) + folder;
        folders.push_back(std::move(folder));
    }
    return folders;
}

// ---- The "extensions" folder ----

bool IsAddOnEntry(std::wstring_view name) { return name != L"." && name != L".." && name != L"staged"; }

// ---- Manifests ----

std::wstring ChromeContentLine(std::wstring_view manifestText, const LowerCase& lower) {
    for (const std::wstring& line : SplitLines(manifestText)) {
        std::wstring trimmed = XString::Trim(line);
        // Lowered for the test only; the line is returned in its own case.
        if (StartsWith(lower(trimmed), L"content")) return trimmed;
    }
    return {};
}

std::optional<InstallManifest> ReadInstallManifest(std::wstring_view fileText, const LowerCase& lower) {
    std::wstring text = WithCrLf(fileText);
    std::wstring lowered = LowerKeepingPositions(text, lower);

    const Style* style = nullptr;
    // The name's opener picks the style for every field. The element form wins when both occur,
    // and the two are not mixed.
    if (Contains(lowered, kElementStyle.Name)) {
        style = &kElementStyle;
    } else if (Contains(lowered, kAttributeStyle.Name)) {
        style = &kAttributeStyle;
    } else {
        return std::nullopt;
    }

    InstallManifest manifest;
    // These two are read before the text is cut to the English block, so they come from their
    // first place in the whole file, while name and description may come from the block.
    manifest.UpdateURL = FindValue(text, lowered, style->UpdateURL, style->Terminator).value_or(L"");
    manifest.IconPath = FindValue(text, lowered, style->IconPath, style->Terminator).value_or(L"");

    // An English localized block names the add-on in English whatever the
    // main name is. A marker anywhere selects the block; its name then is the
    // first one after the marker.
    size_t marker = lowered.find(style->EnglishMarker);
    // The exact "en" is tried first, so it wins even over an "en-GB" that stands earlier in the
    // file.
    if (marker == std::wstring::npos) marker = lowered.find(style->EnglishPrefix);
    if (marker != std::wstring::npos) {
        std::wstring tail = text.substr(marker + 1);
        if (Contains(tail, style->Name)) {
            // Both texts are cut at the same place; cutting one alone would shift every value
            // FindValue takes out.
            lowered = lowered.substr(marker + 1);
            text = std::move(tail);
        }
    }

    std::optional<std::wstring> name = FindValue(text, lowered, style->Name, style->Terminator);
    // The opener was seen above, but a value that nothing terminates still leaves the add-on
    // without a name.
    if (!name) return std::nullopt;
    manifest.Name = std::move(*name);
    manifest.Description = FindValue(text, lowered, style->Description, style->Terminator).value_or(L"");
    // For this one name, in the attribute form only, a fixed text replaces whatever description
    // the file gave.
    if (style->Attributes && manifest.Name == L"Ask Toolbar") {
        manifest.Description = L"Convenient tools and links to make your web surfing more enjoyable";
    }
    return manifest;
}

// ---- Toolbar rules ----

bool XulHasToolbar(std::wstring_view xulText) { return Contains(xulText, L"</toolbar>"); }

// A toolbar element, the word in the name, or an update address away from one host each mark a
// toolbar. With none of these, an add-on counts only if kAlwaysToolbars names it.
bool IsToolbar(bool xulHasToolbar, std::wstring_view name, std::wstring_view updateUrl, const LowerCase& lower) {
    bool toolbar = xulHasToolbar;
    if (!toolbar) {
        if (Contains(lower(name), L"toolbar")) {
            toolbar = true;
        } else if (!updateUrl.empty()) {
            toolbar = !Contains(lower(updateUrl), L".mozdev.org/");
        }
    }
    // The exceptions overrule every sign: "ShowIP" is no toolbar even when its XUL holds one.
    if (toolbar) return !Listed(kNeverToolbars, name);
    return Listed(kAlwaysToolbars, name);
}

// ---- Icons ----

std::optional<std::wstring> IconRelativePath(std::wstring_view iconPath, std::wstring_view chromePath,
                                             const LowerCase& lower) {
    std::wstring_view rest;
    if (StartsWith(iconPath, L"chrome://")) {
        rest = iconPath.substr(9);
    } else if (StartsWith(iconPath, L"resource://")) {
        rest = iconPath.substr(11);
    } else {
        return std::nullopt;
    }
    if (Contains(chromePath, L"jar:")) return std::nullopt;  // the content is packed in a jar: nothing to read

    std::wstring path = lower(XString::Trim(rest));
    const size_t slash = path.find(L'/');
    path = slash == std::wstring::npos ? L"chrome/" + path : L"chrome/" + path.substr(slash + 1);
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    // The path is put behind the add-on's folder: it must stay inside.
    if (Contains(path, L":")) return std::nullopt;
    // The bound includes the size, so an empty part behind a last backslash is looked at too; the
    // step past the end then stops the loop.
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find(L'\\', at);
        if (end == std::wstring::npos) end = path.size();
        if (IsParentStep(std::wstring_view(path).substr(at, end - at))) return std::nullopt;
        at = end + 1;
    }
    return path;
}

// The colon separates as well, so "C:a.png" gives "a.png"; a path that ends in a separator gives
// an empty name.
std::wstring FileName(std::wstring_view path) {
    const size_t at = path.find_last_of(L"\\/:");
    return std::wstring(at == std::wstring_view::npos ? path : path.substr(at + 1));
}

// Each name stands between semicolons, so a search for ";name;" matches whole names only:
// "logo.png" gives ";logo.png;icon.png;".
std::wstring IconFilter(std::wstring_view iconFileName) { return L";" + std::wstring(iconFileName) + L";icon.png;"; }

// Gives the folder that holds the add-on, with its closing backslash, or nothing when the path
// must not be removed.
std::optional<std::wstring> RegisteredRemovalRoot(std::wstring_view addOnPath,
                                                  const std::vector<std::wstring>& protectedFolders,
                                                  const LowerCase& lower) {
    const std::optional<std::wstring> folder = FileRules::CanonicalFolder(addOnPath);
    if (!folder) return std::nullopt;
    // A path that names its place by way of "." or ".." is no add-on's own.
    for (size_t start = 0; start <= addOnPath.size();) {
        // The path as given is checked, since the canonical form need not show such steps any
        // more.
        size_t end = addOnPath.find_first_of(L"\\/", start);
        if (end == std::wstring_view::npos) end = addOnPath.size();
        const std::wstring_view segment = addOnPath.substr(start, end - start);
        if (segment == L"." || segment == L"..") return std::nullopt;
        start = end + 1;
    }
    const std::vector<std::wstring> along = FileRules::FoldersAlongPath(*folder);
    if (along.empty()) return std::nullopt;  // a drive root or a share
    // The closing backslash is left off, or FileName would find nothing behind it.
    const std::wstring name = lower(FileName(folder->substr(0, folder->size() - 1)));
    // Folders of these names hold many add-ons or profiles, not a single one.
    if (name == L"extensions" || name == L"profiles") return std::nullopt;
    for (const std::wstring& kept : protectedFolders) {
        if (FileRules::IsSameFolder(kept, *folder, lower) || FileRules::IsStrictlyInside(kept, *folder, lower)) {
            return std::nullopt;
        }
    }
    // The search starts before the closing backslash. In D:\Ext\abc\, 11 characters long, it
    // starts at 9, finds the backslash at 6 and keeps seven characters, D:\Ext\.
    return folder->substr(0, folder->find_last_of(L'\\', folder->size() - 2) + 1);
}

}  // namespace FirefoxRules
