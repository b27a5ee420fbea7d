#pragma once
// What an edit of a browser's settings file (Chrome's and Edge's
// "Preferences" and "Secure Preferences", Firefox's "extensions.json") took
// out of it, kept exactly, and the same edit in reverse: the members put
// back into the file as it is when they come back, so that what the browser
// wrote since stays. Pure: bytes in, bytes out.
//
// The members an edit names (PlanMemberChange) and where each lies:
//   "extensions.settings.<id>"                               /extensions/settings/<id>
//   "protection.macs.extensions.settings.<id>"               /protection/macs/extensions/settings/<id>
//   "protection.macs.extensions.settings_encrypted_hash.<id>" ...
//   "extensions.toolbar[<id>]", "extensions.pinned_extensions[<id>]"   an element: /extensions/toolbar/<index>
//   "addons[id=<id>]"                                         an element: /addons/<index>
//   the id added to "extensions.external_uninstalls"          /extensions/external_uninstalls

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/ChromeRules.h"
#include "catalogue/RemovalPlan.h"

namespace SettingsMembers {

using ChromeRules::Bytes;

// One change of an edit as the quarantine keeps it.
struct Member {
    bool added = false;   // the id was added to a list, not taken out
    std::wstring member;  // as the plan names it
    std::wstring value;   // added: the id
    // Taken out: where it was, as a JSON pointer ("/extensions/settings/<id>",
    // "/addons/3"); its exact text in the file's own encoding; whether
    // that was UTF-16LE (else UTF-8).
    std::string place;
    std::vector<std::uint8_t> json;
    bool utf16 = false;
    // Added: the list did not exist before, the edit made it.
    bool madeList = false;

    bool operator==(const Member&) const = default;
};

// Whether the plan's name of a change is one this module knows.
bool IsKnownChange(const PlanMemberChange& change);

// Whether a removed member's place is the one its member lies at: the
// pointer of its object and its name, or of its list and an index.
bool IsPlaceOf(const Member& member);

// The members the changes take out of `file`, read before the edit (the
// last of its name where a name is there twice, the first element that is
// the id), each once; a change whose member the file does not hold gives
// nothing. Raises ChromeRules::PreferencesReadError for a text that is not
// JSON as the browsers read it, a change of no known name, or a file of an
// odd UTF-16 length.
std::vector<Member> TakenMembers(Bytes file, const std::vector<PlanMemberChange>& changes);

struct PutBack {
    std::vector<std::uint8_t> bytes;  // the file with the members back, in its own encoding
    bool changed = false;
    std::vector<std::wstring> kept;   // members left as the file has them now (it holds them again)
};

// The edit in reverse on the file as it is now: each member taken out goes
// back into its object (made where the file no longer has it), each element
// at its old index or last; a member the file holds again is left as it is;
// the id is taken out of a list it was added to again, and a list the edit
// made goes when that leaves it empty. Every other byte stays. Raises
// ChromeRules::PreferencesReadError as TakenMembers does.
PutBack PutBackMembers(Bytes file, const std::vector<Member>& members);

}  // namespace SettingsMembers
