#pragma once
// The one way a catalogue entry gets its icon from a file: an icon file, the
// icon of a program or library, or a picture stretched to 32 by 32. Anything
// that does not end as a 32 by 32 icon gives no icon.
//
// Icon files and program icons come at the system's large-icon size (the
// system scales an icon file's nearest image to it), so they only count where
// that size is 32. Pictures (see IconRules) fill the whole 32 by 32, opaque,
// with rows and columns dropped or repeated; only ICO, PNG, BMP, GIF and
// JPEG content is ever decoded (PictureHeader::IsIconFormat), and a file
// named as a metafile or TIFF gets no icon at all. Every other file, and a
// picture that cannot be read or decoded, gets the shell's icon of the file.
//
// Missing or damaged files give no icon. A failure of GDI while turning an
// already decoded picture into an icon throws.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "system/Handles_win.h"

UniqueHIcon LoadEntryIcon(const std::wstring& file);

// The icon LoadEntryIcon gives a file of that name holding those bytes, where
// it can be told without the file: a whole icon file's whose directory agrees
// with its images (which may be none), a picture's that decodes, and none for
// a name of a refused format. Nothing for every other name or content
// (programs, other files, pictures that cannot be read, damaged icon files),
// whose icons only come from a file: bytes taken from inside a user's file
// are never written out to get one, so such an entry shows no icon.
std::optional<UniqueHIcon> LoadEntryIconFromBytes(const std::wstring& name, std::span<const std::uint8_t> bytes);
