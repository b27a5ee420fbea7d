#pragma once
// The facts that decide whether a program's install folder may be deleted
// after its uninstaller (CleanupRules), gathered from this machine.

#include <windows.h>

#include <string>

#include "catalogue/CleanupRules.h"

// The real path of an existing folder (links resolved, from an opened handle),
// lower case; empty when the path is missing, not a folder or unresolvable.
std::wstring RealFolderPath(const std::wstring& path);

// The folder facts for the entry registered at root, view and key: its install
// folder, the program-files folders of HKEY_LOCAL_MACHINE, the user's
// application data and profile folders, and the install folders of every
// other registered program.
CleanupRules::Facts GatherCleanupFacts(const std::wstring& installPath, HKEY root, bool view64,
                                       const std::wstring& saveKey, bool uninstallerEnded);
