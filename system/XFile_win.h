#pragma once
// File helpers: silent folder deletion, version texts, shortcut targets and
// icons. None raises; failures come back as false or empty results.

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "system/Handles_win.h"
#include "system/VersionBlock.h"

class XFile {
public:
    // Whether a path names anything, a file (not a folder) or a folder.
    static bool PathExists(const std::wstring& path);
    static bool FileExists(const std::wstring& path);
    static bool FolderExists(const std::wstring& path);

    // Deletes a folder tree permanently (not to the Recycle Bin), without any
    // window. False for a missing folder, a plain file or a failed deletion.
    static bool DeleteFolder(const std::wstring& path);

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
};
