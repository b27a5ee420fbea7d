#include "catalogue/ChromeRules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "catalogue/ChromePreferencesReader.h"
#include "system/XString.h"

namespace ChromeRules {

namespace {

bool HasUtf16Mark(Bytes file) { return file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE; }
bool HasUtf8Mark(Bytes file) { return file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF; }

std::u16string Utf16Units(Bytes bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return units;
}

template <typename S>
S Literal(const char* ascii) {
    S out;
    for (; *ascii; ++ascii) out += static_cast<typename S::value_type>(*ascii);
    return out;
}

template <typename S>
S RemoveIdFromLineImpl(const S& line, const S& id) {
    using C = typename S::value_type;
    const S quoted = S(1, C('"')) + id + S(1, C('"'));
    const S first = Literal<S>("[ ") + quoted + Literal<S>(", ");
    size_t at = line.find(first);
    S out = line;
    if (at != S::npos) {
        out.erase(at + 1, first.size() - 2);  // the blank, the quoted id and the comma
        return out;
    }
    const S later = Literal<S>(", ") + quoted;
    at = line.find(later);
    if (at != S::npos) {
        out.erase(at, later.size());
        return out;
    }
    const S only = Literal<S>(" ") + quoted;
    at = line.find(only);
    if (at != S::npos) out.erase(at, only.size());
    return out;
}

template <typename C>
bool IsBlank(C c) {
    return c == ' ' || c == '\t';
}

template <typename C>
std::basic_string_view<C> TrimBlanks(std::basic_string_view<C> text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The lines of a text as views into it; the few lines an edit changes are
// kept here, so that the text itself is never copied line by line.
template <typename C>
struct Lines {
    using S = std::basic_string<C>;
    using V = std::basic_string_view<C>;
    std::vector<V> views;
    std::deque<S> changed;  // grows without moving what the views point to
    // Where lines first hold each marker of the edit (ids, toolbar, the id's
    // block), by line, for the lines that hold any, when the split found them
    // already (marked); else each line is searched as the walk reaches it.
    bool marked = false;
    std::vector<std::pair<size_t, std::array<size_t, 3>>> marks;

    size_t Mark(size_t line, int marker) const {
        auto at = std::lower_bound(marks.begin(), marks.end(), line,
                                   [](const auto& entry, size_t wanted) { return entry.first < wanted; });
        return at != marks.end() && at->first == line ? at->second[static_cast<size_t>(marker)] : V::npos;
    }

    void Set(size_t i, S text) {
        changed.push_back(std::move(text));
        views[i] = changed.back();
    }
};

// The last line of the block that starts at line `start` with its member's
// opening quote at `column` (0-based): the same line when the object closes
// there, else the first later line whose first non-blank character is the
// closing brace at that column. Nothing when the block never closes.
template <typename C>
std::optional<size_t> BlockEnd(const std::vector<std::basic_string_view<C>>& lines, size_t start, size_t column,
                               size_t keyLength) {
    using S = std::basic_string<C>;
    const std::basic_string_view<C> rest = TrimBlanks(lines[start].substr(column + keyLength));
    if (rest == Literal<S>("}") || rest == Literal<S>("},")) return start;
    for (size_t j = start + 1; j < lines.size(); ++j) {
        const std::basic_string_view<C> line = lines[j];
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) ++first;
        if (first == line.size()) continue;
        if (line[first] == '}' && first == column) return j;
        if (first <= column) return std::nullopt;  // left the block without meeting its brace
    }
    return std::nullopt;
}

// What the edit looks for in a line: the "ids" array, the "toolbar" array
// and the id's settings block, in that order.
template <typename S>
std::array<S, 3> Markers(const S& id) {
    return {Literal<S>("\"ids\": ["), Literal<S>("\"toolbar\": ["), Literal<S>("\"") + id + Literal<S>("\": {")};
}

// One walk from the last line up: the id leaves the "ids" and "toolbar"
// arrays, and its settings block goes (its lines are erased from the views).
template <typename C>
EditReport EditLinesImpl(Lines<C>& text, const std::basic_string<C>& id) {
    using S = std::basic_string<C>;
    auto& lines = text.views;
    EditReport report;
    const std::array<S, 3> markers = Markers(id);
    const S& idsMarker = markers[0];
    const S& toolbarMarker = markers[1];
    const S& key = markers[2];
    bool idsDone = false, toolbarDone = false, blockDone = false;
    std::optional<size_t> orphanComma;

    for (size_t i = lines.size(); i-- > 0 && !(idsDone && toolbarDone && blockDone);) {
        // The walk changes only the current line and those below it, so each
        // line it reaches is still as the split saw it.
        auto find = [&](int marker, const S& wanted) {
            return text.marked ? text.Mark(i, marker) : lines[i].find(wanted);
        };
        if (!idsDone && find(0, idsMarker) != S::npos) {
            text.Set(i, RemoveIdFromLineImpl(S(lines[i]), id));
            report.idsLine = i;
            idsDone = true;
        }
        if (!toolbarDone && find(1, toolbarMarker) != S::npos) {
            text.Set(i, RemoveIdFromLineImpl(S(lines[i]), id));
            report.toolbarLine = i;
            toolbarDone = true;
        }
        if (!blockDone) {
            size_t column = find(2, key);
            if (column != S::npos) {
                blockDone = true;
                if (auto end = BlockEnd(lines, i, column, key.size())) {
                    const bool last = TrimBlanks(lines[*end]).back() != ',';
                    report.block = std::make_pair(i, *end);
                    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i),
                                lines.begin() + static_cast<std::ptrdiff_t>(*end + 1));
                    // The last member leaves a comma behind on the member before
                    // it; that line may still hold the id, so it loses its comma
                    // only after the whole walk has taken the id out of it.
                    if (last && i > 0) orphanComma = i - 1;
                }
            }
        }
    }
    if (orphanComma) {
        const std::basic_string_view<C> before = lines[*orphanComma];
        size_t end = before.size();
        while (end > 0 && IsBlank(before[end - 1])) --end;
        if (end > 0 && before[end - 1] == ',') {
            S without(before);
            without.erase(end - 1, 1);
            text.Set(*orphanComma, std::move(without));
            report.commaLine = *orphanComma;
        }
    }
    return report;
}

