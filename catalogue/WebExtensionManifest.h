#pragma once
// A WebExtension's own manifest.json (in its packed file or folder), as far as
// the catalogue reads it, with its "__MSG_name__" texts translated from the
// messages of its default locale. Pure: the files' bytes come in.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/ChromeRules.h"

namespace FirefoxAddons {

using ChromeRules::Bytes;

struct WebExtensionManifest {
    std::wstring name;           // "name"
    std::wstring description;    // "description"
    std::wstring defaultLocale;  // "default_locale"
    std::wstring geckoId;        // "browser_specific_settings" → "gecko" → "id", else "applications" → …
    // "icons": each size as written with its path, in file order.
    std::vector<std::pair<std::wstring, std::wstring>> icons;
    // "chrome_settings_overrides" with "search_provider" or "homepage": it
    // takes over the search engine or the home page.
    bool overridesSearchOrHome = false;
    bool overridesNewTab = false;  // "chrome_url_overrides" → "newtab"
};

// Reads the text (UTF-8, with or without its byte-order mark) leniently:
// comments pass, as Firefox allows them there. Where a member occurs twice
// the last counts; a member of the wrong type reads as empty. Nothing for a
// text that is not JSON or whose top is not an object.
std::optional<WebExtensionManifest> ParseWebExtensionManifest(Bytes file);

// The icon to show: the largest of at most 48 pixels, else the smallest above
// that; sizes are the entries' names in decimal digits, and entries with
// another name or an empty path are passed over. The first of equal sizes.
// Empty when none fits.
std::wstring ChooseWebExtensionIcon(const std::vector<std::pair<std::wstring, std::wstring>>& icons);

// The folder below "_locales" whose messages.json translates the manifest:
// its default locale, when that is a plain locale tag; nothing otherwise (a
// name such as "..\x" is never a folder to read).
std::optional<std::wstring> MessagesFolder(const WebExtensionManifest& manifest);

// The text with every "__MSG_name__" in it (names of letters, digits, "_" and
// "@", the shortest that ends in "__") replaced by that message of the
// messages.json given, read leniently (comments and trailing commas pass).
// Names are matched without regard to case, and where the file names one
// twice the last entry counts, as in Firefox. A name the file does not
// translate, or a file that is not JSON, leaves its placeholder as written.
std::wstring Localize(std::wstring_view text, Bytes messagesFile);

// The manifest's name and description so translated.
void Localize(WebExtensionManifest& manifest, Bytes messagesFile);

}  // namespace FirefoxAddons
