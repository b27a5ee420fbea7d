#pragma once
// Which way a catalogue entry's icon is read from a file, and which icons the
// catalogue keeps. No Windows here: the decisions are tested everywhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace IconRules {

enum class IconSource {
    IconFile,     // ".ico": read as an icon file
    ProgramFile,  // ".exe", ".dll": the icon inside the program or library
    Picture,      // ".png", ".gif", ".bmp": a picture GDI+ reads, stretched to the entry size
    Refused,      // ".tif", ".tiff", ".emf", ".wmf": never read, no icon at all (see PictureHeader::IsIconFormat)
    Other,        // anything else: the shell's icon of the file
};

// Decided by the extension alone (any case), never by the content: a photo
// named ".jpg" is deliberately not a picture here, whatever it holds.
IconSource ClassifyIconSource(std::wstring_view path);

// Catalogue icons are exactly this many pixels wide and high.
inline constexpr int EntryIconSize = 32;

bool SizeRulePasses(int width, int height) noexcept;

// The image of an icon file that best fits the wanted size: the one nearest
// in width and height, the deeper colours on a tie. Read from the file's
// directory (its first 6 + 16 x count bytes); nothing when that is not an
// icon directory.
struct IconImageSize {
    int width = 0;
    int height = 0;
};
std::optional<IconImageSize> BestIconImage(std::span<const std::uint8_t> directory, int wantedWidth,
                                           int wantedHeight);

}  // namespace IconRules
