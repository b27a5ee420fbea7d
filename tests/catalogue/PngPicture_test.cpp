// The PNG decoder against pictures written here in every form a PNG takes,
// each row under every filter, and against damaged ones. The decoder's
// pixels are compared with the pixels written; under Wine it is compared
// with GDI+ on the real browsers' and add-ons' pictures.

#include "catalogue/PngPicture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/PictureFiles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A chunk with its length and checksum, as the test pictures write them.
void Chunk(Bytes& out, const char* type, const Bytes& data) {
    // The shared helper works on std::string, so the bytes go through one and back. Both copies go
    // by range and not as C strings, so zero bytes in the data survive.
    std::string chunk;
    PictureFiles::detail::PngChunk(chunk, type, std::string(data.begin(), data.end()));
    out.insert(out.end(), chunk.begin(), chunk.end());
}

// PNG holds its numbers with the highest byte first, so a width of 13 becomes 0, 0, 0, 13.
Bytes BigEndian32(std::uint32_t value) {
    std::string out;
    PictureFiles::detail::Be32(out, value);
    return Bytes(out.begin(), out.end());
}

// A PNG of the given rows (each row's bytes as the file holds them before
// filtering), every row under the given filter.
struct Png {
    // The tests fill this struct by position, as in {3, 2, 8, 6, rows}, so the order of the first
    // five fields must stay as it is.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 8;
    int colourType = 6;
    // Nothing compares these with width and height, which lets a test write a header that
    // disagrees with its rows. The rows must be equally long, because filtering reads the row
    // above at the same index.
    std::vector<Bytes> rows;
    Bytes palette;
    Bytes transparency;
    // Goes in front of every row as its filter byte. A value above 4 predicts nothing but is still
    // written, which gives a picture with an unknown filter.
    int filter = 0;
    // Only reaches the header; the rows are written in plain order whatever it says.
    int interlace = 0;

    // Filters the rows, compresses them as one zlib stream and wraps the result in chunks. It
    // checks none of the fields, so that bad pictures can be written with the same code as good
    // ones.
    Bytes Encode() const {
        Bytes raw;
        const Bytes* above = nullptr;
        const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
        // The distance in bytes to the same sample of the pixel before: 4 * 16 / 8 = 8 for RGBA
        // 16. Below 8 bits the division gives 0, and the filters then work on the neighbouring
        // byte, hence the minimum of 1.
        const size_t step = std::max<size_t>(1, static_cast<size_t>(channels * depth / 8));
        for (const Bytes& row : rows) {
            raw.push_back(static_cast<std::uint8_t>(filter));
            for (size_t i = 0; i < row.size(); ++i) {
                // Predictions come from the unfiltered bytes, since those are what a decoder has
                // restored by then. Neighbours left of or above the picture count as 0.
                const int left = i >= step ? row[i - step] : 0;
                const int up = above ? (*above)[i] : 0;
                const int upLeft = above && i >= step ? (*above)[i - step] : 0;
                int predicted = 0;
                if (filter == 1) predicted = left;
                if (filter == 2) predicted = up;
                if (filter == 3) predicted = (left + up) / 2;
                if (filter == 4) {
                    // Paeth takes the neighbour closest to left + up - upLeft, and on a tie
                    // prefers left, then up. With left 0, up 3 and upLeft 2, p is 1 and the
                    // distances are 1, 2 and 1, so left wins over upLeft.
                    const int p = left + up - upLeft, pa = std::abs(p - left), pb = std::abs(p - up),
                              pc = std::abs(p - upLeft);
                    predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                }
                // The difference is kept modulo 256: 1 with a prediction of 3 is stored as 254,
                // and 254 + 3 wraps back to 1 in the decoder.
                raw.push_back(static_cast<std::uint8_t>(row[i] - predicted));
            }
            above = &row;
        }
        // Holds the room available going into compress and the bytes really used coming out, so
        // the buffer starts at the worst case and is cut afterwards.
        uLongf size = compressBound(static_cast<uLong>(raw.size()));
        Bytes packed(size);
        compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
        packed.resize(size);

        Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        Bytes header = BigEndian32(width);
        const Bytes tall = BigEndian32(height);
        header.insert(header.end(), tall.begin(), tall.end());
        // Depth, colour type, compression method, filter method and interlacing. With width and
        // height the header is 13 bytes, which the test of a wrong checksum counts on.
        header.insert(header.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colourType), 0, 0,
                                     static_cast<std::uint8_t>(interlace)});
        Chunk(out, "IHDR", header);
        // The small first letter marks a chunk a decoder may skip, so every picture also checks
        // that skipping works.
        Chunk(out, "tEXt", Bytes{'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'});
        // The palette has to come before the transparency, and both before the pixel data.
        if (!palette.empty()) Chunk(out, "PLTE", palette);
        if (!transparency.empty()) Chunk(out, "tRNS", transparency);
        // Two IDAT chunks: a decoder takes them as one stream.
        const size_t half = packed.size() / 2;
        Chunk(out, "IDAT", Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(half)));
        Chunk(out, "IDAT", Bytes(packed.begin() + static_cast<std::ptrdiff_t>(half), packed.end()));
        // An empty chunk takes 12 bytes: four each for length, type and checksum. The damaged
        // pictures below cut or insert at that distance from the end.
        Chunk(out, "IEND", {});
        return out;
    }
};

