/*
 * Lists, restores and purges the runs kept in the machine's and the user's quarantine, working on
 * each under the rights WithRightsOf gives for it. A restore reads the run's manifest, checks an
 * entry's paths against places worked out from the machine as it is now, and then undoes the
 * entry's actions from last to first. Saved content is used only after its size and hash match the
 * manifest and its own path matches the action. Failures stay with their entry, so the others
 * still go on, and the manifest is marked restored only when one call has brought back all its
 * entries.
 */
#include "catalogue/QuarantineRestore_win.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <span>

#include "catalogue/ChromiumBrowsers.h"
#include "catalogue/FileCopy_win.h"
#include "catalogue/FirefoxWebExtensions_win.h"
#include "catalogue/MembersCopy.h"
#include "catalogue/QuarantineRun_win.h"
#include "catalogue/RegistryCopy_win.h"
#include "catalogue/UninstallCleanup_win.h"
#include "system/Handles_win.h"
#include "system/Sha256.h"
#include "system/XFile_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

namespace Quarantine {

namespace {

// A run id may exist in both, so listing, restoring and purging go through both, the machine's
// first.
constexpr Place kPlaces[] = {Place::machine, Place::user};
// 256 MiB, or 268435456 bytes, which still fits the 32-bit unsigned number it is shifted in.
// ReadSaved passes it on as its reading limit.
constexpr std::uint64_t kMaxSavedBytes = 256u << 20;

// The bytes of the plain files of a run folder (it holds no folders).
std::uint64_t FolderBytes(const std::wstring& folder) {
    std::uint64_t bytes = 0;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        // This also passes over "." and "..", which are directories. A link is left out because
        // its entry does not describe the file it leads to.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        // The size comes in two 32-bit halves. The high one is widened before the shift, as a
        // 32-bit value cannot be shifted by 32: high 1 and low 0 make 4294967296.
        bytes += (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return bytes;
}

// GetFileAttributesW describes a link itself, not its target, so the reparse flag shows one here.
// It tells about the last part of the path alone, not the folders above it.
bool IsPlainFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The places a restore may write, from the machine as it is now.
KindFolders FoldersNow() {
    // Nothing here comes from a manifest, so an altered one cannot widen what it may write. Empty
    // paths are left out on the way, because an empty base would turn what is appended to it into
    // a path of no fixed place.
    const CleanupRoots roots = KeepBaseFolders();
    KindFolders folders;
    for (const XFile::KeptRoot& root : roots.programFiles) {
        if (!root.path.empty()) folders.machine.push_back(root.path);
    }
    if (!roots.profile.empty()) folders.user.push_back(roots.profile);
    if (!roots.appData.path.empty()) folders.user.push_back(roots.appData.path);
    // The browsers' folders as the scan finds them: below the user's local
    // and roaming application data.
    const std::wstring local = XSystem::GetLocalAppDataFolder();
    if (!local.empty()) {
        for (const ChromiumBrowser& browser : ChromiumBrowsers()) {
            // Joined without a separator, so the folder's text has to bring its own closing
            // backslash; the Firefox paths below rely on the same.
            folders.browsers.push_back({browser.kind, local + browser.userData});
        }
    }
    const std::wstring roaming = XSystem::GetAppDataFolder();
    if (!roaming.empty()) {
        folders.browsers.push_back({ttFirefox, roaming + L"Mozilla\\Firefox"});
        std::wstring addOns = roaming + kFirefoxUserExtensions;
        addOns.pop_back();
        folders.browsers.push_back({ttFirefox, addOns});
    }
    return folders;
}

// Has three outcomes: `folder` and `error` both empty means the run is not in this quarantine,
// `error` alone or with a folder means it cannot be used, and `manifest` is set only when all
// checks passed.
struct ReadRun {
    std::wstring folder;
    std::optional<Manifest> manifest;
    std::wstring error;
};

// The run's folder and manifest in one quarantine; no folder: not there.
ReadRun Open(Place place, const std::string& runId) {
    // Must run inside WithRightsOf for the same place, as both callers do, since it reads the
    // quarantine's files.
    ReadRun run;
    const Folder quarantine = QuarantineFolder(place);
    if (!quarantine.refusal.empty()) {
        run.error = L"the quarantine cannot be used: " + quarantine.refusal;
        return run;
    }
    const std::wstring folder = quarantine.path + L"\\" + XString::FromUtf8(runId);
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return run;
    run.folder = folder;
    // Looked at before the manifest is opened, so that a link in place of the run's folder is not
    // followed to content elsewhere.
    if (!IsPlainFolder(folder)) {
        run.error = L"the run's folder is not a plain folder: " + folder;
        return run;
    }
    const auto bytes = XFile::ReadPlainFile(folder + L"\\" + std::wstring(kManifestName), ManifestLimits{}.maxFileBytes);
    if (!bytes) {
        run.error = L"the run's manifest cannot be read: " + folder;
        return run;
    }
    ManifestReading reading = ReadManifest(*bytes);
    if (!reading.manifest) {
        run.error = L"the run's manifest is damaged: " + XString::FromUtf8(reading.error);
    } else if (reading.manifest->runId != runId) {
        // Saved names such as "e0-a0.files.json" recur in every run, so a manifest copied from
        // another run would fit them by name. As ReadManifest accepts only well-formed run ids,
        // equality also shows that the caller's id is one.
        run.error = L"the run's manifest is another run's: " + folder;
    } else {
        run.manifest = std::move(reading.manifest);
    }
    return run;
}

// For messages only. A deleted value adds its name after the key; a deleted key has its path
// alone.
std::wstring Where(const PlanAction& action) {
    if (action.root == PlanRoot::none) return action.path;
    return std::wstring(PlanRootName(action.root)) + L"\\" + action.path +
           (action.type == PlanActionType::deleteValue ? L"\\" + action.name : L"");
}

// What the run folder holds for an action, checked against its record.
std::optional<std::vector<std::uint8_t>> ReadSaved(const std::wstring& folder, const Saved& saved) {
    auto bytes = XFile::ReadPlainFile(folder + L"\\" + saved.file, kMaxSavedBytes);
    // The cheap size test comes before the hash. Callers parse the very bytes returned here and do
    // not read the file again, so what was checked is what is used.
    if (!bytes || bytes->size() != saved.size || Sha256::Hex(*bytes) != saved.sha256) return std::nullopt;
    return bytes;
}

// Keeps a file as it is now before a forced restore writes over it, in a
// new run of the quarantine (one for the whole restore), which a restore
// of its own can put back; why not, or empty.
std::wstring KeepCurrent(std::optional<Run>& kept, const Entry& entry, const PlanAction& action,
                         std::vector<std::wstring>& lines) {
    // A plan made up for the purpose, with one edit of the file in it, lets the ordinary Run do
    // the keeping. It carries the entry's id, kind and name, so the new run is listed under them.
    RemovalPlan plan{entry.id, entry.kind, entry.name, {}, std::nullopt, {}};
    PlanAction keep;
    keep.type = PlanActionType::editFile;
    keep.path = action.path;
    keep.userRights = action.userRights;
    plan.actions.push_back(keep);
    // The run is made at the first file that needs keeping and used again for later ones, so a
    // restore that overwrites nothing leaves no new run behind.
    if (!kept) kept.emplace();
    // Ready has to succeed before Save is tried. A failure of either goes back to RestoreAction,
    // which then does not write over the file.
    std::wstring failure = kept->Ready(plan);
    if (failure.empty()) failure = kept->Save(plan, 0);
    if (!failure.empty()) return L"the file as it is now cannot be kept: " + failure;
    lines.push_back(L"  kept as it was in run " + XString::FromUtf8(kept->Id()) + L": " + action.path);
    return {};
}

// An edit undone in the file as it is now: the members it took out put
// back, what was added taken out again; what the browser wrote since stays.
std::wstring PutBackEdit(const std::wstring& folder, const Action& item, std::vector<std::wstring>& lines) {
    const PlanAction& action = item.action;
    // `item.members` must be set; RestoreAction calls only when it is.
    const auto saved = ReadSaved(folder, *item.members);
    if (!saved) return L"what was saved is missing or changed: " + item.members->file;
    const MembersCopyReading reading = ReadMembersCopy(*saved);
    if (!reading.copy) return L"what was saved is damaged: " + XString::FromUtf8(reading.error);
    // The path inside the copy has to be the action's, since that is the one that was checked
    // against the places.
    if (reading.copy->path != action.path) return L"what was saved is not of " + action.path;
    const auto now = XFile::ReadPlainFile(action.path, ChromeRules::kMaxSettingsFileBytes);
    if (!now) {
        if (GetFileAttributesW(action.path.c_str()) != INVALID_FILE_ATTRIBUTES) {
            lines.push_back(L"  a link or an unreadable file is there now, not written: " + action.path);
            return L"not restored: " + action.path;
        }
        return {};  // gone: the file's saved bytes, if any, come back whole
    }
    SettingsMembers::PutBack back;
    // Settings that cannot be parsed throw. Catching it here makes it the failure of this one
    // entry instead of ending the whole restore.
    try {
        back = SettingsMembers::PutBackMembers(*now, reading.copy->members);
    } catch (const ChromeRules::PreferencesReadError& error) {
        return L"cannot put the members back into " + action.path + L": " + XString::FromUtf8(error.what()) +
               L" (--force writes the file as it was)";
    }
    // A member that exists again keeps its present value; this is reported but is no failure.
    for (const std::wstring& member : back.kept) lines.push_back(L"  there again, left as it is: " + member);
    // With nothing to change the file is not written at all.
    if (!back.changed) return {};
    if (XFile::ReplaceFileContent(action.path, back.bytes) != XFile::ReplaceOutcome::Replaced) {
        return L"cannot write " + action.path;
    }
    return {};
}

// One saved action back in its place; why not, or empty.
std::wstring RestoreAction(const std::wstring& folder, const Entry& entry, const Action& item, bool force,
                           std::optional<Run>& kept, std::vector<std::wstring>& lines) {
    const PlanAction& action = item.action;
    // An edit has several ways back. File there, not forced: its members are merged in. File
    // there, forced, with the whole file saved: the present file is kept first, then overwritten.
    // File gone: the saved file is written, or nothing when this edit has none. In that last case
    // the run's first edit, undone last, is the one that brings the file back.
    if (action.type == PlanActionType::editFile) {
        const bool there = GetFileAttributesW(action.path.c_str()) != INVALID_FILE_ATTRIBUTES;
        // Without --force, or without the whole file saved (an edit after the
        // run's first of the file), the members go back into the file as it is.
        if (item.members && there && !(force && item.saved)) return PutBackEdit(folder, item, lines);
        if (!item.saved) return {};
        if (force && there) {
            // The order matters: if the present content cannot be kept, the overwrite below must
            // not happen.
            if (std::wstring failure = KeepCurrent(kept, entry, action, lines); !failure.empty()) return failure;
        }
    }
    if (!item.saved) return {};
    const Saved& saved = *item.saved;
    const auto bytes = ReadSaved(folder, saved);
    if (!bytes) return L"what was saved is missing or changed: " + saved.file;
    // Turns what the restore met into lines of detail. These do not decide the outcome: a restore
    // can succeed and still list links it did not make, so the callers below test `restored`
    // themselves.
    auto conflicts = [&](const std::vector<std::wstring>& changed, const std::vector<std::wstring>& refused,
                         const std::vector<std::wstring>& links) -> std::wstring {
        for (const std::wstring& path : changed) lines.push_back(L"  changed since (use --force): " + path);
        for (const std::wstring& path : refused) lines.push_back(L"  a link is there now, not written: " + path);
        for (const std::wstring& path : links) lines.push_back(L"  a link, not made again: " + path);
        return {};
    };
    if (action.type == PlanActionType::deleteValue || action.type == PlanActionType::deleteKey) {
        const RegistryCopyReading reading = ReadRegistryCopy(*bytes);
        if (!reading.copy) return L"what was saved is damaged: " + XString::FromUtf8(reading.error);
        const RegistryCopy& copy = *reading.copy;
        // The copy must be of the very place the manifest's action names,
        // which was checked against the kind's places.
        const bool value = action.type == PlanActionType::deleteValue;
        // Restore goes by the copy's own root, view and path, so a copy that names another key
        // would write there. A value's copy must carry the value's name and a key's copy must have
        // none; otherwise a whole key could come back for an action that removed one value.
        if (copy.root != action.root || copy.view64 != action.view64 || copy.path != action.path ||
            copy.valueName.has_value() != value || (value && *copy.valueName != action.name)) {
            return L"what was saved is not of " + Where(action);
        }
        const RegistryCopies::Restored restored = RegistryCopies::Restore(copy, force);
        // Called before the result is tested, so the reasons are listed when the restore fails
        // too.
        conflicts(restored.conflicts, restored.refused, restored.linksNotMade);
        if (!restored.restored) return restored.error.empty() ? L"not restored: " + Where(action) : restored.error;
        return {};
    }
    const FileCopyReading reading = ReadFileCopy(*bytes);
    if (!reading.copy) return L"what was saved is damaged: " + XString::FromUtf8(reading.error);
    // The same tie as for the registry: the copy's own path says where the files go, so it must be
    // the path that was checked.
    if (reading.copy->path != action.path) return L"what was saved is not of " + action.path;
    const FileCopies::Restored restored = FileCopies::Restore(*reading.copy, folder, force);
    conflicts(restored.conflicts, restored.refused, restored.linksNotMade);
    // When the restore gives no error text, a plain message is made up, because an empty return
    // would count as success.
    if (!restored.restored) return restored.error.empty() ? L"not restored: " + action.path : restored.error;
    return {};
}

}  // namespace

std::vector<RunListing> ListRuns() {
    std::vector<RunListing> runs;
    for (const Place place : kPlaces) {
        // The returned refusal is not used: a quarantine that cannot be used adds no runs to the
        // list.
        WithRightsOf(place, [&]() -> std::wstring {
            const Folder quarantine = QuarantineFolder(place);
            if (!quarantine.refusal.empty()) return quarantine.refusal;
            WIN32_FIND_DATAW found{};
            const HANDLE search = FindFirstFileW((quarantine.path + L"\\*").c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) return {};
            // The ids are gathered first and the search closed before the runs are opened, so no
            // search handle is held while manifests are read.
            std::vector<std::string> ids;
            do {
                const std::string name = XString::ToUtf8(found.cFileName);
                // Anything else in the quarantine is ignored. A link named like a run can pass
                // here, but Open then refuses it and it is listed with that error.
                if (IsRunId(name) && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ids.push_back(name);
            } while (FindNextFileW(search, &found));
            FindClose(search);
            for (const std::string& id : ids) {
                const ReadRun run = Open(place, id);
                // A run that cannot be read is listed all the same, with its error and no entries,
                // so its id can still be given to PurgeRun.
                RunListing listing{id, {}, place, {}, {}, {}, false, run.error};
                if (!run.folder.empty()) listing.bytes = FolderBytes(run.folder);
                if (run.manifest) {
                    listing.time = run.manifest->time;
                    listing.restored = run.manifest->restored;
                    for (const Entry& entry : run.manifest->entries) {
                        // The three lists grow together; the same index in each means the same
                        // entry.
                        listing.entries.push_back(entry.name);
                        listing.ids.push_back(entry.id);
                        listing.kinds.push_back(entry.kind);
                    }
                }
                runs.push_back(std::move(listing));
            }
            return {};
        });
    }
    // Sorting ids as text puts the oldest run first. The sort is stable, so when both quarantines
    // hold an id, the machine's part stays ahead of the user's.
    std::stable_sort(runs.begin(), runs.end(), [](const RunListing& a, const RunListing& b) { return a.runId < b.runId; });
    return runs;
}

// An empty `ids` means every entry. Nothing refuses a run already marked restored, so it can be
// restored again.
RestoreReport RestoreRun(const std::string& runId, const std::vector<std::wstring>& ids, bool force) {
    RestoreReport report;
    const KindFolders folders = FoldersNow();
    std::optional<Run> kept;  // what a forced restore writes over
    for (const Place place : kPlaces) {
        // The lambda returns only what stops a whole quarantine. The failure of a single entry
        // goes into the report and leaves the return value empty.
        const std::wstring refusal = WithRightsOf(place, [&]() -> std::wstring {
            ReadRun run = Open(place, runId);
            // Not there is no error, as the other quarantine may have it. If neither does, `found`
            // stays false and the report ends not ok, without a line of its own.
            if (run.folder.empty() && run.error.empty()) return {};
            report.found = true;
            if (!run.manifest) return run.error;
            // Stays true only if no entry is left out, refused or failed; it decides below whether
            // the manifest is marked.
            bool whole = true;
            for (const Entry& entry : run.manifest->entries) {
                if (!ids.empty() && std::find(ids.begin(), ids.end(), entry.id) == ids.end()) {
                    whole = false;
                    continue;
                }
                const std::wstring shown = std::wstring(XString::FromUtf8(std::string(KindName(entry.kind)))) +
                                           L": " + entry.name;
                // The allowed places depend on the entry's kind, so each entry is checked as a
                // manifest of its own. This covers all its actions before the first is undone, so
                // one path outside means that nothing of the entry is written.
                Manifest one{run.manifest->runId, run.manifest->time, {entry}, false};
                const std::vector<std::wstring> outside = PathsOutsidePlaces(one, RestorePlaces(entry.kind, place, folders));
                if (!outside.empty()) {
                    report.lines.push_back(L"not restored " + shown + L": outside the places it may restore: " +
                                           outside.front());
                    report.ok = whole = false;
                    continue;
                }
                std::wstring failure;
                bool afterUninstaller = false;
                std::vector<std::wstring> details;
                // Undone in the reverse order of the removal.
                for (auto it = entry.actions.rbegin(); it != entry.actions.rend() && failure.empty(); ++it) {
                    afterUninstaller = afterUninstaller || it->action.afterUninstaller;
                    // An entry stops at its first failure and what was done is not taken back:
                    // with actions 0, 1 and 2, if 1 fails, 2 is already restored and 0 is not
                    // tried. An action with nothing saved counts as done.
                    if (it->saved || it->members) failure = RestoreAction(run.folder, entry, *it, force, kept, details);
                }
                report.lines.push_back(failure.empty() ? L"restored " + shown +
                                                             (afterUninstaller
                                                                  ? L" (the program must be installed again to work)"
                                                                  : L"")
                                                       : L"not restored " + shown + L": " + failure);
                // Added after the outcome, so that the indented details stand below the line of
                // their entry.
                report.lines.insert(report.lines.end(), details.begin(), details.end());
                if (!failure.empty()) report.ok = whole = false;
            }
            // Counts within one call: restoring entry A now and entry B later leaves the mark
            // unset, because each call leaves one of them out.
            if (whole && !run.manifest->restored) {
                run.manifest->restored = true;
                const std::string bytes = WriteManifest(*run.manifest);
                XFile::ReplaceFileContent(run.folder + L"\\" + std::wstring(kManifestName),
                                          {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            }
            return {};
        });
        // Reported and then passed by: the loop still goes on to the other quarantine.
        if (!refusal.empty()) {
            report.lines.push_back(L"not restored from the " + std::wstring(place == Place::user ? L"user's" : L"machine's") +
                                   L" quarantine: " + refusal);
            report.ok = false;
        }
    }
    // Covers the id found in neither place, where nothing else has cleared `ok`.
    if (!report.found) report.ok = false;
    return report;
}

// Returns an empty text on success. A quarantine that is refused or does not hold the run adds no
// failure, so purging a run that is nowhere also returns empty.
std::wstring PurgeRun(const std::string& runId) {
    // Must come first: the id becomes part of the path to be deleted, and this form leaves no room
    // for a separator or "..".
    if (!IsRunId(runId)) return L"not a run id";
    std::wstring failures;
    for (const Place place : kPlaces) {
        std::wstring failure = WithRightsOf(place, [&]() -> std::wstring {
            const Folder quarantine = QuarantineFolder(place);
            if (!quarantine.refusal.empty()) return {};
            const std::wstring folder = quarantine.path + L"\\" + XString::FromUtf8(runId);
            if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES) return {};
            // The quarantine's own path goes along as the root the deletion is to stay inside.
            const XFile::DeleteResult result = XFile::DeleteFolderInside(folder, XFile::KeepRoot(quarantine.path));
            return result.deleted ? std::wstring() : L"not removed: " + folder;
        });
        // A failure in one quarantine does not stop the other; two failures are joined with "; ".
        if (!failure.empty()) failures += (failures.empty() ? L"" : L"; ") + failure;
    }
    return failures;
}

}  // namespace Quarantine
