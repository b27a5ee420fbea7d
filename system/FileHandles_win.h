#pragma once
// File-system calls below the level of names: opening an entry itself
// (never what a link leads to), asking an opened handle for its real place,
// and listing, deleting or renaming through that handle. Calls that not every
// system has are looked up at run time. The safe deletion and replacement of
// XFile are built on these.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "system/FileRules.h"
#include "system/Handles_win.h"

namespace FileHandles {

// Lower-casing as the file system compares names.
extern const FileRules::LowerCase kLower;

// ---- Paths ----

// The canonical spelling of a path as given (relative ones against the
// current folder, as every file call would take them); see
// FileRules::CanonicalFolder.
std::optional<std::wstring> Canonical(const std::wstring& path);

// A canonical path as the system takes it: no trailing "\" except after a
// root, and the long form that reaches past MAX_PATH.
std::wstring SystemForm(const std::wstring& canonical);

// Whether the system can tell the real place of an opened handle (not on
// Windows XP).
bool KnowsRealPlaces();

// The real place of an opened entry in canonical folder form; nothing where
// the system cannot tell.
std::optional<std::wstring> RealPlace(HANDLE handle);

// ---- Entries ----

DWORD AttributesOf(const std::wstring& canonical);
bool IsLinkAttribute(DWORD attributes);
std::optional<DWORD> HandleAttributes(HANDLE handle);

// Whether the name is gone (not merely unreadable).
bool Gone(const std::wstring& canonical);

// Where the system cannot tell the real place of a handle, no folder on the
// way may be a link.
bool AnyLinkAlong(const std::wstring& canonical);

// Opens the entry itself, never what a link points at. A folder that is
// walked is shared for reading and writing only (holdPlace), so that nobody
// renames it while it is emptied.
UniqueFileHandle OpenEntry(const std::wstring& canonical, DWORD access, bool holdPlace);

struct Listed {
    std::wstring name;
    DWORD attributes;
};
// The entries of an opened folder (without "." and ".."), listed through the
// handle, never by name again.
std::vector<Listed> List(HANDLE folder);

// Marks an opened entry for deletion; it goes when the last handle closes.
bool MarkForDeletion(HANDLE handle);

// A read-only file or folder cannot be deleted; its attribute goes first.
void ClearReadOnly(HANDLE handle, DWORD attributes);

// Renames an opened file over another name (canonical form), replacing
// whatever file had that name.
bool RenameOver(HANDLE handle, const std::wstring& canonicalTarget);

// ---- Names inside an opened folder ----
//
// A name is looked up below the opened folder itself, never by the folder's
// path again: whatever takes the folder's name afterwards (a link to another
// place) is not where the name is looked up.

// Whether a name is one entry's own name (no folder part, no "." or "..").
bool IsPlainName(const std::wstring& name);

// Opens (disposition FILE_OPEN) or creates only where nothing has the name
// (FILE_CREATE) one file in the opened folder, never through a link.
UniqueFileHandle OpenInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share, bool create);

// Renames an opened file over another name in the opened folder, replacing
// whatever file had that name.
bool RenameInFolder(HANDLE handle, HANDLE folder, const std::wstring& name);

// Whether two handles are the same entry (volume and file index).
bool SameEntry(HANDLE first, HANDLE second);

// ---- The allowed root ----

// The real allowed root: opened as the system finds it (a root reached
// through a link is still the place the caller means), then its real place.
struct Root {
    std::wstring place;
    FileRules::DeleteRefusal refusal = FileRules::DeleteRefusal::None;
};
Root RealRoot(const std::wstring& allowedRoot);

}  // namespace FileHandles
