/*
 * Builds the smallest headers of each picture format by hand and checks what PictureHeader::Read
 * finds in them and whether MayDecode accepts it. The byte helpers feed one builder for each
 * format, and the builders feed a table of expected formats, sizes and verdicts. The last test
 * cuts some of the same pictures at every length to show that a short input is handled. The
 * builders write only what the header reader needs, so most results are not pictures a decoder
 * could show.
 */
#include "catalogue/PictureHeader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace {

using PictureHeader::Format;
using Bytes = std::vector<std::uint8_t>;

// Low byte first, and bits above the sixteenth are dropped: 300, which is 0x012C, becomes 2C 01.
void Le16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void Le32(Bytes& b, std::uint32_t v) {
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
// High byte first, for PNG, JPEG and big-endian TIFF: 300 becomes 01 2C.
void Be16(Bytes& b, std::uint32_t v) {
    b.push_back((v >> 8) & 0xFF);
    b.push_back(v & 0xFF);
}
void Be32(Bytes& b, std::uint32_t v) {
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}
// The first argument is taken by value, so the caller's bytes stay unchanged.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives 33 bytes: the 8-byte signature, then length, type, 13 bytes of data and CRC. The type
// starts at byte 12, which one case overwrites. The width ends at byte 20, where another case
// cuts, so the height is missing there. The CRC is left at zero, so these cases hold only while
// Read does not verify it.
Bytes Png(std::uint32_t width, std::uint32_t height) {
    Bytes b{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Be32(b, 13);
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    Be32(b, width);
    Be32(b, height);
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});  // depth, colour, methods, CRC
    return b;
}

Bytes DibHeader(std::int32_t width, std::int32_t height, std::uint32_t compression = 0) {
    Bytes b;
    Le32(b, 40);
    // A negative number keeps its two's complement bits through the cast, which is how a top-down
    // bitmap states its height.
    Le32(b, static_cast<std::uint32_t>(width));
    Le32(b, static_cast<std::uint32_t>(height));
    Le16(b, 1);
    Le16(b, 32);
    Le32(b, compression);
    // The fields above take 20 bytes; the rest of the 40-byte header is zero.
    b.resize(40, 0);
    return b;
}

Bytes Bmp(std::int32_t width, std::int32_t height, std::uint32_t compression = 0) {
    Bytes b{'B', 'M'};
    Le32(b, 0);
    Le32(b, 0);
    // The pixels would start at 54, after the 14-byte file header and the 40-byte information
    // header.
    Le32(b, 54);
    return Cat(b, DibHeader(width, height, compression));
}

Bytes CoreBmp(std::uint32_t width, std::uint32_t height) {
    Bytes b{'B', 'M'};
    b.resize(14, 0);
    // The old core header is 12 bytes long and holds its sides in 16 bits, so a reader has to look
    // at this length before it reads the width.
    Le32(b, 12);
    Le16(b, width);
    Le16(b, height);
    Le16(b, 1);
    Le16(b, 24);
    return b;
}

// A GIF with its logical screen and, optionally, one frame placed at (left, top).
Bytes Gif(std::uint32_t screenWidth, std::uint32_t screenHeight,
          std::optional<std::initializer_list<std::uint32_t>> frame = std::nullopt) {
    Bytes b{'G', 'I', 'F', '8', '9', 'a'};
    Le16(b, screenWidth);
    Le16(b, screenHeight);
    b.insert(b.end(), {0x80, 0, 0});               // a global colour table of two colours
    b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    b.insert(b.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});  // a graphic control extension
    if (frame) {
        b.push_back(0x2C);
        // The order is left, top, width, height. The size expected is the larger of the screen and
        // the far edge of the frame: a frame 8 wide at 1020 on a screen 16 wide gives 1020 + 8 =
        // 1028.
        for (std::uint32_t v : *frame) Le16(b, v);
        b.insert(b.end(), {0, 2, 2, 0x4C, 0x01, 0});  // no local table; code size; one data block
    }
    b.push_back(0x3B);
    return b;
}

Bytes Jpeg(std::uint32_t width, std::uint32_t height, bool withExif) {
    Bytes b{0xFF, 0xD8};
    if (withExif) {
        // An APP1 segment holding a thumbnail's frame header, which is not the picture's.
        b.insert(b.end(), {0xFF, 0xE1});
        Bytes inner{'E', 'x', 'i', 'f', 0, 0, 0xFF, 0xC0, 0, 11, 8};
        Be16(inner, 16);
        Be16(inner, 16);
        // A segment's length includes its own two bytes, so the 15 bytes here are declared as 17.
        // A reader that skips by this length steps over the thumbnail's frame header.
        Be16(b, static_cast<std::uint32_t>(inner.size() + 2));
        b = Cat(b, inner);
    }
    b.insert(b.end(), {0xFF, 0xFF, 0xC2});  // a fill byte, then a progressive frame
    Be16(b, 11);
    b.push_back(8);
    // A JPEG frame header holds the height before the width, the reverse of the other formats
    // here.
    Be16(b, height);
    Be16(b, width);
    b.insert(b.end(), {1, 1, 0x11, 0});
    b.insert(b.end(), {0xFF, 0xDA, 0, 2, 0xFF, 0xD9});
    return b;
}

