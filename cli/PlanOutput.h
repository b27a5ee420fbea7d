#pragma once
// What "remove --dry-run" prints: each entry's removal plan, as text for
// people or as a JSON array for scripts. Nothing in it changes anything.

#include <string>
#include <vector>

#include "catalogue/RemovalPlan.h"

// One block per plan, blocks parted by a blank line: "<kind>: <name>", its
// id, then one line per action in the plan's order ("delete value
// HKLM\...\<name> (64-bit view)", "run uninstaller: <command>", ...), and
// the refusal when there is one. Text from the machine is written as
// ConsoleText writes it.
std::string PlanText(const std::vector<RemovalPlan>& plans);

// One UTF-8 JSON array, one object per plan in the given order: "id", "kind",
// "name", "actions" (each with "type", "root", "view", "path", "name",
// "members", "userRights", "afterUninstaller"), "uninstaller" ({"command",
// "userRights"} or null) and "refusal" ("" when none).
std::string PlanJson(const std::vector<RemovalPlan>& plans);
