#include "catalogue/PictureHeader.h"

#include <algorithm>
#include <cstddef>

namespace PictureHeader {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Reads that fail (nothing) instead of passing the end.
struct Reader {
    Bytes bytes;

    bool Has(std::size_t at, std::size_t count) const noexcept {
        return at <= bytes.size() && count <= bytes.size() - at;
    }
    std::optional<std::uint32_t> U8(std::size_t at) const noexcept {
        if (!Has(at, 1)) return std::nullopt;
        return bytes[at];
    }
    std::optional<std::uint32_t> U16(std::size_t at, bool bigEndian) const noexcept {
        if (!Has(at, 2)) return std::nullopt;
        return bigEndian ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at] | bytes[at + 1] << 8);
    }
    std::optional<std::uint32_t> U32(std::size_t at, bool bigEndian) const noexcept {
        if (!Has(at, 4)) return std::nullopt;
        const std::uint32_t b0 = bytes[at], b1 = bytes[at + 1], b2 = bytes[at + 2], b3 = bytes[at + 3];
        return bigEndian ? (b0 << 24 | b1 << 16 | b2 << 8 | b3) : (b0 | b1 << 8 | b2 << 16 | b3 << 24);
    }
    bool Starts(std::size_t at, std::initializer_list<std::uint8_t> magic) const noexcept {
        if (!Has(at, magic.size())) return false;
        return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
};

void Grow(std::optional<Size>& size, std::uint32_t width, std::uint32_t height) noexcept {
    if (!size) size = Size{};
    size->width = std::max(size->width, width);
    size->height = std::max(size->height, height);
}

constexpr std::initializer_list<std::uint8_t> kPngMagic = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::optional<Size> PngSize(const Reader& r, std::size_t at) noexcept {
    if (!r.Starts(at + 12, {'I', 'H', 'D', 'R'})) return std::nullopt;
    const auto width = r.U32(at + 16, true), height = r.U32(at + 20, true);
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
}

// The logical screen and every frame, placed where the frame says: a
// decoder may make a frame as large as its own descriptor asks.
std::optional<Size> GifSize(const Reader& r) noexcept {
    const auto screenWidth = r.U16(6, false), screenHeight = r.U16(8, false), flags = r.U8(10);
    if (!screenWidth || !screenHeight || !flags) return std::nullopt;
    std::optional<Size> size = Size{*screenWidth, *screenHeight};
    std::size_t at = 13;
    if (*flags & 0x80) at += 3u << ((*flags & 7) + 1);
    auto skipSubBlocks = [&r](std::size_t& at) {
        while (const auto length = r.U8(at)) {
            ++at;
            if (*length == 0) return true;
            at += *length;
        }
        return false;
    };
    while (const auto block = r.U8(at)) {
        if (*block == 0x3B) break;  // the trailer
        if (*block == 0x21) {       // an extension: its label, then its data blocks
            at += 2;
            if (!skipSubBlocks(at)) break;
        } else if (*block == 0x2C) {  // an image
            const auto left = r.U16(at + 1, false), top = r.U16(at + 3, false);
            const auto width = r.U16(at + 5, false), height = r.U16(at + 7, false), frameFlags = r.U8(at + 9);
            if (!left || !top || !width || !height || !frameFlags) break;
            Grow(size, *left + *width, *top + *height);
            at += 10;
            if (*frameFlags & 0x80) at += 3u << ((*frameFlags & 7) + 1);
            ++at;  // the code size
            if (!skipSubBlocks(at)) break;
        } else {
            break;  // what follows is no GIF block: no decoder reads on
        }
    }
    return size;
}

// A device-independent bitmap's own header, as a BMP file and an icon image
// carry it; an icon image holds its mask below the picture, at twice the height.
std::optional<Size> DibSize(const Reader& r, std::size_t at, bool iconImage) noexcept {
    const auto headerSize = r.U32(at, false);
    if (!headerSize) return std::nullopt;
    std::uint32_t width = 0, height = 0;
    if (*headerSize == 12) {
        const auto w = r.U16(at + 4, false), h = r.U16(at + 6, false);
        if (!w || !h) return std::nullopt;
        width = *w;
        height = *h;
    } else if (*headerSize >= 40) {
        const auto w = r.U32(at + 4, false), h = r.U32(at + 8, false), compression = r.U32(at + 16, false);
        if (!w || !h || !compression) return std::nullopt;
        // A JPEG or PNG inside a bitmap declares its size elsewhere.
        if (*compression == 4 || *compression == 5) return std::nullopt;
        const auto signedWidth = static_cast<std::int32_t>(*w), signedHeight = static_cast<std::int32_t>(*h);
        if (signedWidth < 0 || signedHeight == INT32_MIN) return std::nullopt;
        width = static_cast<std::uint32_t>(signedWidth);
        height = static_cast<std::uint32_t>(signedHeight < 0 ? -signedHeight : signedHeight);
    } else {
        return std::nullopt;
    }
    if (iconImage) height /= 2;
    return Size{width, height};
}