// An empty list stands for a refused picture. Only the pixels are handed on, so a wrong width or
// height beside the right pixels would not show here.
std::vector<std::uint32_t> Decoded(const Bytes& file) {
    const std::optional<PngPicture::Pixels> pixels = PngPicture::Decode(file);
    if (!pixels) return {};
    return pixels->argb;
}

TEST(PngPicture, EveryColourTypeAndDepthUnderEveryFilter) {
    struct Case {
        const char* form;
        Png png;
        // Alpha in the top byte, then red, green and blue, row by row from the top left.
        std::vector<std::uint32_t> expected;
    };
    // Samples under 8 bits are packed from the high bit down and stretched to the full range: grey
    // 2 reads 0, 1, 2 out of 00011011 and gives 0, 0x55, 0xAA. Ten pixels of grey 1 need two
    // bytes, and the last six bits are padding.
    const Case cases[] = {
        {"RGBA 8", {3, 2, 8, 6, {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}, {1, 2, 3, 4, 250, 251, 252, 253, 9, 8, 7, 6}}},
         {0xFFFF0000, 0x8000FF00, 0x000000FF, 0x04010203, 0xFDFAFBFC, 0x06090807}},
        {"RGB 8", {2, 2, 8, 2, {{10, 20, 30, 40, 50, 60}, {70, 80, 90, 200, 210, 220}}},
         {0xFF0A141E, 0xFF28323C, 0xFF46505A, 0xFFC8D2DC}},
        {"RGBA 16, the high byte", {1, 1, 16, 6, {{0x12, 0xFF, 0x34, 0x00, 0x56, 0x80, 0x80, 0x01}}}, {0x80123456}},
        {"RGB 16", {2, 1, 16, 2, {{0xAB, 1, 0xCD, 2, 0xEF, 3, 0, 0, 0xFF, 0xFF, 0x7F, 0xFF}}}, {0xFFABCDEF, 0xFF00FF7F}},
        {"grey 8", {2, 1, 8, 0, {{0, 200}}}, {0xFF000000, 0xFFC8C8C8}},
        {"grey 16", {1, 1, 16, 0, {{0x40, 0x99}}}, {0xFF404040}},
        {"grey 1", {10, 1, 1, 0, {{0b10100000, 0b01000000}}},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
          0xFF000000, 0xFFFFFFFF}},
        {"grey 2", {3, 1, 2, 0, {{0b00011011}}}, {0xFF000000, 0xFF555555, 0xFFAAAAAA}},
        {"grey 4", {2, 1, 4, 0, {{0xF7}}}, {0xFFFFFFFF, 0xFF777777}},
        {"grey and alpha 8", {2, 1, 8, 4, {{100, 50, 200, 255}}}, {0x32646464, 0xFFC8C8C8}},
        {"grey and alpha 16", {1, 1, 16, 4, {{0x10, 0, 0xF0, 0}}}, {0xF0101010}},
    };
    for (const Case& c : cases) {
        // Filtering loses nothing, so the expected pixels are the same for all five.
        for (int filter = 0; filter <= 4; ++filter) {
            Png png = c.png;
            png.filter = filter;
            EXPECT_EQ(Decoded(png.Encode()), c.expected) << c.form << ", filter " << filter;
        }
    }
}