// An icon file whose one image is the given bytes, under the given directory size.
Bytes Ico(std::uint8_t dirWidth, std::uint8_t dirHeight, const Bytes& image) {
    Bytes b{0, 0, 1, 0};
    Le16(b, 1);
    b.insert(b.end(), {dirWidth, dirHeight, 0, 0});
    Le16(b, 1);
    Le16(b, 32);
    Le32(b, static_cast<std::uint32_t>(image.size()));
    // The image starts at 22, after the 6-byte file header and one 16-byte directory entry.
    Le32(b, 22);
    return Cat(b, image);
}

// A TIFF of one or two images, in either byte order.
Bytes Tiff(bool bigEndian, std::uint32_t width, std::uint32_t height, std::optional<std::uint32_t> secondWidth) {
    Bytes b;
    auto u16 = [&](std::uint32_t v) { bigEndian ? Be16(b, v) : Le16(b, v); };
    auto u32 = [&](std::uint32_t v) { bigEndian ? Be32(b, v) : Le32(b, v); };
    // The first two letters give the byte order, and 42 follows in that order. The first image
    // directory comes at offset 8, right behind this header.
    b.insert(b.end(), bigEndian ? std::initializer_list<std::uint8_t>{'M', 'M', 0, 42}
                                : std::initializer_list<std::uint8_t>{'I', 'I', 42, 0});
    u32(8);
    auto image = [&](std::uint32_t w, std::uint32_t h, std::uint32_t next) {
        u16(2);
        // A SHORT fills the first two bytes of the 4-byte value field in either byte order, so the
        // padding comes after it.
        u16(256), u16(3), u32(1), u16(w), u16(0);  // width as SHORT
        u16(257), u16(4), u32(1), u32(h);          // height as LONG
        u32(next);
    };
    // One directory takes 2 + 2 * 12 + 4 = 30 bytes, so a second one starts at 38. The link to it
    // sits at byte 34; the case that writes 8 there makes the directory point back to itself, and
    // Read must still come to an end.
    image(width, height, secondWidth ? 8 + 30 : 0);
    if (secondWidth) image(*secondWidth, height, 0);
    return b;
}

