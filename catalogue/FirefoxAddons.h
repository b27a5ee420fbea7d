#pragma once
// A Firefox profile's "extensions.json": the list of every add-on Firefox
// knows, and which of them the catalogue takes. Pure: the file's bytes come
// in (refusing one past ChromeRules::kMaxSettingsFileBytes is the caller's
// job), decisions go out.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ChromeRules.h"

namespace FirefoxAddons {

using ChromeRules::Bytes;

// One element of the top-level "addons" array, as far as the catalogue reads it.
struct Addon {
    std::wstring id;           // "id"
    std::wstring type;         // "type": "extension", "theme", "dictionary", "locale", ...
    std::wstring location;     // "location": where Firefox found it ("app-profile", ...)
    std::wstring path;         // "path": the packed file or folder, absolute
    std::wstring name;         // "defaultLocale" → "name", already translated by Firefox
    std::wstring description;  // "defaultLocale" → "description"
    bool active = false;       // "active"
    // "installTelemetryInfo" → "source" is "enterprise-policy": Firefox puts it
    // back at its next start whatever is done to its file.
    bool byPolicy = false;
};

// Reads the file (UTF-8, with or without its byte-order mark) with the
// lenient rules the Chrome readers use: comments, trailing commas, NaN and
// infinities pass, and text after the first complete value is ignored, so
// that every file the edit takes this reads too. Where a member occurs twice
// the last one counts, as in Firefox's own reader. Nothing for a text that is
// not JSON or whose top is not an object; no "addons" array reads as none.
// An element that is not an object or has no non-empty string "id" is
// skipped; any other member of the wrong type reads as empty (or false).
std::optional<std::vector<Addon>> ParseAddons(Bytes file);

// The locations whose add-ons the catalogue takes: the profile's own, the
// user's and the machine's extension folders, and those the registry names.
// Firefox's built-in, system and temporary add-ons, and any location this
// does not know, are left alone. Names are compared exactly.
bool IsTakenLocation(std::wstring_view location);

// An add-on the catalogue takes: of type "extension", in a taken location,
// with a path to remove.
bool IsTaken(const Addon& addon);

}  // namespace FirefoxAddons
