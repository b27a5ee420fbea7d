#pragma once
// Reads what the catalogue needs from a Preferences text in one pass over it,
// keeping nothing but the few members it takes: a Preferences file is mostly
// data about other things (a manifest's "key" alone is kilobytes long), and
// building a tree of all of it cost more than reading the file. The whole
// text is still checked as JSON, with the same lenient rules, so a damaged
// file is refused wherever the damage lies.

#include <cstddef>
#include <optional>
#include <string_view>

#include "catalogue/ChromeRules.h"

namespace ChromeRules {

// The text is read up to its first NUL; text[length] must be one. It is
// parsed in place: its strings are unescaped over it, so it is changed, and
// nothing of it is copied. Comments,
// trailing commas, NaN and infinities pass, and anything after the first
// complete value is ignored. Where a member occurs twice the first one
// counts, whatever its type; a member of the wrong type reads as empty.
// Nothing for a text that is not JSON.
std::optional<Preferences> ReadPreferencesText(char* text, std::size_t length);

// The same for a text that need not end in a NUL (it is copied to get one).
std::optional<Preferences> ReadPreferencesText(std::string_view text);

// One extension's manifest.json text, with the same lenient rules: the
// members the settings' "manifest" gives. Nothing unless it is an object.
std::optional<Extension> ReadManifestText(std::string_view text);

}  // namespace ChromeRules
