/*
 * Reads a profile's prefs.js for the toolbar layout and turns it into a set of widget ids, then
 * gives the toolbar verdict. PlacedWidgets walks the lines; StateOnLine matches each against one
 * user_pref call, using ReadJsString for both literals. The unescaped value is then parsed as
 * JSON. WidgetId builds an id in the same spelling as that set, so a caller can look an add-on up
 * and pass the answer to IsToolbar in ToolbarFacts. Nothing is kept between calls.
 */
#include "catalogue/FirefoxToolbar.h"

#include <algorithm>

#include "catalogue/JsonReading.h"
#include "system/XString.h"

namespace FirefoxAddons {

namespace {

constexpr std::string_view kStatePreference = "browser.uiCustomization.state";
// The extensions panel behind the puzzle button: every add-on's button sits
// there until the user pins it to a toolbar.
constexpr std::string_view kPanelArea = "unified-extensions-area";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

// Moves text past leading blanks and the word. On a mismatch the blanks are gone but the rest
// stays, so callers give up on the line. The word matches as a mere prefix: "user_prefs(" passes
// "user_pref" and fails at the "(" that must follow.
bool Take(std::string_view& text, std::string_view word) {
    text = SkipBlanks(text);
    if (!text.starts_with(word)) return false;
    text.remove_prefix(word.size());
    return true;
}

std::optional<char32_t> Hex(std::string_view digits) {
    char32_t value = 0;
    for (char c : digits) {
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<char32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<char32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<char32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

// Takes any code point as it comes; surrogates must be replaced before the call. U+00E9 becomes
// the two bytes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    } else if (cp < 0x10000) {
        out += {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                static_cast<char>(0x80 | (cp & 0x3F))};
    } else {
        out += {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    }
}

// The value of the preference set on this line of prefs.js, when it is the one wanted.
std::optional<std::string> StateOnLine(std::string_view line) {
    if (!Take(line, "user_pref") || !Take(line, "(")) return std::nullopt;
    line = SkipBlanks(line);
    const auto name = ReadJsString(line);
    if (!name || name->text != kStatePreference) return std::nullopt;
    // The literal's length, not text.size(): quotes and escapes make the source longer than the
    // unescaped text.
    line.remove_prefix(name->length);
    if (!Take(line, ",")) return std::nullopt;
    line = SkipBlanks(line);
    auto value = ReadJsString(line);
    if (!value) return std::nullopt;
    line.remove_prefix(value->length);
    // What follows the ")" is not looked at, so a missing ";" does no harm.
    if (!Take(line, ")")) return std::nullopt;
    return std::move(value->text);
}

}  // namespace

std::optional<JsString> ReadJsString(std::string_view text) {
    if (text.empty() || (text[0] != '"' && text[0] != '\'')) return std::nullopt;
    const char quote = text[0];
    JsString out;
    std::optional<char32_t> high;  // a \u high surrogate waiting for its low one
    auto put = [&](char32_t cp) {
        if (high && cp >= 0xDC00 && cp <= 0xDFFF) {
            AppendUtf8(out.text, 0x10000 + ((*high - 0xD800) << 10) + (cp - 0xDC00));
            high.reset();
            return;
        }
        // The waiting high surrogate got no low one. Two highs in a row give one U+FFFD, and the
        // second goes on waiting.
        if (high) AppendUtf8(out.text, 0xFFFD);
        high.reset();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            high = cp;
        } else {
            AppendUtf8(out.text, cp >= 0xDC00 && cp <= 0xDFFF ? 0xFFFD : cp);
        }
    };
    std::size_t i = 1;
    for (;;) {
        if (i >= text.size() || text[i] == '\n') return std::nullopt;  // no closing quote on the line
        const char c = text[i];
        if (c == quote) break;
        // Plain bytes go around put, which would take each byte of a multi-byte UTF-8 character
        // for a code point and encode it again.
        if (c != '\\') {
            if (high) AppendUtf8(out.text, 0xFFFD);  // the waiting surrogate had no partner
            high.reset();
            out.text += c;  // raw bytes, UTF-8 or not, stay as written
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return std::nullopt;
        const char e = text[i + 1];
        i += 2;
        switch (e) {
        case '"': case '\'': case '\\': case '/': put(static_cast<char32_t>(e)); break;
        case 'n': put('\n'); break;
        case 'r': put('\r'); break;
        case 't': put('\t'); break;
        case 'b': put('\b'); break;
        case 'f': put('\f'); break;
        case 'v': put('\v'); break;
        case 'x':
        case 'u': {
            const std::size_t digits = e == 'x' ? 2 : 4;
            // substr would quietly shorten at the end of the text, and Hex accepts any number of
            // digits.
            if (i + digits > text.size()) return std::nullopt;
            const auto cp = Hex(text.substr(i, digits));
            if (!cp) return std::nullopt;
            put(*cp);
            i += digits;
            break;
        }
        default: return std::nullopt;
        }
    }
    if (high) AppendUtf8(out.text, 0xFFFD);
    // i stands on the closing quote, so the length counts both quotes: 4 for "ab".
    out.length = i + 1;
    return out;
}

std::optional<std::set<std::wstring>> PlacedWidgets(Bytes prefsFile) {
    const std::string_view text(reinterpret_cast<const char*>(prefsFile.data()), prefsFile.size());
    std::optional<std::string> state;  // the last line that sets it counts, as Firefox reads them in order
    for (std::size_t start = 0; start < text.size();) {
        // Without a final line break find gives npos; min turns it into the end of the text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        // A later line that cannot be read leaves the earlier value standing.
        if (auto value = StateOnLine(text.substr(start, end - start))) state = std::move(value);
        start = end + 1;
    }
    if (!state) return std::nullopt;
    rapidjson::Document document;
    // Parsing in place rewrites the buffer of state, and the document's strings point into it:
    // state must outlive document and stay unchanged.
    document.ParseInsitu<JsonReading::kLenient>(state->data());
    if (document.HasParseError() || !document.IsObject()) return std::nullopt;
    std::set<std::wstring> widgets;
    const rapidjson::Value* placements = JsonReading::LastMember(&document, "placements");
    // An empty set, unlike nothing, means the state was read but places no widgets.
    if (!placements || !placements->IsObject()) return widgets;
    for (auto area = placements->MemberBegin(); area != placements->MemberEnd(); ++area) {
        if (std::string_view(area->name.GetString(), area->name.GetStringLength()) == kPanelArea) continue;
        if (!area->value.IsArray()) continue;
        for (const auto& widget : area->value.GetArray()) {
            if (widget.IsString()) {
                widgets.insert(XString::FromUtf8(std::string_view(widget.GetString(), widget.GetStringLength())));
            }
        }
    }
    return widgets;
}

std::wstring WidgetId(std::wstring_view addonId) {
    std::wstring widget;
    for (char16_t unit : XString::ToUtf16(addonId)) {
        if (unit >= u'A' && unit <= u'Z') {
            widget += static_cast<wchar_t>(unit - u'A' + u'a');
        } else if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') || unit == u'-' || unit == u'_') {
            widget += static_cast<wchar_t>(unit);
        } else if (unit == 0x0130) {
            widget += L"i_";  // capital I with a dot lower-cases to "i" and a combining dot
        } else if (unit == 0x212A) {
            widget += L'k';  // the Kelvin sign lower-cases to a plain "k"
        } else {
            widget += L'_';
        }
    }
    return widget + L"-browser-action";
}

bool IsToolbar(const ToolbarFacts& facts) {
    // One fact is enough. Only ASCII letters need folding, since the word sought is ASCII.
    return facts.widgetPlaced || facts.overridesSearchOrHome || facts.overridesNewTab ||
           XString::AsciiLower(facts.name).find(L"toolbar") != std::wstring::npos;
}

}  // namespace FirefoxAddons
