#pragma once
// Taking one add-on out of a Firefox profile's "extensions.json" as JSON,
// keeping every other byte of it: Firefox writes the file as one compact
// line, so the edit follows the JSON structure, not lines. Pure: bytes in,
// bytes out.

#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/ChromeRules.h"
#include "catalogue/RemovalPlan.h"

namespace FirefoxAddons {

using ChromeRules::Bytes;

struct AddonsEdit {
    std::vector<std::uint8_t> bytes;  // the whole edited file, with its byte-order mark
    bool changed = false;             // an element was removed
    // What went, once however many elements had the id: "addons[id=<id>]".
    std::vector<PlanMemberChange> members;
};

// Takes out every element of every top-level "addons" array that is an
// object whose last "id" member (the one Firefox reads) is a string equal to
// the id after unescaping, byte for byte. An element goes with one comma that
// separates it (the one after the first, else the one before) and the blanks
// and comments between them; every other byte stays. The file is UTF-8, with
// or without its byte-order mark, read with the lenient rules ParseAddons
// reads it with: comments, trailing commas, NaN and infinities pass, and text
// after the first complete value is kept untouched. Raises
// ChromeRules::PreferencesReadError for a text that is not JSON so read.
// Nothing to remove: the bytes come back as they were, changed false.
AddonsEdit RemoveAddon(Bytes file, std::string_view idUtf8);

}  // namespace FirefoxAddons