template <typename S>
EditReport EditStrings(std::vector<S>& strings, const S& id) {
    Lines<typename S::value_type> text;
    text.views.assign(strings.begin(), strings.end());
    const EditReport report = EditLinesImpl(text, id);
    std::vector<S> edited(text.views.begin(), text.views.end());
    strings = std::move(edited);
    return report;
}

// The lines of the text (CR LF, LF and CR each end one) as views into it,
// with where each first holds each of the three markers, in one pass over the
// text: every marker begins with a quote, so only quotes are looked at closer.
// (Splitting and then searching each line for each marker went over a file of
// many megabytes four times.)
template <typename C>
void SplitAndMark(std::basic_string_view<C> text, const std::array<std::basic_string<C>, 3>& markers, Lines<C>& lines) {
    using V = std::basic_string_view<C>;
    constexpr size_t none = V::npos;
    size_t start = 0;
    const std::array<size_t, 3> kNone = {none, none, none};
    std::array<size_t, 3> marks = kNone;
    const C* data = text.data();
    const size_t size = text.size();
    // A marker with a line end in it is in no line (an id may hold anything).
    std::array<bool, 3> searched{};
    for (size_t m = 0; m < markers.size(); ++m) {
        searched[m] = markers[m].find_first_of(Literal<std::basic_string<C>>("\r\n")) == std::basic_string<C>::npos;
    }
    for (size_t i = 0; i < size; ++i) {
        if constexpr (sizeof(C) == 1) {
            // Four bytes at a time past those above the quote (all but a few):
            // a word holds a byte below 0x23 exactly when one of its bytes
            // below 0x80 goes below zero when 0x23 is taken from each.
            while (i + 4 <= size) {
                std::uint32_t word;
                std::memcpy(&word, data + i, 4);
                if (((word - 0x23232323u) & ~word & 0x80808080u) != 0) break;
                i += 4;
            }
            if (i == size) break;
        }
        const C c = data[i];
        if (c > C('"')) continue;  // most characters: none of '"', CR, LF
        if (c == C('"')) {
            const V rest = text.substr(i);
            for (size_t m = 0; m < markers.size(); ++m) {
                if (marks[m] == none && searched[m] && rest.substr(0, markers[m].size()) == V(markers[m])) {
                    marks[m] = i - start;
                }
            }
            continue;
        }
        if (c != C('\r') && c != C('\n')) continue;
        if (marks != kNone) lines.marks.emplace_back(lines.views.size(), marks);
        lines.views.push_back(text.substr(start, i - start));
        marks = kNone;
        if (c == C('\r') && i + 1 < size && data[i + 1] == C('\n')) ++i;
        start = i + 1;
    }
    if (start < size) {
        if (marks != kNone) lines.marks.emplace_back(lines.views.size(), marks);
        lines.views.push_back(text.substr(start));
    }
    lines.marked = true;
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
    file.push_back(0);
    return ReadPreferencesText(reinterpret_cast<char*>(file.data() + body), file.size() - 1 - body);
}