TEST(PictureHeader, ReadsTheDeclaredSizeOfEachFormat) {
    struct Case {
        const char* what;
        Bytes bytes;
        Format format;
        // The size of the largest image or frame, side by side, or nothing if none can be trusted
        // to be stated. An icon's bitmap height counts the mask as well, so 64 is expected as 32.
        std::optional<PictureHeader::Size> size;
        // True needs a format that is decoded, a known size, and both sides from 1 to 1024. For
        // TIFF and the metafiles it is false at any size.
        bool mayDecode;
    } cases[] = {
        {"png 48 x 16", Png(48, 16), Format::png, PictureHeader::Size{48, 16}, true},
        {"png at the limit", Png(1024, 1024), Format::png, PictureHeader::Size{1024, 1024}, true},
        {"png one past the limit", Png(1025, 1), Format::png, PictureHeader::Size{1025, 1}, false},
        {"png 32767 x 32767", Png(32767, 32767), Format::png, PictureHeader::Size{32767, 32767}, false},
        {"png of no pixels", Png(0, 32), Format::png, PictureHeader::Size{0, 32}, false},
        {"png whose first chunk is not IHDR", [] { Bytes b = Png(8, 8); b[12] = 'X'; return b; }(), Format::png,
         std::nullopt, false},
        {"png cut inside its header", [] { Bytes b = Png(8, 8); b.resize(20); return b; }(), Format::png,
         std::nullopt, false},
        {"bmp bottom-up", Bmp(16, 16), Format::bmp, PictureHeader::Size{16, 16}, true},
        {"bmp top-down", Bmp(16, -2000), Format::bmp, PictureHeader::Size{16, 2000}, false},
        {"bmp of negative width", Bmp(-16, 16), Format::bmp, std::nullopt, false},
        {"bmp holding a png", Bmp(16, 16, 5), Format::bmp, std::nullopt, false},
        {"bmp with a core header", CoreBmp(40, 30), Format::bmp, PictureHeader::Size{40, 30}, true},
        {"gif", Gif(32, 32), Format::gif, PictureHeader::Size{32, 32}, true},
        {"gif whose frame is larger than its screen", Gif(1, 1, {{0, 0, 30000, 2}}), Format::gif,
         PictureHeader::Size{30000, 2}, false},
        {"gif whose frame lies far off its screen", Gif(16, 16, {{1020, 0, 8, 8}}), Format::gif,
         PictureHeader::Size{1028, 16}, false},
        {"gif of a small frame", Gif(16, 16, {{0, 0, 8, 8}}), Format::gif, PictureHeader::Size{16, 16}, true},
        {"jpeg", Jpeg(640, 480, false), Format::jpeg, PictureHeader::Size{640, 480}, true},
        {"jpeg whose EXIF thumbnail is small", Jpeg(4000, 3000, true), Format::jpeg, PictureHeader::Size{4000, 3000},
         false},
        {"jpeg with no frame before its data", Bytes{0xFF, 0xD8, 0xFF, 0xDA, 0, 2}, Format::jpeg, std::nullopt, false},
        {"jpeg of a height given later", Jpeg(64, 0, false), Format::jpeg, std::nullopt, false},
        {"ico of a 32 x 32 bitmap", Ico(32, 32, DibHeader(32, 64)), Format::ico, PictureHeader::Size{32, 32}, true},
        {"ico whose png image is huge", Ico(0, 0, Png(32767, 32767)), Format::ico, PictureHeader::Size{32767, 32767},
         false},
        {"ico whose bitmap says more than its directory", Ico(32, 32, DibHeader(5000, 64)), Format::ico,
         PictureHeader::Size{5000, 32}, false},
        {"ico whose image lies outside the file", [] { Bytes b = Ico(48, 48, DibHeader(48, 96)); b.resize(30); return b; }(),
         Format::ico, PictureHeader::Size{48, 48}, true},
        {"ico of no images", Bytes{0, 0, 1, 0, 0, 0}, Format::ico, std::nullopt, false},
        // TIFF and the metafiles are told apart and never decoded, whatever their size.
        {"tiff, little-endian", Tiff(false, 3, 2, std::nullopt), Format::tiff, PictureHeader::Size{3, 2}, false},
        {"tiff, big-endian", Tiff(true, 300, 200, std::nullopt), Format::tiff, PictureHeader::Size{300, 200}, false},
        {"tiff whose second image is huge", Tiff(false, 3, 2, 60000), Format::tiff, PictureHeader::Size{60000, 2},
         false},
        {"tiff whose image names itself next", [] { Bytes b = Tiff(false, 3, 2, std::nullopt); b[34] = 8; return b; }(),
         Format::tiff, PictureHeader::Size{3, 2}, false},
        {"emf", [] { Bytes b{1, 0, 0, 0}; b.resize(40, 0); b.insert(b.end(), {' ', 'E', 'M', 'F'}); return b; }(),
         Format::emf, std::nullopt, false},
        {"placeable wmf", Bytes{0xD7, 0xCD, 0xC6, 0x9A, 0, 0}, Format::wmf, std::nullopt, false},
        {"plain wmf", Bytes{1, 0, 9, 0, 0, 3}, Format::wmf, std::nullopt, false},
        {"enhanced wmf-like", Bytes{2, 0, 9, 0, 0, 3}, Format::wmf, std::nullopt, false},
        {"text", Bytes{'t', 'e', 'x', 't'}, Format::unknown, std::nullopt, false},
        {"nothing", Bytes{}, Format::unknown, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureHeader::Info info = PictureHeader::Read(c.bytes);
        EXPECT_EQ(info.format, c.format);
        // Stops here if only one side has a size, because the lines below read both.
        ASSERT_EQ(info.size.has_value(), c.size.has_value());
        if (c.size) {
            EXPECT_EQ(info.size->width, c.size->width);
            EXPECT_EQ(info.size->height, c.size->height);
        }
        EXPECT_EQ(PictureHeader::MayDecode(info), c.mayDecode);
    }
}

TEST(PictureHeader, EveryCutOfAPictureIsReadWithinItsBytes) {
    // Under the sanitizers: each prefix is read without passing its end.
    for (const Bytes& whole : {Png(8, 8), Gif(16, 16, {{0, 0, 8, 8}}), Jpeg(64, 64, true), Ico(0, 0, Png(256, 256)),
                               Tiff(true, 3, 2, 4), Bmp(4, 4)}) {
        // Runs from the empty input up to and including the whole picture.
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            // Each prefix gets a vector of its own, so a read past its end leaves the allocation
            // and the sanitizer can notice it. A view into the whole picture would hide it.
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            const PictureHeader::Info info = PictureHeader::Read(cut);
            // A cut may lose the size or change it, so no exact value is expected, only that an
            // accepted width keeps to the limit.
            if (info.size && PictureHeader::MayDecode(info)) EXPECT_LE(info.size->width, PictureHeader::kMaxSide);
        }
    }
}

}  // namespace