// Rows of few distinct values, so that every filter's predictors tie often
// (Paeth's order on a tie is where decoders go wrong), and wrap around.
TEST(PngPicture, RowsWhosePredictorsTieAndWrap) {
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        const std::uint8_t values[] = {0, 1, 2, 3, 128, 254, 255};
        // The low bits of such a generator repeat after a few steps, so the choice is made from
        // the upper ones.
        return values[(seed >> 16) % std::size(values)];
    };
    Png png{13, 11, 8, 6, {}};
    std::vector<std::uint32_t> expected;
    for (std::uint32_t y = 0; y < png.height; ++y) {
        Bytes row;
        for (std::uint32_t x = 0; x < png.width; ++x) {
            // Declarators run from left to right, so the four calls have a fixed order.
            const std::uint8_t r = next(), g = next(), b = next(), a = next();
            row.insert(row.end(), {r, g, b, a});
            // Alpha is widened first, because shifting a promoted byte by 24 could reach the sign
            // bit of an int.
            expected.push_back((std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b);
        }
        png.rows.push_back(row);
    }
    for (int filter = 0; filter <= 4; ++filter) {
        png.filter = filter;
        EXPECT_EQ(Decoded(png.Encode()), expected) << "filter " << filter;
    }
}

TEST(PngPicture, PalettesAndTransparencyKeys) {
    // One byte holds the four indices 0, 1, 2 and 3.
    Png palette{4, 1, 2, 3, {{0b00011011}}};
    palette.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9};
    palette.transparency = {0, 128};  // the first two entries; the rest stay opaque
    EXPECT_EQ(Decoded(palette.Encode()),
              (std::vector<std::uint32_t>{0x00FF0000, 0x8000FF00, 0xFF0000FF, 0xFF090909}));

    Png index8{2, 1, 8, 3, {{1, 7}}};
    index8.palette = {1, 2, 3, 4, 5, 6};
    // An index past the palette is black.
    EXPECT_EQ(Decoded(index8.Encode()), (std::vector<std::uint32_t>{0xFF040506, 0xFF000000}));

    Png greyKey{2, 1, 8, 0, {{7, 8}}};
    // A key has two bytes per sample even at depth 8, so this is the grey value 7.
    greyKey.transparency = {0, 7};
    EXPECT_EQ(Decoded(greyKey.Encode()), (std::vector<std::uint32_t>{0x00070707, 0xFF080808}));

    Png rgbKey{2, 1, 8, 2, {{1, 2, 3, 1, 2, 4}}};
    // The second pixel differs from the key in blue alone and must stay opaque: all three samples
    // have to match.
    rgbKey.transparency = {0, 1, 0, 2, 0, 3};
    EXPECT_EQ(Decoded(rgbKey.Encode()), (std::vector<std::uint32_t>{0x00010203, 0xFF010204}));
}

