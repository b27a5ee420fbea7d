#pragma once
// The pixels of a PNG picture, decoded without any system decoder. Nearly
// every add-on's icon is a small PNG, and a list fills with them: asking the
// system's imaging stack for each one costs milliseconds a picture, this
// costs microseconds. Only the forms icons are written in are decoded here
// (every colour type and depth, not interlaced); anything else, damaged or
// not, gives nothing and goes to the system's decoder, which decides.
// No Windows here; every byte is bounds-checked, for files of any content.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace PngPicture {

// A picture's pixels, whoever decoded them (GDI+ too, for the pictures it reads).
struct Pixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Row by row from the top, each 0xAARRGGBB with the alpha not applied.
    std::vector<std::uint32_t> argb;
};

// Nothing unless the bytes are a whole PNG of one of those forms, every
// chunk it uses has its checksum right, and it is no larger than
// PictureHeader allows any picture to be decoded.
std::optional<Pixels> Decode(std::span<const std::uint8_t> bytes);

// The picture at size x size, nearest pixel each way (rows and columns are
// repeated or dropped, colours never blended), laid over black: 0x00RRGGBB,
// each colour weighted by its alpha, as a drawing over a cleared bitmap
// gives it. Nothing for a picture without pixels or a size below one.
std::vector<std::uint32_t> OverBlack(const Pixels& picture, int size);

}  // namespace PngPicture
