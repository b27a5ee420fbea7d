#pragma once
// File helpers: silent folder deletion, version texts, shortcut targets and
// icons. None raises; failures come back as false or empty results.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "system/FileRules.h"
#include "system/Handles_win.h"
#include "system/VersionBlock.h"

class XFile {
public:
    // Whether a path names anything, a file (not a folder) or a folder.
    static bool PathExists(const std::wstring& path);
    static bool FileExists(const std::wstring& path);
    static bool FolderExists(const std::wstring& path);

    using DeleteResult = FileRules::DeleteResult;

    // Deletes a folder tree permanently, only when the folder's real place
    // (links resolved) lies strictly inside the real place of allowedRoot.
    // Refuses a folder that is itself a link; never enters a link or junction
    // below it but removes the link itself; a read-only entry goes too. What
    // could not go is listed in the result, which is deleted only when the
    // whole tree went. Where the system cannot tell a real place (Windows XP),
    // a path with a link in any of its folders is refused.
    static DeleteResult DeleteFolderInside(const std::wstring& folder, const std::wstring& allowedRoot);

    // The same for one file: refused when it is a link, a folder, or not
    // strictly inside the real allowed root.
    static DeleteResult DeleteFileInside(const std::wstring& file, const std::wstring& allowedRoot);

    // A root resolved once, when the entry that will delete inside it is
    // made: the path as given and its real place then (empty when it had
    // none). The user's places can be swapped for links at any time; a root
    // that resolves elsewhere at deletion than it did then is refused
    // (RootMoved), so a swap moves nothing that is deleted.
    struct KeptRoot {
        std::wstring path;
        std::wstring real;
    };
    static KeptRoot KeepRoot(const std::wstring& root);
    static DeleteResult DeleteFolderInside(const std::wstring& folder, const KeptRoot& root);
    static DeleteResult DeleteFileInside(const std::wstring& file, const KeptRoot& root);

    // Puts new content in a file's place: written to a new file of a random
    // name beside it (created only when nothing has that name, never through
    // a link, checked to be where it was made), flushed, then renamed over
    // the file through the same handle. On any failure the new file is
    // deleted and the old one stays whole.
    enum class ReplaceOutcome { Replaced, CannotWrite, CannotReplace };
    static ReplaceOutcome ReplaceFileContent(const std::wstring& path, std::span<const std::uint8_t> bytes);
    // The same, refused (CannotWrite) unless the file's folder really is,
    // now, the kept folder.
    static ReplaceOutcome ReplaceFileContent(const std::wstring& path, std::span<const std::uint8_t> bytes,
                                             const KeptRoot& folder);
    // A plain file whole, never what a link in its place leads to; nothing
    // when it is missing, not a plain file, cannot be read or holds more
    // than `limit` bytes.
    static std::optional<std::vector<std::uint8_t>> ReadPlainFile(const std::wstring& path, std::uint64_t limit);

    // The four version texts of a program file. False (results untouched) for
    // a network path, a file without version information or any fault.
    static bool GetVersionInfo(const std::wstring& path, std::wstring& description, std::wstring& fileVersion,
                               std::wstring& companyName, std::wstring& productName);

    // One node header of a version block; see VersionBlock::ReadHeader.
    static bool ReadVersionHeader(std::span<const std::uint8_t> block, VersionBlock::Layout layout,
                                  std::size_t& position, std::uint16_t& valueLength, std::wstring& key);

    // One field of a version block, with the fallback table for a missing one.
    static std::wstring QueryVersionString(std::span<const std::uint8_t> block, const std::wstring& field,
                                           const std::wstring& preferredTable, const std::wstring& fallbackTable);

    // The target, arguments and working folder of a shell shortcut. The target
    // is the path itself when the file is missing or not a shortcut.
    static void GetShortcutPath(const std::wstring& path, std::wstring& arguments, std::wstring& workingFolder,
                                std::wstring& target);

    // A small and a large icon for any file: the shell's image list first, then
    // a shortcut's target, then the icons inside an .exe, and last (unless
    // skipShellIcon) the shell's own icon of the file. True when the large
    // slot was filled; a filled slot releases the icon it held.
    static bool ExtractIcons(const std::wstring& path, UniqueHIcon& smallIcon, UniqueHIcon& largeIcon,
                             bool skipShellIcon);
    // The large icon of ExtractIcons with skipShellIcon, the same icon, without
    // the small one ever being made: a scan asks for hundreds.
    static bool ExtractLargeIcon(const std::wstring& path, UniqueHIcon& largeIcon);
};