bool IsJpegFrameMarker(std::uint32_t marker) noexcept {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The first frame header, past the segments before it (EXIF and its
// thumbnail among them, which are skipped whole).
std::optional<Size> JpegSize(const Reader& r) noexcept {
    std::size_t at = 2;
    for (;;) {
        const auto lead = r.U8(at);
        if (!lead || *lead != 0xFF) return std::nullopt;
        std::optional<std::uint32_t> marker;
        while ((marker = r.U8(++at)) && *marker == 0xFF) {
        }
        if (!marker) return std::nullopt;
        ++at;
        if (*marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD7)) continue;  // no length
        if (*marker == 0xD9 || *marker == 0xDA) return std::nullopt;           // the end or the data, no frame yet
        const auto length = r.U16(at, true);
        if (!length || *length < 2) return std::nullopt;
        if (IsJpegFrameMarker(*marker)) {
            const auto height = r.U16(at + 3, true), width = r.U16(at + 5, true);
            // A height of 0 is given later in the data: the size is not known here.
            if (!height || !width || *height == 0) return std::nullopt;
            return Size{*width, *height};
        }
        at += *length;
    }
}

// The directory's sizes and each image's own header where the image lies in
// the file: the loader may go by either.
std::optional<Size> IcoSize(const Reader& r) noexcept {
    const auto count = r.U16(4, false);
    if (!count || *count == 0) return std::nullopt;
    std::optional<Size> size;
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const auto width = r.U8(entry), height = r.U8(entry + 1);
        const auto length = r.U32(entry + 8, false), offset = r.U32(entry + 12, false);
        if (!width || !height || !length || !offset) return std::nullopt;
        Grow(size, *width == 0 ? 256 : *width, *height == 0 ? 256 : *height);
        if (!r.Has(*offset, *length)) continue;  // an image that is not there is decoded by nobody
        const std::optional<Size> own =
            r.Starts(*offset, kPngMagic) ? PngSize(r, *offset) : DibSize(r, *offset, true);
        if (!own) return std::nullopt;
        Grow(size, own->width, own->height);
    }
    return size;
}

// Every image of the file: a decoder may be asked for any of them.
std::optional<Size> TiffSize(const Reader& r, bool bigEndian) noexcept {
    constexpr int kMaxImages = 64;
    std::optional<Size> size;
    auto offset = r.U32(4, bigEndian);
    for (int image = 0; image < kMaxImages && offset && *offset != 0; ++image) {
        const auto entries = r.U16(*offset, bigEndian);
        if (!entries) return std::nullopt;
        std::optional<std::uint32_t> width, height;
        for (std::size_t i = 0; i < *entries; ++i) {
            const std::size_t entry = *offset + 2 + 12 * i;
            const auto tag = r.U16(entry, bigEndian), type = r.U16(entry + 2, bigEndian);
            if (!tag || !type) return std::nullopt;
            if (*tag != 256 && *tag != 257) continue;
            std::optional<std::uint32_t> value;
            if (*type == 3) value = r.U16(entry + 8, bigEndian);       // SHORT
            else if (*type == 4) value = r.U32(entry + 8, bigEndian);  // LONG
            if (!value) return std::nullopt;
            (*tag == 256 ? width : height) = value;
        }
        if (!width || !height) return std::nullopt;
        Grow(size, *width, *height);
        offset = r.U32(*offset + 2 + 12 * std::size_t{*entries}, bigEndian);
    }
    return size;
}

}  // namespace

Info Read(std::span<const std::uint8_t> bytes) noexcept {
    const Reader r{bytes};
    if (r.Starts(0, kPngMagic)) return {Format::png, PngSize(r, 0)};
    if (r.Starts(0, {'G', 'I', 'F', '8', '7', 'a'}) || r.Starts(0, {'G', 'I', 'F', '8', '9', 'a'}))
        return {Format::gif, GifSize(r)};
    if (r.Starts(0, {'B', 'M'})) return {Format::bmp, DibSize(r, 14, false)};
    if (r.Starts(0, {0xFF, 0xD8})) return {Format::jpeg, JpegSize(r)};
    if (r.Starts(0, {'I', 'I', 42, 0})) return {Format::tiff, TiffSize(r, false)};
    if (r.Starts(0, {'M', 'M', 0, 42})) return {Format::tiff, TiffSize(r, true)};
    if (r.Starts(0, {0, 0, 1, 0}) || r.Starts(0, {0, 0, 2, 0})) return {Format::ico, IcoSize(r)};
    if (r.Starts(0, {1, 0, 0, 0}) && r.Starts(40, {' ', 'E', 'M', 'F'})) return {Format::emf, std::nullopt};
    if (r.Starts(0, {0xD7, 0xCD, 0xC6, 0x9A})) return {Format::wmf, std::nullopt};
    if ((r.Starts(0, {1, 0, 9, 0}) || r.Starts(0, {2, 0, 9, 0}))) return {Format::wmf, std::nullopt};
    return {};
}

bool SizeAllowed(std::uint32_t width, std::uint32_t height) noexcept {
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

bool IsIconFormat(Format format) noexcept {
    switch (format) {
        case Format::png:
        case Format::gif:
        case Format::bmp:
        case Format::jpeg:
        case Format::ico: return true;
        case Format::unknown:
        case Format::tiff:
        case Format::emf:
        case Format::wmf: return false;
    }
    return false;
}

bool MayDecode(const Info& info) noexcept {
    return IsIconFormat(info.format) && info.size && SizeAllowed(info.size->width, info.size->height);
}

}  // namespace PictureHeader