// Damaged, unknown or interlaced: nothing, so the system's decoder decides.
TEST(PngPicture, AnythingElseGivesNothing) {
    const Png good{1, 1, 8, 2, {{1, 2, 3}}};
    // Shows that the unchanged picture decodes, so each refusal below comes from its one change.
    ASSERT_FALSE(Decoded(good.Encode()).empty());
    const Bytes whole = good.Encode();
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"the signature only", Bytes(whole.begin(), whole.begin() + 8)});
    cases.push_back({"cut in the middle", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))});
    // All the pixel data is still there; the missing end alone must be enough for a refusal.
    cases.push_back({"cut before IEND", Bytes(whole.begin(), whole.end() - 12)});
    Bytes badChecksum = whole;
    // Eight bytes of signature, eight of length and type and 13 of header data come before it.
    badChecksum[8 + 8 + 13] ^= 1;  // IHDR's checksum
    cases.push_back({"a wrong checksum", badChecksum});
    Bytes badSignature = whole;
    badSignature[1] = 'p';
    cases.push_back({"not the signature", badSignature});
    // The change is made before encoding, so the checksums are right and the decoder has to notice
    // the content itself.
    auto variant = [&](const char* what, auto change) {
        Png png = good;
        change(png);
        cases.push_back({what, png.Encode()});
    };
    variant("interlaced", [](Png& p) { p.interlace = 1; });
    variant("zero wide", [](Png& p) { p.width = 0; p.rows = {{}}; });
    // 5000 pixels of three bytes match the header, which leaves the width as the only reason to
    // refuse.
    variant("wider than any picture decoded", [](Png& p) { p.width = 5000; p.rows = {Bytes(15000, 0)}; });
    variant("a depth RGB does not have", [](Png& p) { p.depth = 4; });
    variant("an unknown colour type", [](Png& p) { p.colourType = 5; });
    variant("a palette picture without a palette", [](Png& p) { p.colourType = 3; p.rows = {{0}}; });
    variant("fewer rows than the header says", [](Png& p) { p.height = 3; });
    variant("an unknown filter", [](Png& p) { p.filter = 5; });
    // An RGB key needs six bytes, two for each of its three samples.
    variant("a key of the wrong length", [](Png& p) { p.transparency = {0, 1}; });
    Bytes unknownCritical = whole;
    // A critical chunk nobody knows, inserted before IEND with its checksum right.
    Bytes extra;
    // The capital first letter is what makes a chunk critical, unlike the tEXt chunk in every
    // picture here.
    Chunk(extra, "ABCD", {1});
    unknownCritical.insert(unknownCritical.end() - 12, extra.begin(), extra.end());
    cases.push_back({"an unknown critical chunk", unknownCritical});
    for (const Case& c : cases) EXPECT_TRUE(Decoded(c.bytes).empty()) << c.what;
}

TEST(PngPicture, OverBlackRepeatsOrDropsPixelsAndWeighsByAlpha) {
    // White at alpha 0x80 over black gives 0x80 in each channel, and a fully clear pixel turns
    // black whatever colour it carries. The result has no alpha: its top byte is 0.
    PngPicture::Pixels twoByTwo{2, 2, {0xFFFF0000, 0x80FFFFFF, 0x00123456, 0xFF0000FF}};
    const std::vector<std::uint32_t> four = PngPicture::OverBlack(twoByTwo, 4);
    const std::vector<std::uint32_t> expected{
        0xFF0000, 0xFF0000, 0x808080, 0x808080, 0xFF0000, 0xFF0000, 0x808080, 0x808080,
        0x000000, 0x000000, 0x0000FF, 0x0000FF, 0x000000, 0x000000, 0x0000FF, 0x0000FF,
    };
    EXPECT_EQ(four, expected);

    // Three columns into two: the first and the second, never a blend.
    PngPicture::Pixels wide{3, 1, {0xFF000001, 0xFF000002, 0xFF000003}};
    EXPECT_EQ(PngPicture::OverBlack(wide, 2), (std::vector<std::uint32_t>{1, 2, 1, 2}));

    EXPECT_TRUE(PngPicture::OverBlack(PngPicture::Pixels{}, 32).empty());
    EXPECT_TRUE(PngPicture::OverBlack(twoByTwo, 0).empty());
    // Four pixels are promised and one is there, so the list must not be read by the stated size.
    PngPicture::Pixels short_{2, 2, {0xFF000000}};
    EXPECT_TRUE(PngPicture::OverBlack(short_, 4).empty());
}

}  // namespace
