#include "app/UndoRules.h"

#include <algorithm>

std::optional<RunToUndo> ChooseRunToUndo(std::span<const QuarantinedRun> listed) {
    std::optional<RunToUndo> chosen;
    for (const QuarantinedRun& run : listed) {
        if (chosen && run.runId < chosen->runId) continue;
        // A run is undone once every place of it is restored; one place whose
        // record cannot be read leaves the whole run alone.
        bool open = false, readable = true;
        std::vector<TExtensionType> kinds;
        for (const QuarantinedRun& place : listed) {
            if (place.runId != run.runId) continue;
            open = open || !place.restored;
            readable = readable && place.readable;
            kinds.insert(kinds.end(), place.kinds.begin(), place.kinds.end());
        }
        if (open && readable && (!chosen || run.runId > chosen->runId)) chosen = RunToUndo{run.runId, std::move(kinds)};
    }
    return chosen;
}
