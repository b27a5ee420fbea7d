#pragma once
// Whether a Firefox WebExtension counts as a toolbar: its button placed on a
// toolbar (the profile's "prefs.js" says where), or what its manifest takes
// over, or its name. Pure: the files' bytes and the gathered facts come in.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "catalogue/ChromeRules.h"

namespace FirefoxAddons {

using ChromeRules::Bytes;

// The widget ids placed in the toolbars: every "placements" area of the
// "browser.uiCustomization.state" preference except the extensions panel
// ("unified-extensions-area"). The preference is read from the last line of
// prefs.js (UTF-8) that sets it with user_pref("…", "…") and a string that
// can be read (Firefox writes one preference a line); the string holds JSON.
// Nothing when no line so sets it or its JSON is not an object; areas and
// elements of the wrong type are passed over.
std::optional<std::set<std::wstring>> PlacedWidgets(Bytes prefsFile);

// The string literal (in double or single quotes) of JavaScript text as
// prefs.js writes it, unescaped to UTF-8 (\uXXXX pairs joined; an unpaired
// surrogate becomes U+FFFD), and the length of the literal in the text.
// Nothing for text that does not start with a literal closed on the same
// line, or that holds an escape other than \" \' \\ \/ \b \f \n \r \t \v,
// \xHH and \uHHHH.
struct JsString {
    std::string text;
    std::size_t length = 0;
};
std::optional<JsString> ReadJsString(std::string_view text);

// The id of an add-on's toolbar button: the id lower-cased as JavaScript
// does, then each UTF-16 unit other than a-z, 0-9, "-" and "_" made "_", and
// "-browser-action" after it.
std::wstring WidgetId(std::wstring_view addonId);

struct ToolbarFacts {
    bool widgetPlaced = false;           // WidgetId(id) is among PlacedWidgets
    bool overridesSearchOrHome = false;  // from the manifest
    bool overridesNewTab = false;        // from the manifest
    std::wstring_view name;              // the name shown, translated
};

// The verdict: a placed button, an override, or "toolbar" in the name in any
// letter case.
bool IsToolbar(const ToolbarFacts& facts);

}  // namespace FirefoxAddons
