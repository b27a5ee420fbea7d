/*
 * Turns the bytes of a PNG into pixels, and scales pixels to a square laid over black. Decode
 * walks the chunks once, gathering header, palette, transparency and compressed data, and only
 * after the end chunk inflates that data, undoes the row filters in place and converts samples to
 * pixels. The order matters: the row size comes from the header, and filters work on whole bytes,
 * before samples are picked out of them. A refusal at a step gives nothing, not part of a picture.
 * OverBlack does not depend on Decode and checks the pixel count itself.
 */
#include "catalogue/PngPicture.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "catalogue/PictureHeader.h"

namespace PngPicture {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Needs four readable bytes at the pointer; Decode checks the chunk's bounds before calling. The
// top bytes are widened to unsigned first, since a byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit.
std::uint32_t BigEndian32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// The array of five lets only a four-letter literal compile; its closing zero is left out of the
// comparison, as chunk types in the file have none.
bool TypeIs(const std::uint8_t* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bits per sample, not per pixel: red, green, blue and alpha at depth 8 take 32 bits a pixel.
    int depth = 0;
    int colourType = 0;
};

int Channels(int colourType) {
    switch (colourType) {
    case 0: return 1;  // grey
    case 2: return 3;  // red, green, blue
    case 3: return 1;  // palette index
    case 4: return 2;  // grey, alpha
    case 6: return 4;  // red, green, blue, alpha
    default: return 0;
    }
}

// Also the check of the colour type itself: an unknown one is refused at every depth, so Decode
// never goes on with the 0 that Channels gives for it.
bool DepthAllowed(int colourType, int depth) {
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

// The filtered rows inflated: exactly height x (1 + row bytes), or nothing.
std::optional<std::vector<std::uint8_t>> Inflate(const std::vector<std::uint8_t>& compressed, std::size_t expected) {
    // The size comes from the header, not from the stream, so a small stream that would inflate to
    // far more cannot grow the buffer. For 32 x 32 at four bytes a pixel it is 32 x (1 + 128) =
    // 4128 bytes.
    std::vector<std::uint8_t> out(expected);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    // A full buffer is what counts. With it full, Z_BUF_ERROR or Z_OK only means that the stream's
    // end was not reached, and the rows are taken; a data error, or a stream that ends early, is
    // refused.
    const bool whole = stream.avail_out == 0 && (result == Z_STREAM_END || result == Z_BUF_ERROR || result == Z_OK);
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    return out;
}

// Picks the neighbour nearest to left + up - upLeft, ties going to left, then up, then upLeft. The
// order of the ties must stay, or the bytes differ from those the encoder filtered. With left 10,
// up 20 and upLeft 10, p is 20 and the distances are 10, 0 and 10, so up is taken.
std::uint8_t Paeth(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int pa = p > left ? p - left : left - p;
    const int pb = p > up ? p - up : up - p;
    const int pc = p > upLeft ? p - upLeft : upLeft - p;
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(pb <= pc ? up : upLeft);
}

// Undoes each row's filter in place; false for a filter PNG does not have.
bool Unfilter(std::vector<std::uint8_t>& data, std::size_t rowBytes, std::uint32_t height, std::size_t step) {
    // Each row is preceded by its filter byte, which stays in the buffer; whoever reads the rows
    // afterwards must skip it too.
    const std::size_t stride = rowBytes + 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = data.data() + y * stride + 1;
        const std::uint8_t* above = y ? row - stride : nullptr;
        const std::uint8_t filter = row[-1];
        // Must run from left to right and from the top row down: the filters add to neighbours
        // already restored, not to filtered ones. Neighbours outside the picture count as 0. Sums
        // are kept modulo 256 by the cast, so 250 + 10 gives 4.
        for (std::size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= step ? row[i - step] : 0;
            const int up = above ? above[i] : 0;
            const int upLeft = above && i >= step ? above[i - step] : 0;
            switch (filter) {
            case 0: break;
            case 1: row[i] = static_cast<std::uint8_t>(row[i] + left); break;
            case 2: row[i] = static_cast<std::uint8_t>(row[i] + up); break;
            case 3: row[i] = static_cast<std::uint8_t>(row[i] + (left + up) / 2); break;
            case 4: row[i] = static_cast<std::uint8_t>(row[i] + Paeth(left, up, upLeft)); break;
            default: return false;
            }
        }
    }
    return true;
}

// What a tRNS chunk said. Decode fills the alphas for palette pictures and the key for grey or
// colour ones, never both; without the chunk both stay empty and such pictures are opaque.
struct Transparency {
    // By palette index. It may be shorter than the palette; entries past its end keep the full
    // alpha they were given.
    std::vector<std::uint8_t> paletteAlpha;
    std::optional<std::array<std::uint16_t, 3>> key;  // grey in [0], or red, green, blue
};

}  // namespace

