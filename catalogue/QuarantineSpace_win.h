#pragma once
// Whether the quarantine has room for a removal run, asked before its first
// entry is removed: what each planned action would save is sized where it
// lies now, with the rights of its place (files and folders walked without
// following links, the files to edit, registry keys and values with their
// names and data), and set against the free space of the volume each
// quarantine folder lies on (QuarantineSpace.h decides).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/QuarantineSpace.h"
#include "catalogue/RemovalPlan.h"

namespace Quarantine {

// The quarantines the plans' saves would not fit in; empty when they fit,
// or where a folder or its free space cannot be known (the run's own checks
// then speak for it).
std::vector<Shortage> SpaceShortages(std::span<const RemovalPlan> plans);

// The bytes free to the caller on the volume `folder` lies on, as the system
// says (or the run's test hook, RunHooks::freeSpace); none when not known.
// Lives beside the run's hooks, in QuarantineRun_win.cpp.
std::optional<std::uint64_t> FreeBytes(const std::wstring& folder);

}  // namespace Quarantine
