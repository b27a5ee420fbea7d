#include "ui/SkinRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace SkinRegion;

namespace {

// A picture drawn in text: 'k' is the key colour (whatever stands at (1, 1)
// decides, the tests keep it 'k'), any other letter another colour.
Picture FromRows(const std::vector<std::string>& rows) {
    Picture picture;
    picture.height = static_cast<int>(rows.size());
    picture.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    picture.pixel = [rows](int x, int y) { return static_cast<std::uint32_t>(rows[y][x]); };
    return picture;
}

// The shape as text: '#' kept, ' ' cut.
std::vector<std::string> Shape(const Picture& picture, const std::vector<Rect>& cuts) {
    std::vector<std::string> shape(picture.height, std::string(picture.width, '#'));
    for (const Rect& cut : cuts) {
        for (int y = cut.top; y < cut.bottom; ++y) {
            for (int x = cut.left; x < cut.right; ++x) shape[y][x] = ' ';
        }
    }
    return shape;
}

TEST(SkinRegion, KeyColouredCornersAreCutAndTheInsideStays) {
    const std::vector<std::string> picture = {
        "kkkkkkkkkk",  // a run over the whole row, last column included
        "kkk....kkk",
        "kk......kk",
        "k........k",
        "k...k....k",  // (4, 4): inside the band, stays
        "..........",
        "k........k",
        "kk......kk",
        "kkk....kkk",
        "kkkkkkkkkk",
    };
    const std::vector<std::string> expected = {
        "          ",
        "   ####   ",
        "  ######  ",
        " ######## ",
        " ######## ",
        "##########",
        " ######## ",
        "  ######  ",
        "   ####   ",
        "          ",
    };
    EXPECT_EQ(Shape(FromRows(picture), SkinCuts(FromRows(picture))), expected);
}

TEST(SkinRegion, OneRectanglePerRunAndRow) {
    const Picture picture = FromRows({"kkkk..kk", "kkkkkkkk", "kk....kk"});
    EXPECT_EQ(StripCuts(picture, 0, 0, 1, 8), (std::vector<Rect>{{0, 0, 4, 1}, {6, 0, 8, 1}}));
    EXPECT_EQ(StripCuts(picture, 0, 1, 2, 8), (std::vector<Rect>{{0, 1, 8, 2}}));
    EXPECT_EQ(StripCuts(picture, 3, 2, 3, 7), (std::vector<Rect>{{6, 2, 7, 3}}));  // clipped to the strip
}

TEST(SkinRegion, NothingToCut) {
    struct Case {
        const char* what;
        Picture picture;
        int firstColumn, firstRow, endRow, endColumn;
    } cases[] = {
        // (1, 1) itself always lies in the top strip; below it this picture has no key colour.
        {"no key pixel in the strip", FromRows({"abcab", "akbca", "bcabc", "cabca", "abcab"}), 0, 2, 5, 5},
        {"a strip without rows", FromRows({"kkk", "kkk", "kkk"}), 0, 2, 2, 3},
        {"a strip without columns", FromRows({"kkk", "kkk", "kkk"}), 1, 0, 3, 1},
        {"a strip outside the picture", FromRows({"kkk", "kkk", "kkk"}), 5, 5, 9, 9},
        {"a picture too small for a key pixel", FromRows({"k"}), 0, 0, 1, 1},
        {"no picture", Picture{}, 0, 0, 3, 3},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(StripCuts(c.picture, c.firstColumn, c.firstRow, c.endRow, c.endColumn).empty()) << c.what;
    }
}

TEST(SkinRegion, KeyPixelFarInsideIsKept) {
    std::vector<std::string> rows(20, std::string(20, '.'));
    rows[1][1] = 'k';    // the key colour, inside the band: cut
    rows[10][10] = 'k';  // far inside: kept
    const Picture picture = FromRows(rows);
    const std::vector<std::string> shape = Shape(picture, SkinCuts(picture));
    EXPECT_EQ(shape[1][1], ' ');
    EXPECT_EQ(shape[10][10], '#');
    EXPECT_EQ(SkinCuts(picture).size(), 1u);
}

TEST(SkinRegion, BorderStripsOfAWindow) {
    EXPECT_EQ(BorderStrips(639, 659),
              (std::vector<Rect>{{0, 0, 639, 3}, {0, 3, 3, 656}, {636, 3, 639, 656}, {0, 656, 639, 659}}));
}

}  // namespace