std::optional<Pixels> Decode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kSignature.size() || std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0)
        return std::nullopt;
    Header header;
    std::vector<std::uint32_t> palette;  // 0xFFRRGGBB
    Transparency transparency;
    std::vector<std::uint8_t> compressed;
    bool ended = false;
    std::size_t at = kSignature.size();
    // Ends only at IEND or by a refusal: a file that runs out first fails the length check below.
    // Bytes after IEND are not looked at.
    for (bool first = true; !ended; first = false) {
        // A chunk has 12 bytes besides its data: length, type and checksum, four each. The
        // subtraction cannot wrap, because the position starts within the bytes and moves on only
        // past a chunk found to fit.
        if (bytes.size() - at < 12) return std::nullopt;
        const std::uint32_t length = BigEndian32(bytes.data() + at);
        const std::uint8_t* type = bytes.data() + at + 4;
        // Compared with what is left rather than added to the position, so that a huge length
        // cannot overflow its way past the check.
        if (length > bytes.size() - at - 12) return std::nullopt;
        const std::uint8_t* data = type + 4;
        const std::uint32_t checksum = BigEndian32(data + length);
        // The checksum covers the type and the data, but not the length, hence the 4 added.
        if (crc32(crc32(0, nullptr, 0), type, length + 4) != checksum) return std::nullopt;
        at += 12 + std::size_t{length};
        // Refuses both a first chunk that is not IHDR and a second IHDR later, so the header is
        // set once, before the other chunks rely on it.
        if (first != TypeIs(type, "IHDR")) return std::nullopt;
        if (TypeIs(type, "IHDR")) {
            if (length != 13) return std::nullopt;
            header.width = BigEndian32(data);
            header.height = BigEndian32(data + 4);
            header.depth = data[8];
            header.colourType = data[9];
            // Compression and filter method 0 are the only ones; interlaced pictures go elsewhere.
            if (data[10] != 0 || data[11] != 0 || data[12] != 0) return std::nullopt;
            if (!DepthAllowed(header.colourType, header.depth)) return std::nullopt;
            if (!PictureHeader::SizeAllowed(header.width, header.height)) return std::nullopt;
        } else if (TypeIs(type, "PLTE")) {
            // Whole triples, at most 256 of them. A second palette is refused because the first
            // left the list filled.
            if (length == 0 || length % 3 != 0 || length / 3 > 256 || !palette.empty()) return std::nullopt;
            for (std::uint32_t i = 0; i < length; i += 3)
                palette.push_back(0xFF000000u | (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) |
                                  data[i + 2]);
        } else if (TypeIs(type, "tRNS")) {
            if (header.colourType == 3) {
                if (length > 256) return std::nullopt;
                transparency.paletteAlpha.assign(data, data + length);
            } else if (header.colourType == 0 && length == 2) {
                transparency.key = std::array<std::uint16_t, 3>{
                    static_cast<std::uint16_t>((data[0] << 8) | data[1]), 0, 0};
            } else if (header.colourType == 2 && length == 6) {
                transparency.key = std::array<std::uint16_t, 3>{static_cast<std::uint16_t>((data[0] << 8) | data[1]),
                                                                static_cast<std::uint16_t>((data[2] << 8) | data[3]),
                                                                static_cast<std::uint16_t>((data[4] << 8) | data[5])};
            } else {
                // Also reached by colour types 4 and 6, whose pixels carry their own alpha.
                return std::nullopt;
            }
        } else if (TypeIs(type, "IDAT")) {
            // The chunks are pieces of one zlib stream, cut anywhere, so they are joined here and
            // inflated together after the loop.
            compressed.insert(compressed.end(), data, data + length);
        } else if (TypeIs(type, "IEND")) {
            ended = true;
        } else if ((type[0] & 0x20) == 0) {
            return std::nullopt;  // a chunk a reader must understand, and this one does not
        }
    }
    if (header.colourType == 3 && palette.empty()) return std::nullopt;

    const int channels = Channels(header.colourType);
    const std::size_t bitsPerPixel = static_cast<std::size_t>(channels) * static_cast<std::size_t>(header.depth);
    // Rows start on a whole byte, so the bits are rounded up: 10 pixels of one bit make (10 + 7) /
    // 8 = 2 bytes.
    const std::size_t rowBytes = (header.width * bitsPerPixel + 7) / 8;
    std::optional<std::vector<std::uint8_t>> rows = Inflate(compressed, header.height * (rowBytes + 1));
    // The filters' left neighbour is the same byte of the pixel before: 6 bytes back for three
    // 16-bit samples. Where pixels are smaller than a byte it is simply the byte before, hence the
    // minimum of 1.
    if (!rows || !Unfilter(*rows, rowBytes, header.height, std::max<std::size_t>(1, bitsPerPixel / 8))) return std::nullopt;

    Pixels pixels;
    pixels.width = header.width;
    pixels.height = header.height;
    pixels.argb.resize(std::size_t{header.width} * header.height);
    const int maxSample = (1 << header.depth) - 1;
    for (std::uint32_t y = 0; y < header.height; ++y) {
        const std::uint8_t* row = rows->data() + y * (rowBytes + 1) + 1;
        // Sample c of pixel x, at the file's depth.
        auto sample = [&](std::uint32_t x, int c) -> std::uint32_t {
            const std::size_t index = std::size_t{x} * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c);
            if (header.depth == 16) return (std::uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
            if (header.depth == 8) return row[index];
            const std::size_t bit = index * static_cast<std::size_t>(header.depth);
            // Only one-channel pictures get here, with the leftmost pixel in the highest bits. At
            // depth 2, pixel 1 starts at bit 2, so the byte is shifted by 8 - 2 - 2 = 4 and masked
            // with 3.
            return (row[bit / 8] >> (8 - header.depth - bit % 8)) & static_cast<std::uint32_t>(maxSample);
        };
        // To eight bits, as a decoder shows deeper samples: the high byte.
        auto eight = [&](std::uint32_t value) -> std::uint32_t {
            if (header.depth == 16) return value >> 8;
            // Stretches the range so that the highest sample becomes 255: at depth 2, the value 2
            // gives 2 x 255 / 3 = 170. At depth 8 the value is unchanged.
            return value * 255 / static_cast<std::uint32_t>(maxSample);
        };
        for (std::uint32_t x = 0; x < header.width; ++x) {
            std::uint32_t& out = pixels.argb[std::size_t{y} * header.width + x];
            switch (header.colourType) {
            case 0: {
                const std::uint32_t grey = sample(x, 0);
                const std::uint32_t g = eight(grey);
                // Compared at the file's depth, before scaling: at 16 bits, two greys that differ
                // only in the low byte look the same after it, and only one is the key.
                const bool clear = transparency.key && (*transparency.key)[0] == grey;
                out = (clear ? 0u : 0xFF000000u) | (g << 16) | (g << 8) | g;
                break;
            }
            case 2: {
                const std::uint32_t r = sample(x, 0), g = sample(x, 1), b = sample(x, 2);
                const bool clear = transparency.key && (*transparency.key)[0] == r && (*transparency.key)[1] == g &&
                                   (*transparency.key)[2] == b;
                out = (clear ? 0u : 0xFF000000u) | (eight(r) << 16) | (eight(g) << 8) | eight(b);
                break;
            }
            case 3: {
                // An index, so it is used as read; stretching it to eight bits would point at
                // other colours.
                const std::uint32_t index = sample(x, 0);
                // An index past the palette is black, as the common decoders draw it.
                out = index < palette.size() ? palette[index] : 0xFF000000u;
                if (index < transparency.paletteAlpha.size())
                    out = (out & 0x00FFFFFFu) | (std::uint32_t{transparency.paletteAlpha[index]} << 24);
                break;
            }
            case 4: {
                const std::uint32_t g = eight(sample(x, 0));
                out = (eight(sample(x, 1)) << 24) | (g << 16) | (g << 8) | g;
                break;
            }
            // Colour type 6, the only one left after the header check.
            default:
                out = (eight(sample(x, 3)) << 24) | (eight(sample(x, 0)) << 16) | (eight(sample(x, 1)) << 8) |
                      eight(sample(x, 2));
                break;
            }
        }
    }
    return pixels;
}

std::vector<std::uint32_t> OverBlack(const Pixels& picture, int size) {
    // The count of pixels must match the sides, or the indexing below could read past the end.
    if (size < 1 || picture.width == 0 || picture.height == 0 ||
        picture.argb.size() != std::size_t{picture.width} * picture.height)
        return {};
    const std::size_t side = static_cast<std::size_t>(size);
    std::vector<std::uint32_t> out(side * side);
    for (std::size_t y = 0; y < side; ++y) {
        // Rounds down, so it stays below the picture's height. From 64 rows to 32, row 5 takes row
        // 10; from 16 to 32, rows 10 and 11 both take row 5.
        const std::size_t fromY = y * picture.height / side;
        for (std::size_t x = 0; x < side; ++x) {
            const std::uint32_t pixel = picture.argb[fromY * picture.width + x * picture.width / side];
            const std::uint32_t alpha = pixel >> 24;
            // Adding 127 rounds to the nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
            // The division comes before the shift, so no fraction spills into the colour below.
            auto weighted = [&](int shift) { return (((pixel >> shift) & 0xFF) * alpha + 127) / 255 << shift; };
            out[y * side + x] = weighted(16) | weighted(8) | weighted(0);
        }
    }
    return out;
}

}  // namespace PngPicture
