#pragma once
// Which install folder may be deleted after a program's uninstaller, and the
// folder its deletion must stay inside. Pure: the caller gathers the facts, as
// real paths (links resolved) in one letter case.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CleanupRules {

struct Facts {
    // The uninstaller started and ended within the wait. Anything else (not
    // started, still running) leaves every folder where it is.
    bool uninstallerEnded = false;
    // Registered under HKEY_LOCAL_MACHINE, which only administrators write.
    // An entry under HKEY_CURRENT_USER can be written by the user (or by a
    // toolbar running as the user), so its folder must lie in the user's own
    // application data.
    bool machineEntry = false;
    // The install folder's real path; empty when it is missing or unreadable.
    std::wstring folder;
    // The program-files folders as HKEY_LOCAL_MACHINE records them.
    std::vector<std::wstring> programFiles;
    // The user's application-data folder, and the user's profile folder as
    // HKEY_LOCAL_MACHINE's profile list records it. The application data
    // counts only while it lies inside that profile.
    std::wstring appData;
    std::wstring profile;
    // The install folders of every other program still registered for uninstall.
    std::vector<std::wstring> otherInstallFolders;
};

struct FolderCleanup {
    std::wstring folder;       // canonical, ending in "\"
    std::wstring allowedRoot;  // the base folder it lies in, canonical
};

// The folder to delete, or nothing. It must lie strictly inside a base folder
// the entry may clean up in (the innermost such base is its allowed root), and
// must neither be nor hold a base folder, the profile folder or another
// registered program's install folder.
std::optional<FolderCleanup> FolderToDelete(const Facts& facts);

// Whether a canonical folder is another one or lies below it.
bool IsSameOrInside(std::wstring_view folder, std::wstring_view outer);

}  // namespace CleanupRules
