#pragma once
// Which removal the window's "Undo last removal" puts back: the newest run of
// the quarantine that is not restored in every place it touched (a run that
// saved into the user's and the machine's quarantine is listed once for
// each) and whose record can be read. No Windows here.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/ExtensionType.h"

struct QuarantinedRun {
    std::string runId;  // sorts as the runs were made
    bool restored = false;
    bool readable = true;
    std::vector<TExtensionType> kinds;  // of its entries
};

struct RunToUndo {
    std::string runId;
    std::vector<TExtensionType> kinds;  // of its entries in every place
};

std::optional<RunToUndo> ChooseRunToUndo(std::span<const QuarantinedRun> listed);
