#pragma once
// Whether the quarantine has room for what a removal run will save, decided
// before anything is removed: a run that fills the volume half-way would
// leave entries neither saved nor removed, and other programs without room.
// The sizing of what lies at each action's place is done by the caller; the
// arithmetic of what that takes in a quarantine folder, and the comparison
// with the free space of its volume, are here. No Windows here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/QuarantineRunRules.h"
#include "catalogue/RemovalPlan.h"

namespace Quarantine {

// What lies at one action's place now, as far as a save copies it.
struct Found {
    std::uint64_t files = 0;      // files whose content is copied
    std::uint64_t fileBytes = 0;  // their bytes
    std::uint64_t records = 0;    // every file, folder, link, key and value recorded
    std::uint64_t nameChars = 0;  // the names recorded: places below a folder, key and value names
    std::uint64_t dataBytes = 0;  // registry values' data
};

// A save's copies take whole clusters; 4 KiB is the common cluster of NTFS.
inline constexpr std::uint64_t kClusterBytes = 4096;
// Each run folder's manifest, written again after every save.
inline constexpr std::uint64_t kManifestMargin = 64 * 1024;

// a + b, or the largest value where that would overflow.
std::uint64_t AddBytes(std::uint64_t a, std::uint64_t b) noexcept;

// The bytes saving one action takes in its quarantine folder: its copies,
// each in whole clusters, its record (names in hexadecimal, values' data too)
// and its share of the manifest. Nothing found is still an action of the
// manifest.
std::uint64_t SaveBytes(const PlanAction& action, const Found& found) noexcept;

// One quarantine as the run would use it.
struct Room {
    Place place = Place::user;
    std::wstring folder;  // the quarantine folder
    // The volume the folder lies on, as the system names it; empty when not
    // known (the folder is then taken for a volume of its own).
    std::wstring volume;
    std::optional<std::uint64_t> freeBytes;  // none: not known, and not refused for it
    std::uint64_t neededBytes = 0;           // the SaveBytes of its actions; 0: nothing goes there
};

struct Shortage {
    Place place = Place::user;
    std::wstring folder;
    std::uint64_t neededBytes = 0;  // on the folder's volume, with the other quarantine's there
    std::uint64_t freeBytes = 0;

    bool operator==(const Shortage&) const = default;
};

// Each quarantine that would save something whose volume has less free space
// than it needs with the manifests' margin, and with the other quarantine's
// need when both lie on one volume (volumes compared ignoring ASCII case).
std::vector<Shortage> Shortages(std::span<const Room> rooms);

// "not enough free space in the quarantine <folder>: the removal would save
// about N bytes there, M bytes are free"
std::wstring ShortageText(const Shortage& shortage);

// The question of the window: `pattern` with "%needed" and "%free" replaced
// by the largest shortage's megabytes (needed rounded up, free down).
std::wstring SpaceQuestion(std::wstring_view pattern, std::span<const Shortage> shortages);

}  // namespace Quarantine
