#pragma once
// The size a picture file says it has, read from its first bytes before any
// decoder sees it. An entry's icon is drawn at 32 x 32, so a picture that
// claims more than a screenful of pixels is never decoded: a decoder asked
// for a 32767 x 32767 picture takes seconds and gigabytes, and then fails.
// No Windows here; every byte is bounds-checked, for files of any content.

#include <cstdint>
#include <optional>
#include <span>

namespace PictureHeader {

// The kind is taken from the content, as the decoders take it, never from
// the file's name.
enum class Format { unknown, png, gif, bmp, jpeg, ico, tiff, emf, wmf };

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct Info {
    Format format = Format::unknown;
    // The largest width and height any image in the file declares; nothing
    // when the header does not say (a damaged header, or a metafile, whose
    // size is its drawing's frame and not a number of stored pixels).
    std::optional<Size> size;
};

// The most pixels on either side a picture may declare and still be decoded.
inline constexpr std::uint32_t kMaxSide = 1024;

// The most bytes of a picture file that are read at all.
inline constexpr std::uint32_t kMaxFileBytes = 16u << 20;

Info Read(std::span<const std::uint8_t> bytes) noexcept;

// The formats an entry's icon is ever decoded from: ICO, PNG, BMP, GIF and
// JPEG. Metafiles (EMF, WMF) and TIFF are not: no icon needs them, and their
// decoders (a metafile replays drawing records through GDI) are far more
// code than an icon is worth to run on a user's file, perhaps elevated. They
// are told by their first bytes, whatever the file is called.
bool IsIconFormat(Format format) noexcept;

// Whether the bytes may go to a decoder: a picture in an icon format whose
// every image declares at least one and at most kMaxSide pixels each way.
// Anything unrecognised is refused: no decoder reads it either.
bool MayDecode(const Info& info) noexcept;

// The same rule for a size a decoder reports.
bool SizeAllowed(std::uint32_t width, std::uint32_t height) noexcept;

}  // namespace PictureHeader
