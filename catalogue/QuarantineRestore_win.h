#pragma once
// Puts back what a quarantine run saved, lists the runs and removes them.
// Each quarantine is read with the rights it was written with (the user's
// with the user's, the machine's with the program's), and every manifest is
// untrusted: what it names must lie in the places its entry's kind may
// touch, as this program knows them now, and a manifest found in the user's
// quarantine restores only the user's places whatever it names.

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/QuarantineManifest.h"
#include "catalogue/QuarantineRunRules.h"

namespace Quarantine {

struct RunListing {
    std::string runId;
    Moment time;
    Place place = Place::machine;
    std::vector<std::wstring> entries;  // the entries' names
    std::vector<std::wstring> ids;      // and their ids and kinds, in the same order
    std::vector<TExtensionType> kinds;
    bool restored = false;
    std::wstring error;  // a run whose manifest cannot be read: why
    std::uint64_t bytes = 0;  // what its folder in this quarantine holds
};

// The runs of both quarantines, oldest first (a run that touched both
// places is listed once for each).
std::vector<RunListing> ListRuns();

struct RestoreReport {
    bool ok = true;
    bool found = false;  // some quarantine holds the run
    std::vector<std::wstring> lines;  // for people, one per entry restored or not, and each conflict
};

// Restores the run's entries (all, or those whose ids are listed); without
// `force` nothing is written over what changed since. A run whose entries
// all came back is marked restored in its manifest.
RestoreReport RestoreRun(const std::string& runId, const std::vector<std::wstring>& ids, bool force);

// Removes the run's folders from both quarantines; why one stays, or empty.
std::wstring PurgeRun(const std::string& runId);

}  // namespace Quarantine
