#pragma once
// Taking one extension out of a Chromium-family settings file ("Preferences",
// "Secure Preferences") as JSON, keeping every other byte of it. Chrome writes
// these files as one compact line (older versions pretty-printed them), so the
// edit follows the JSON structure, not lines: one pass over the text finds
// what goes, one copy writes the rest. Pure: bytes in, bytes out.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "catalogue/ChromeRules.h"
#include "catalogue/RemovalPlan.h"

namespace ChromeRules {

// Containers nested deeper than this are refused rather than followed:
// Chrome's own reader stops far earlier, so no file of its has them.
inline constexpr std::size_t kMaxSettingsDepth = 512;

struct SettingsEdit {
    std::vector<std::uint8_t> bytes;  // the whole edited file, in its encoding, with its byte-order mark
    bool changed = false;             // something was removed or added
    bool stillRecorded = false;       // the edited text still records the id in one of the places below
    // What the edit took out and put in, each once, in the order met:
    // "extensions.settings.<id>" for a member named by the id,
    // "extensions.toolbar[<id>]" for an element that is the id's string, and
    // the id added to "extensions.external_uninstalls".
    std::vector<PlanMemberChange> members;
};

// Takes the id out of the places where the top-level object records an
// extension, and nowhere else:
//   "extensions" → "settings": the member named by the id;
//   "extensions" → "toolbar" and → "pinned_extensions": the id's string elements;
//   "protection" → "macs" → "extensions" → "settings" and → "settings_encrypted_hash":
//     the members named by the id.
// Names are compared exactly, after unescaping; every occurrence goes, in
// every occurrence of those containers. A member or element goes with one
// comma that separates it (the one after the first, else the one before) and
// the blanks and comments between them; every other byte stays.
// With addExternalUninstall the id's string is also put in "extensions" →
// "external_uninstalls" (appended, or the array made as the first member of
// "extensions"), unless it is there already: Chrome then does not install an
// externally provided extension again.
// The file is UTF-8 (with or without its byte-order mark) or UTF-16LE with its
// mark, and comes back in the same form. Its JSON is read as the Preferences
// reader reads it: comments, trailing commas, NaN and infinities pass, and
// text after the first complete value is kept untouched. Raises
// PreferencesReadError for a text that is not JSON so read, nests deeper than
// kMaxSettingsDepth, or is UTF-16 of an odd length. An id that is not UTF-8
// names nothing. Nothing recorded and nothing to add: the bytes come back as
// they were, changed false.
SettingsEdit RemoveExtensionFromSettings(Bytes file, std::string_view idUtf8, bool addExternalUninstall);

// Whether the file records the id in any place the edit above removes it
// from. Raises PreferencesReadError as the edit does.
bool RecordsExtension(Bytes file, std::string_view idUtf8);

}  // namespace ChromeRules
