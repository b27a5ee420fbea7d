// The window shape made from real bitmaps, put on a real window and read back
// from it.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestWindow_win.h"
#include "system/Handles_win.h"
#include "ui/SkinRegion_win.h"

namespace {

// What makes this the key is its place at (1, 1) in the pictures below, not its value.
constexpr COLORREF kKey = RGB(146, 146, 146);

// A 24-bit bitmap drawn in text: 'k' the key grey, '.' white, 'r' red.
UniqueBitmap Bitmap(const std::vector<std::string>& rows) {
    // Needs at least one row, and all rows as long as the first, whose length sets the width.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows[0].size());
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Without a bitmap there are no bits to write to; the empty handle goes back to the caller.
    if (!bitmap) return bitmap;
    // Rows of a DIB are padded to a multiple of four bytes: 10 pixels take 30 bytes and a stride
    // of 32, 20 pixels take 60 and need no padding.
    const int stride = (width * 3 + 3) & ~3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            COLORREF colour = rows[y][x] == 'k' ? kKey : rows[y][x] == 'r' ? RGB(200, 30, 30) : RGB(255, 255, 255);
            auto* pixel = static_cast<BYTE*>(bits) + y * stride + x * 3;
            // A 24-bit DIB stores blue first, then green, then red.
            pixel[0] = GetBValue(colour);
            pixel[1] = GetGValue(colour);
            pixel[2] = GetRValue(colour);
        }
    }
    return bitmap;
}

// The region as text: '#' inside, ' ' outside.
std::vector<std::string> Shape(HRGN region, int width, int height) {
    // Asks the region pixel by pixel, so how it is divided into rectangles makes no difference to
    // the comparison.
    std::vector<std::string> shape(height, std::string(width, ' '));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (PtInRegion(region, x, y)) shape[y][x] = '#';
    return shape;
}

// Row 5 has no key colour and keeps its full width. Row 6 has one key pixel on the left and two on
// the right, so a mirrored or upside-down shape would not pass.
const std::vector<std::string> kPicture = {
    "kkkkkkkkkk",  // a run over the whole row, last column included
    "kkk....kkk",
    "kk......kk",
    "k........k",
    "k...k....k",  // (4, 4): inside the band, stays
    "rrrrrrrrrr",
    "k.......kk",
    "kkkkkkkkkk",
};

TEST(SkinWindowShape, TheWindowKeepsThePictureLessItsKeyColouredBorder) {
    UniqueBitmap bitmap = Bitmap(kPicture);
    ASSERT_TRUE(bitmap);
    UniqueRegion region = CreateSkinRegion(bitmap.Get());
    ASSERT_TRUE(region);

    TestWindow window(L"skinned");
    // The system owns the region once SetWindowRgn succeeds, so the handle is released here and
    // must not be used or deleted afterwards.
    ASSERT_NE(SetWindowRgn(window.Handle(), region.Release(), TRUE), 0);
    // GetWindowRgn copies into a region that must already exist, hence the empty one. It returns
    // ERROR if the window has none.
    UniqueRegion read(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(window.Handle(), read.Get()), ERROR);
    EXPECT_EQ(Shape(read.Get(), 10, 8), (std::vector<std::string>{
                                                  "          ",
                                                  "   ####   ",
                                                  "  ######  ",
                                                  " ######## ",
                                                  " ######## ",
                                                  "##########",
                                                  " #######  ",
                                                  "          ",
                                              }));
}

TEST(SkinWindowShape, AKeyPixelFarInsideStaysAndTheKeyPixelItselfGoes) {
    // The key is whatever colour stands at (1, 1); here only (1, 1) and the
    // far-inside (10, 10) have it.
    std::vector<std::string> rows(20, std::string(20, '.'));
    rows[1][1] = 'k';
    rows[10][10] = 'k';
    UniqueBitmap bitmap = Bitmap(rows);
    UniqueRegion region = CreateSkinRegion(bitmap.Get());
    ASSERT_TRUE(region);
    UniqueRegion expected(CreateRectRgn(0, 0, 20, 20));
    // Right and bottom edges lie outside a region, so this is the single pixel (1, 1). The
    // expected shape is the 20 by 20 square without it, 399 pixels.
    UniqueRegion keyPixel(CreateRectRgn(1, 1, 2, 2));
    CombineRgn(expected.Get(), expected.Get(), keyPixel.Get(), RGN_DIFF);
    EXPECT_TRUE(EqualRgn(region.Get(), expected.Get()));
    EXPECT_TRUE(PtInRegion(region.Get(), 10, 10));
}

// The result is the whole picture less the strip's cuts, not the strip alone: key pixels outside
// the strip stay.
TEST(SkinWindowShape, AStripCutsOnlyTheKeyColouredRunsWithinIt) {
    UniqueBitmap bitmap = Bitmap(kPicture);
    struct Case {
        const char* name;
        int firstColumn, firstRow, endRow, endColumn;
        std::vector<std::string> shape;
    };
    // A row no cut touches. The left strip covers rows 3 and 4 and columns 0 to 2, both ends being
    // exclusive, so only column 0 goes there. An empty strip gives the full rectangle, not a
    // missing region.
    const std::string full(10, '#');
    const Case cases[] = {
        {"top strip", 0, 0, 3, 10,
         {"          ", "   ####   ", "  ######  ", full, full, full, full, full}},
        {"left strip", 0, 3, 5, 3,
         {full, full, full, " #########", " #########", full, full, full}},
        {"no rows", 0, 4, 4, 10, {full, full, full, full, full, full, full, full}},
        {"no columns", 5, 0, 8, 5, {full, full, full, full, full, full, full, full}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UniqueRegion region = CreateStripRegion(bitmap.Get(), c.firstColumn, c.firstRow, c.endRow, c.endColumn);
        ASSERT_TRUE(region);
        EXPECT_EQ(Shape(region.Get(), 10, 8), c.shape);
    }
}

// A null bitmap must give an empty handle, unlike an empty strip, which still gives a region.
TEST(SkinWindowShape, NoBitmapGivesNoRegion) {
    EXPECT_FALSE(CreateSkinRegion(nullptr));
    EXPECT_FALSE(CreateStripRegion(nullptr, 0, 0, 3, 10));
}

}  // namespace
