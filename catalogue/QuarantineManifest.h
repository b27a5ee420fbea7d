#pragma once
// The record of one quarantine run: which entries were removed, each action
// of their plans, and what was saved for it in the run's folder, so that a
// later restore knows what to put back and where. Written as JSON and read
// back as untrusted: a restore runs elevated and must not be led by an
// altered manifest to write elsewhere (see PathsOutsidePlaces). No Windows
// here.
//
// A run folder holds the manifest and the saved content, every file by a
// plain name:
//   <quarantine>\<run id>\manifest.json
//   <quarantine>\<run id>\e<entry>-a<action>.registry.json   a RegistryCopy
//   <quarantine>\<run id>\e<entry>-a<action>.files.json      a FileCopy's list
//   <quarantine>\<run id>\e<entry>-a<action>-<n>             the files it copied
//   <quarantine>\<run id>\e<entry>-a<action>.members.json    a MembersCopy: what an edit took out

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ExtensionType.h"
#include "catalogue/RemovalPlan.h"

namespace Quarantine {

// A moment in UTC, as the system clock gives it.
struct Moment {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;

    bool operator==(const Moment&) const = default;
};

// "20261218-072435-123-00001f3c": sorts as the runs were made; `unique`
// (the process id, say) keeps two runs of one millisecond apart. Also the
// run folder's name.
std::string MakeRunId(const Moment& moment, std::uint32_t unique);
// Whether the text is a run id as MakeRunId makes them (a date that exists).
bool IsRunId(std::string_view text);

inline constexpr std::wstring_view kManifestName = L"manifest.json";
// The name of what is saved for one action, by the kind of action.
std::wstring SavedName(std::size_t entry, std::size_t action, PlanActionType type);
// The name of what an edit of a file took out of it (every edit has one).
std::wstring MembersName(std::size_t entry, std::size_t action);
// The prefix of the copied files' names for one action (FileCopies::Save).
std::wstring CopyPrefix(std::size_t entry, std::size_t action);

// What was saved for an action: the file in the run folder (a plain name),
// its size and SHA-256.
struct Saved {
    std::wstring file;
    std::uint64_t size = 0;
    std::string sha256;

    bool operator==(const Saved&) const = default;
};

struct Action {
    PlanAction action;
    std::optional<Saved> saved;  // none: nothing was there to save
    // editFile: the members the edit took out (MembersName); none when the
    // file was not there. The file's bytes before the run's first edit of it
    // are `saved`, with that edit only.
    std::optional<Saved> members;

    bool operator==(const Action&) const = default;
};

struct Entry {
    std::wstring id;
    TExtensionType kind = ttUninstaller;
    std::wstring name;
    std::vector<Action> actions;

    bool operator==(const Entry&) const = default;
};

struct Manifest {
    std::string runId;
    Moment time;
    std::vector<Entry> entries;
    bool restored = false;

    bool operator==(const Manifest&) const = default;
};

struct ManifestLimits {
    std::size_t maxFileBytes = 16u << 20;
    std::size_t maxEntries = 10000;
    std::size_t maxActions = 100000;  // over all entries
    std::size_t maxTextChars = 32767;
};

std::string WriteManifest(const Manifest& manifest);

struct ManifestReading {
    std::optional<Manifest> manifest;
    std::string error;
};

// Refuses, with the reason: a run id that is not one, a saved file's name
// that is not plain (a separator, "..", a device) or not the name its action
// gets (members saved for an action that edits no file), a hash that is not 64 hex digits, an action of no known type or root,
// and all beyond the limits.
ManifestReading ReadManifest(std::span<const std::uint8_t> bytes, const ManifestLimits& limits = {});

// The places a restore may write, as the caller knows them now (not as the
// manifest says): folders by their path, registry keys by root and path.
struct Places {
    std::vector<std::wstring> folders;
    std::vector<std::pair<PlanRoot, std::wstring>> keys;
};

// Every place the manifest's actions name that lies outside the places
// (files and folders strictly inside a folder, letter case folded as
// ASCII; keys at or below a key of the same root, in any view), as
// "<root>\<path>" for keys. Empty when a restore may go on.
std::vector<std::wstring> PathsOutsidePlaces(const Manifest& manifest, const Places& places);

}  // namespace Quarantine
