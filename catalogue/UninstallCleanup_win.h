#pragma once
// The facts that decide whether a program's install folder may be deleted
// after its uninstaller (CleanupRules), gathered from this machine.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/CleanupRules.h"
#include "system/XFile_win.h"

// The real path of an existing folder (links resolved, from an opened handle),
// lower case; empty when the path is missing, not a folder or unresolvable.
std::wstring RealFolderPath(const std::wstring& path);

// The folders that bound an entry's cleanup, each resolved once, when the
// entry is made, and kept: its install folder, the program-files folders of
// HKEY_LOCAL_MACHINE, the user's application data and profile folders. The
// user can swap any of the user's own for a link afterwards; a deletion
// inside a kept folder that now resolves elsewhere is refused, so the swap
// moves nothing that is deleted.
struct CleanupRoots {
    XFile::KeptRoot installFolder;
    std::vector<XFile::KeptRoot> programFiles;
    XFile::KeptRoot appData;
    std::wstring profile;  // real path, as RealFolderPath gives it
};

// The base folders as they are now (no install folder): the same for every
// entry of one scan, so resolved once for all of them.
CleanupRoots KeepBaseFolders();
// The base folders with the entry's install folder resolved now.
CleanupRoots KeepCleanupRoots(const std::wstring& installPath, CleanupRoots bases);
CleanupRoots KeepCleanupRoots(const std::wstring& installPath);

// The folder facts for the entry registered at root, view and key: its kept
// install folder, program-files, application-data and profile folders, and
// the install folders of every other registered program (as they are now:
// they only ever keep a folder).
CleanupRules::Facts GatherCleanupFacts(const CleanupRoots& roots, HKEY root, bool view64, const std::wstring& saveKey,
                                       bool uninstallerEnded);
// The same with every folder resolved now.
CleanupRules::Facts GatherCleanupFacts(const std::wstring& installPath, HKEY root, bool view64,
                                       const std::wstring& saveKey, bool uninstallerEnded);

// The kept base folder that a cleanup chose as its allowed root (a real path
// from the facts), to delete against; nothing when none is.
std::optional<XFile::KeptRoot> KeptBase(const CleanupRoots& roots, const std::wstring& allowedRoot);
