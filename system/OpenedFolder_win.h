#pragma once
// A folder of the user's, opened once and held open while files in it are
// read and replaced. Every file is looked up below the opened folder, never
// by the folder's path again, so a folder swapped for a link to another
// place after it was opened (or after a file in it was read) leads nothing
// that is written there.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "system/Handles_win.h"
#include "system/XFile_win.h"

class OpenedFolder {
public:
    // Opens the folder itself (a link in its place is not followed, and not
    // opened either), only when its real place is, now, the one kept when
    // the entry was made.
    explicit OpenedFolder(const XFile::KeptRoot& folder);

    // Opens the folder at this path (a link in its place is refused as
    // above) and keeps, in the same step, the real place the handle held
    // has: the root XFile::KeepRoot would give for the path, without opening
    // it twice. kept has no real place when the folder was not opened.
    static OpenedFolder OpenKeeping(const std::wstring& path, XFile::KeptRoot& kept);

    bool IsOpen() const noexcept { return static_cast<bool>(folder_); }

    // The whole content of one file of the folder (its own name, no folder
    // part), with room reserved for one byte more; nothing when it cannot be
    // opened or read, is a link, or holds more than maxBytes.
    std::optional<std::vector<std::uint8_t>> Read(const std::wstring& name, std::size_t maxBytes) const;

    // Whether the file can be opened for writing: not read-only, not held by
    // another program that shares no writing.
    bool CanWrite(const std::wstring& name) const;

    // Puts new content in a file's place: written to a new file of a random
    // name in the folder (created only when nothing has that name, never
    // through a link, checked to be where it was made), flushed, then
    // renamed over the file through the same handle, into the opened folder.
    // Refused (CannotWrite) when the folder's name no longer leads to the
    // opened folder. On any failure the new file is deleted and the old one
    // stays whole.
    XFile::ReplaceOutcome Replace(const std::wstring& name, std::span<const std::uint8_t> bytes) const;

private:
    OpenedFolder() = default;

    // Whether the folder is still where it was opened: its real place, and
    // what its path leads to now, is the opened folder itself.
    bool StillInPlace() const;

    UniqueFileHandle folder_;
    std::wstring path_;   // canonical, as the entry gave it
    std::wstring place_;  // the real place kept, canonical folder form
};
