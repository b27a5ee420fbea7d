#pragma once
// Which of the two quarantines keeps what an action deletes, and the places
// a restore from each may write. A restore trusts no path a manifest names:
// the places come from what this program knows of the machine now, by the
// kind of entry and the quarantine the manifest was found in. No Windows here.

#include <string>
#include <utility>
#include <vector>

#include "catalogue/ExtensionType.h"
#include "catalogue/QuarantineManifest.h"
#include "catalogue/RemovalPlan.h"

namespace Quarantine {

enum class Place { user, machine };

// The user's keys and the files changed with the user's rights go to the
// user's quarantine, written with the user's rights; the rest to the machine's.
Place PlaceOf(const PlanAction& action) noexcept;

// The folders a kind may touch, as this machine has them now.
struct KindFolders {
    std::vector<std::wstring> machine;  // program-files folders
    std::vector<std::wstring> user;     // the user's profile and application data
    // The user's browser folders, by kind: each Chromium browser's "User
    // Data", Firefox's folder of profiles and its folder of add-ons for all
    // the user's profiles.
    std::vector<std::pair<TExtensionType, std::wstring>> browsers;
};

// Where a restore of one kind's entry from one quarantine may write: a
// manifest found in the user's quarantine restores only the user's places,
// whatever it names. A browser's files are the user's: only the user's
// quarantine puts them back; the machine's restores only a browser's
// machine-wide registrations.
Places RestorePlaces(TExtensionType kind, Place quarantine, const KindFolders& folders);

}  // namespace Quarantine
