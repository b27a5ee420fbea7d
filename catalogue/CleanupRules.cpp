#include "catalogue/CleanupRules.h"

#include "catalogue/UninstallRules.h"

namespace CleanupRules {

namespace {
// Canonical folders end in "\", so a prefix is always a whole folder.
bool StrictlyInside(std::wstring_view folder, std::wstring_view outer) {
    return folder.size() > outer.size() && IsSameOrInside(folder, outer);
}
}  // namespace

std::wstring WithoutLongPathPrefix(std::wstring_view path) {
    constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view kLocal = L"\\\\?\\";
    if (path.substr(0, kUnc.size()) == kUnc) return L"\\\\" + std::wstring(path.substr(kUnc.size()));
    if (path.substr(0, kLocal.size()) == kLocal) return std::wstring(path.substr(kLocal.size()));
    return std::wstring(path);
}

bool IsSameOrInside(std::wstring_view folder, std::wstring_view outer) {
    return !outer.empty() && folder.substr(0, outer.size()) == outer;
}

std::optional<FolderCleanup> FolderToDelete(const Facts& facts) {
    if (!facts.uninstallerEnded) return std::nullopt;
    const auto folder = UninstallRules::CanonicalFolder(facts.folder);
    if (!folder) return std::nullopt;

    std::vector<std::wstring> programFiles;
    for (const std::wstring& base : facts.programFiles) {
        if (auto canonical = UninstallRules::CanonicalFolder(base)) programFiles.push_back(*canonical);
    }
    const auto appData = UninstallRules::CanonicalFolder(facts.appData);
    const auto profile = UninstallRules::CanonicalFolder(facts.profile);
    const bool appDataCounts = appData && profile && StrictlyInside(*appData, *profile);

    std::vector<std::wstring> allowed;
    if (facts.machineEntry) allowed = programFiles;
    if (appDataCounts) allowed.push_back(*appData);
    const std::wstring* root = nullptr;
    for (const std::wstring& base : allowed) {
        if (StrictlyInside(*folder, base) && (!root || base.size() > root->size())) root = &base;
    }
    if (!root) return std::nullopt;

    std::vector<std::wstring> kept = programFiles;
    if (appData) kept.push_back(*appData);
    if (profile) kept.push_back(*profile);
    for (const std::wstring& other : facts.otherInstallFolders) {
        if (auto canonical = UninstallRules::CanonicalFolder(other)) kept.push_back(*canonical);
    }
    for (const std::wstring& place : kept) {
        if (IsSameOrInside(place, *folder)) return std::nullopt;
    }
    return FolderCleanup{*folder, *root};
}

}  // namespace CleanupRules
