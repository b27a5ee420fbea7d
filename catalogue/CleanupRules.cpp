/*
 * Decides from canonical path text alone whether an install folder may go: first it finds the
 * innermost allowed base around the folder, then it refuses if the folder equals or holds a place
 * to keep.
 */
#include "catalogue/CleanupRules.h"

#include "system/FileRules.h"

namespace CleanupRules {

namespace {
// Canonical folders end in "\", so a prefix is always a whole folder.
bool StrictlyInside(std::wstring_view folder, std::wstring_view outer) {
    return folder.size() > outer.size() && IsSameOrInside(folder, outer);
}
}  // namespace

bool IsSameOrInside(std::wstring_view folder, std::wstring_view outer) {
    // An empty outer would otherwise be a prefix of every folder.
    return !outer.empty() && folder.substr(0, outer.size()) == outer;
}

std::optional<FolderCleanup> FolderToDelete(const Facts& facts) {
    if (!facts.uninstallerEnded) return std::nullopt;
    const auto folder = FileRules::CanonicalFolder(facts.folder);
    if (!folder) return std::nullopt;

    std::vector<std::wstring> programFiles;
    for (const std::wstring& base : facts.programFiles) {
        if (auto canonical = FileRules::CanonicalFolder(base)) programFiles.push_back(*canonical);
    }
    const auto appData = FileRules::CanonicalFolder(facts.appData);
    const auto profile = FileRules::CanonicalFolder(facts.profile);
    // Strictly inside: application data equal to the profile would open the whole profile to
    // cleanup.
    const bool appDataCounts = appData && profile && StrictlyInside(*appData, *profile);

    std::vector<std::wstring> allowed;
    if (facts.machineEntry) allowed = programFiles;
    if (appDataCounts) allowed.push_back(*appData);
    const std::wstring* root = nullptr;
    for (const std::wstring& base : allowed) {
        // Bases that pass are all prefixes of the same folder, so the longest is the innermost.
        if (StrictlyInside(*folder, base) && (!root || base.size() > root->size())) root = &base;
    }
    if (!root) return std::nullopt;

    std::vector<std::wstring> kept = programFiles;
    if (appData) kept.push_back(*appData);
    if (profile) kept.push_back(*profile);
    for (const std::wstring& other : facts.otherInstallFolders) {
        if (auto canonical = FileRules::CanonicalFolder(other)) kept.push_back(*canonical);
    }
    for (const std::wstring& place : kept) {
        if (IsSameOrInside(place, *folder)) return std::nullopt;
    }
    return FolderCleanup{*folder, *root};
}

}  // namespace CleanupRules
