#pragma once
// Reads what the catalogue needs from a Preferences text in one pass over it,
// keeping nothing but the few members it takes: a Preferences file is mostly
// data about other things (a manifest's "key" alone is kilobytes long), and
// building a tree of all of it cost more than reading the file. The whole
// text is still checked as JSON, with the same lenient rules, so a damaged
// file is refused wherever the damage lies.

#include <optional>
#include <string_view>

#include "catalogue/ChromeRules.h"

namespace ChromeRules {

// Comments, trailing commas, NaN and infinities pass; the text ends at its
// first NUL, and anything after the first complete value is ignored. Where
// a member occurs twice, the first one counts, whatever its type; a member
// of the wrong type reads as empty. Nothing for a text that is not JSON.
std::optional<Preferences> ReadPreferencesText(std::string_view utf8);

}  // namespace ChromeRules