std::wstring ChooseIcon(const std::vector<std::pair<std::wstring, std::wstring>>& icons) {
    std::wstring choice;
    for (const auto& [size, file] : icons) {
        if (size == L"32") return file;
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
        const std::wstring id = XString::AsciiLower(extension.id);
        const bool inRegistry = registry.contains(id);
        // Chrome's own, and what came with the computer, are no one's toolbars.
        const bool builtIn = extension.location == Location::kComponent ||
                             extension.location == Location::kExternalComponent || extension.installedByDefault ||
                             extension.installedByOem;
        if (builtIn && !inRegistry) continue;
        const bool toolbar =
            inRegistry || listed.contains(id) || extension.overridesSettings || extension.overridesNewTab;
        if (toolbarsOnly && !toolbar) continue;
        const bool named = XString::AsciiLower(extension.name).find(L"toolbar") != std::wstring::npos;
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
    return Select(std::move(preferences), registryIds, toolbarsOnly);
}

bool IsExtensionId(std::wstring_view id) {
    if (id.size() != 32) return false;
    for (wchar_t c : id) {
        if (!((c >= L'a' && c <= L'p') || (c >= L'A' && c <= L'P'))) return false;
    }
    return true;
}

std::string RemoveIdFromLine(const std::string& line, const std::string& id) { return RemoveIdFromLineImpl(line, id); }
std::u16string RemoveIdFromLine(const std::u16string& line, const std::u16string& id) {
    return RemoveIdFromLineImpl(line, id);
}

EditReport EditLines(std::vector<std::string>& lines, const std::string& id) { return EditStrings(lines, id); }
EditReport EditLines(std::vector<std::u16string>& lines, const std::u16string& id) { return EditStrings(lines, id); }

std::vector<std::uint8_t> RemoveFromPreferences(Bytes file, const std::wstring& id) {
    std::vector<std::uint8_t> out;
    if (HasUtf16Mark(file)) {
        if (file.size() % 2 != 0) throw PreferencesReadError("the UTF-16 text has an odd number of bytes");
        const std::u16string units = Utf16Units(file.subspan(2));
        Lines<char16_t> lines;
        const std::u16string wanted = XString::ToUtf16(id);
        SplitAndMark(std::u16string_view(units), Markers(wanted), lines);
        EditLinesImpl(lines, wanted);
        out.reserve(file.size() + 4 * lines.views.size());
        out = {0xFF, 0xFE};
        for (const auto& line : lines.views) {
            for (char16_t unit : line) {
                out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
                out.push_back(static_cast<std::uint8_t>(unit >> 8));
            }
            out.insert(out.end(), {'\r', 0, '\n', 0});
        }
        return out;
    }
    // UTF-8 (a byte-order mark stays part of the first line, untouched). The
    // lines are views into the file's bytes: the edit copies only the lines
    // it changes, and the new text is written once.
    Lines<char> lines;
    const std::string wanted = XString::ToUtf8(id);
    SplitAndMark(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()), Markers(wanted), lines);
    EditLinesImpl(lines, wanted);
    out.reserve(file.size() + 2 * lines.views.size());  // never more than the file and a CR LF per line
    for (const auto& line : lines.views) {
        out.insert(out.end(), line.begin(), line.end());
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}

}  // namespace ChromeRules
