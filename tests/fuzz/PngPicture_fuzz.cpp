// Random PNG files: the decoder never reads past the bytes, never loops for
// ever, and what it gives has the pixels its size says, within the limit.
// The chunks' checksums are set right first, or hardly any input would get
// past them into the decoder.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "catalogue/PictureHeader.h"
#include "catalogue/PngPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                     (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
        if (length > bytes.size() - at - 12) break;
        const std::uint32_t crc = crc32(crc32(0, nullptr, 0), bytes.data() + at + 4, length + 4);
        for (int i = 0; i < 4; ++i) bytes[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        at += 12 + std::size_t{length};
    }
    const std::optional<PngPicture::Pixels> pixels = PngPicture::Decode(bytes);
    if (!pixels) return 0;
    if (!PictureHeader::SizeAllowed(pixels->width, pixels->height)) std::abort();
    if (pixels->argb.size() != std::size_t{pixels->width} * pixels->height) std::abort();
    if (PngPicture::OverBlack(*pixels, 32).size() != 32u * 32u) std::abort();
    return 0;
}
