// The pictures built into the program (and into this test program, whose
// windows use them the same way), and the animation beside it.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Bitmaps_win.h"
#include "support/ChildProcess_win.h"
#include "support/Screenshot_win.h"
#include "system/Handles_win.h"
#include "ui/PictureIds.h"
#include "ui/SkinRegion_win.h"
#include "ui/SkinnedWindow_win.h"

namespace {

// Checks each picture resource against a table of expected sizes and kinds, then checks that the
// pictures work where they are used. One table feeds three parameterised suites: the first takes
// all rows, the other two take the rows of one kind. Resources are read from quillmere.exe mapped
// as data, and in part from the running test program as well. Backgrounds are turned into window
// regions by their key colour, and list pictures are drawn through an image list. The GIF is a
// loose file, so a small block reader walks its bytes instead.
constexpr COLORREF kKey = RGB(146, 146, 146);

// Decides a picture's expected depth and its further suites: background and opaque mean 24 bits
// per pixel, withAlpha means 32. An opaque picture gets the load test and no other.
enum class Kind { background, opaque, withAlpha };

struct PictureCase {
    int id;
    const char* name;
    int width, height;
    Kind kind;
};

// A new row here gets its tests without further code. The names become test names, so they must be
// unique and hold just letters, digits or underscores.
const PictureCase kPictures[] = {
    {QM_PICTURE_MAIN_BACKGROUND, "MainBackground", 639, 659, Kind::background},
    {QM_PICTURE_INFORMATION_BACKGROUND, "InformationBackground", 350, 200, Kind::background},
    {QM_PICTURE_CONFIRMATION_BACKGROUND, "ConfirmationBackground", 350, 200, Kind::background},
    {QM_PICTURE_WAIT_BACKGROUND, "WaitBackground", 350, 200, Kind::background},
    {QM_PICTURE_ABOUT_BACKGROUND, "AboutBackground", 410, 235, Kind::background},
    {QM_PICTURE_PROMOTION_BACKGROUND, "PromotionBackground", 440, 330, Kind::background},
    {QM_PICTURE_BUTTON_A, "ButtonA", 116, 26, Kind::opaque},
    {QM_PICTURE_BUTTON_B, "ButtonB", 116, 26, Kind::opaque},
    {QM_PICTURE_TOP_ABOUT_A, "TopAboutA", 22, 21, Kind::opaque},
    {QM_PICTURE_TOP_ABOUT_B, "TopAboutB", 22, 21, Kind::opaque},
    {QM_PICTURE_TOP_MINIMIZE_A, "TopMinimizeA", 22, 21, Kind::opaque},
    {QM_PICTURE_TOP_MINIMIZE_B, "TopMinimizeB", 22, 21, Kind::opaque},
    {QM_PICTURE_TOP_CLOSE_A, "TopCloseA", 22, 21, Kind::opaque},
    {QM_PICTURE_TOP_CLOSE_B, "TopCloseB", 22, 21, Kind::opaque},
    {QM_PICTURE_LOGO, "Logo", 64, 64, Kind::opaque},
    {QM_PICTURE_LIST_CHROME, "ListChrome", 32, 32, Kind::withAlpha},
    {QM_PICTURE_LIST_FIREFOX, "ListFirefox", 32, 32, Kind::withAlpha},
    {QM_PICTURE_LIST_PROGRAM, "ListProgram", 32, 32, Kind::withAlpha},
    {QM_PICTURE_LIST_IE, "ListIE", 32, 32, Kind::withAlpha},
    {QM_PICTURE_LIST_EDGE, "ListEdge", 32, 32, Kind::withAlpha},
};

// The program file's resources, without running it.
const UniqueHModule& ProgramFile() {
    // Loaded on the first call and shared by later ones. Mapping as data runs none of the
    // program's code and resolves no imports, so the handle serves for finding resources, not for
    // calling functions.
    static UniqueHModule module(LoadLibraryExW(BesideTestProgram(L"quillmere.exe").c_str(), nullptr,
                                               LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE));
    return module;
}

// The picture as the windows load it: a DIB section in the file's own format.
UniqueGdiObj LoadPicture(HMODULE module, int id) {
    // Zero width and height without LR_DEFAULTSIZE keep the resource's own size. Without
    // LR_CREATEDIBSECTION the bitmap would be converted to suit the display, and its depth and
    // bits could not be checked.
    return UniqueGdiObj(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// The bmBits pointer in the result points into the bitmap's own memory, so the bitmap must outlive
// the returned structure.
DIBSECTION SectionOf(const UniqueGdiObj& bitmap) {
    DIBSECTION section{};
    GetObjectW(bitmap.Get(), sizeof(section), &section);
    return section;
}

// 0xAARRGGBB of a 32-bit DIB section, whichever way its rows run.
std::uint32_t Argb(const DIBSECTION& section, int x, int y) {
    // A positive biHeight means the bottom row is stored first: in a picture 32 high, y = 18 is
    // stored row 13. Neither x nor y is checked against the size.
    const int row = section.dsBmih.biHeight > 0 ? section.dsBm.bmHeight - 1 - y : y;
    const auto* bits = static_cast<const std::uint8_t*>(section.dsBm.bmBits);
    std::uint32_t value = 0;
    // The bytes lie as blue, green, red, alpha, which a little-endian read turns into 0xAARRGGBB.
    std::memcpy(&value, bits + row * section.dsBm.bmWidthBytes + x * 4, sizeof(value));
    return value;
}

std::vector<PictureCase> PicturesOf(Kind kind) {
    std::vector<PictureCase> chosen;
    for (const PictureCase& picture : kPictures)
        if (picture.kind == kind) chosen.push_back(picture);
    return chosen;
}

std::string NameOf(const testing::TestParamInfo<PictureCase>& info) { return info.param.name; }

// Three fixtures without code of their own: a suite's tests run for all the rows it is
// instantiated with, so each selection of rows needs its own class.
class ProgramPictures : public testing::TestWithParam<PictureCase> {};
class ProgramBackgrounds : public testing::TestWithParam<PictureCase> {};
class ProgramListPictures : public testing::TestWithParam<PictureCase> {};

TEST_P(ProgramPictures, LoadFromTheProgramAndTheTestProgramWithTheirSizeAndDepth) {
    const PictureCase& picture = GetParam();
    ASSERT_TRUE(ProgramFile()) << "quillmere.exe: error " << GetLastError();
    // GetModuleHandleW(nullptr) is the running test program, whose copies of the resources must
    // match too, because the window test below loads from there.
    for (HMODULE module : {ProgramFile().Get(), GetModuleHandleW(nullptr)}) {
        SCOPED_TRACE(module == ProgramFile().Get() ? "quillmere.exe" : "win_tests.exe");
        const UniqueGdiObj bitmap = LoadPicture(module, picture.id);
        ASSERT_TRUE(bitmap) << "error " << GetLastError();
        const DIBSECTION section = SectionOf(bitmap);
        EXPECT_EQ(section.dsBm.bmWidth, picture.width);
        EXPECT_EQ(std::abs(section.dsBm.bmHeight), picture.height);
        EXPECT_EQ(section.dsBm.bmBitsPixel, picture.kind == Kind::withAlpha ? 32 : 24);
        EXPECT_NE(section.dsBm.bmBits, nullptr);
    }
}

// The key grey at (1, 1) and in the corners, nowhere else within the edge
// band: the shape loses the six pixels of each rounded corner and nothing more.
TEST_P(ProgramBackgrounds, ShapeTheirWindowWithRoundedCorners) {
    const PictureCase& picture = GetParam();
    const UniqueGdiObj bitmap = LoadPicture(ProgramFile().Get(), picture.id);
    ASSERT_TRUE(bitmap);
    {
        UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
        // The old object goes back before the region is made: GDI lets a bitmap be selected into
        // just one device context at a time.
        HGDIOBJ old = SelectObject(dc.Get(), bitmap.Get());
        EXPECT_EQ(GetPixel(dc.Get(), 1, 1), kKey);
        EXPECT_NE(GetPixel(dc.Get(), picture.width / 2, picture.height / 2), kKey);
        SelectObject(dc.Get(), old);
    }
    const UniqueRegion region = CreateSkinRegion(static_cast<HBITMAP>(bitmap.Get()));
    ASSERT_TRUE(region);
    const HRGN shape = static_cast<HRGN>(region.Get());
    const int w = picture.width, h = picture.height;
    // Coordinates run from 0 to w - 1 and h - 1. With (1, 1) outside and (3, 0) inside, the top
    // left corner has to be cut within its first three columns on row 0.
    for (POINT outside : {POINT{0, 0}, POINT{1, 1}, POINT{w - 1, 0}, POINT{0, h - 1}, POINT{w - 1, h - 1}})
        EXPECT_FALSE(PtInRegion(shape, outside.x, outside.y)) << outside.x << ", " << outside.y;
    for (POINT inside : {POINT{w / 2, h / 2}, POINT{10, 10}, POINT{3, 0}, POINT{w / 2, 0}, POINT{0, h / 2},
                         POINT{w - 1, h / 2}, POINT{w / 2, h - 1}})
        EXPECT_TRUE(PtInRegion(shape, inside.x, inside.y)) << inside.x << ", " << inside.y;
    int cut = 0;
    // Counts missing points in a band three pixels wide along the edges. For a 350 by 200 picture
    // that is 3,264 of 70,000 points. Six per corner fits a staircase of 3, 2 and 1 pixels; a
    // key-coloured pixel elsewhere on the edge would raise the total above 24.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x < 3 || y < 3 || x >= w - 3 || y >= h - 3) && !PtInRegion(shape, x, y)) ++cut;
    EXPECT_EQ(cut, 4 * 6);
}

// A bare popup has no frame, so the window is exactly as large as the picture. SW_SHOWNA shows it
// without taking the activation. A failed creation throws, which ends the test as a failure.
class BackgroundWindow : public TSkinnedWindow {
public:
    BackgroundWindow(int width, int height) {
        CreateParams params;
        params.className = L"QuillmereTestBackgroundWindow";
        params.caption = L"background";
        params.style = WS_POPUP;
        params.x = 120;
        params.y = 40;
        params.width = width;
        params.height = height;
        if (!CreateHandle(params)) throw std::runtime_error("background test window not created");
        ShowWindow(Handle(), SW_SHOWNA);
    }
};

// A window finds the picture in its own program's resources, as the program's
// windows do, and takes its shape on the screen.
TEST_P(ProgramBackgrounds, GiveAWindowOnTheScreenItsLookAndShape) {
    const PictureCase& picture = GetParam();
    BackgroundWindow window(picture.width, picture.height);
    ASSERT_TRUE(window.LoadBackground(picture.id));
    // Paints at once rather than when messages are next pumped, so the picture is there before the
    // screenshot.
    UpdateWindow(window.Handle());
    // GetWindowRgn copies into a region that must already exist, hence the empty one. It returns
    // ERROR for a window without a region, so the assertion also proves that a shape was set.
    UniqueGdiObj read(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(window.Handle(), static_cast<HRGN>(read.Get())), ERROR);
    EXPECT_FALSE(PtInRegion(static_cast<HRGN>(read.Get()), 0, 0));
    EXPECT_TRUE(PtInRegion(static_cast<HRGN>(read.Get()), 10, 10));
    const std::string name = picture.name;
    std::string why;
    EXPECT_TRUE(Screenshots::Save(window.Handle(), L"picture-" + std::wstring(name.begin(), name.end()), &why)) << why;
}

// Opaque where the drawing is, clear around it, and the image list draws it
// over what lies beneath: the clear corner keeps the ground, the middle shows
// the picture.
TEST_P(ProgramListPictures, CarryAlphaThatTheImageListHonours) {
    const PictureCase& picture = GetParam();
    const UniqueGdiObj bitmap = LoadPicture(ProgramFile().Get(), picture.id);
    ASSERT_TRUE(bitmap);
    const DIBSECTION section = SectionOf(bitmap);
    ASSERT_EQ(section.dsBm.bmBitsPixel, 32);
    int clear = 0, opaque = 0, between = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const std::uint32_t alpha = Argb(section, x, y) >> 24;
            (alpha == 0 ? clear : alpha == 255 ? opaque : between)++;
        }
    }
    // The three counts add up to 1,024 pixels: more than one row's worth must be clear and more
    // than a quarter opaque.
    EXPECT_GT(clear, 32);
    EXPECT_GT(opaque, 256);
    EXPECT_GT(between, 0) << "edges are smoothed";
    EXPECT_EQ(Argb(section, 0, 0) >> 24, 0u) << "the corner is clear";
    const std::uint32_t middle = Argb(section, 16, 18);
    // Full opacity is needed for the comparison below: a half-clear pixel would be blended with
    // the white ground and no longer have the picture's own colour.
    ASSERT_EQ(middle >> 24, 255u);

    // ILC_COLOR32 makes the list keep 32-bit images, alpha included. The first image added gets
    // index 0, which the draw call uses.
    HIMAGELIST list = ImageList_Create(32, 32, ILC_COLOR32, 1, 1);
    ASSERT_TRUE(list);
    EXPECT_EQ(ImageList_Add(list, static_cast<HBITMAP>(bitmap.Get()), nullptr), 0);
    const UniqueBitmap canvas = TestBitmaps::Painted(32, 32, [](int, int) { return 0x00FFFFFFu; });
    ASSERT_TRUE(canvas);
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    HGDIOBJ old = SelectObject(dc.Get(), canvas.Get());
    EXPECT_TRUE(ImageList_Draw(list, 0, dc.Get(), 0, 0, ILD_NORMAL));
    ImageList_Destroy(list);
    EXPECT_EQ(GetPixel(dc.Get(), 0, 0), RGB(255, 255, 255));
    // A COLORREF holds red in its lowest byte, the reverse of Argb's order, so the channels are
    // taken apart: 0xFF102030 becomes RGB(0x10, 0x20, 0x30).
    EXPECT_EQ(GetPixel(dc.Get(), 16, 18), RGB((middle >> 16) & 0xFF, (middle >> 8) & 0xFF, middle & 0xFF));
    SelectObject(dc.Get(), old);
}

INSTANTIATE_TEST_SUITE_P(EveryPicture, ProgramPictures, testing::ValuesIn(kPictures), NameOf);
// The same row name appears in several suites, which is allowed because names need to be unique
// only within one instantiation.
INSTANTIATE_TEST_SUITE_P(EveryBackground, ProgramBackgrounds, testing::ValuesIn(PicturesOf(Kind::background)), NameOf);
INSTANTIATE_TEST_SUITE_P(EveryListPicture, ProgramListPictures, testing::ValuesIn(PicturesOf(Kind::withAlpha)),
                         NameOf);

// What a GIF file says about its animation, read from its blocks.
struct GifFacts {
    bool valid = false;
    int width = 0, height = 0;
    int frames = 0;
    bool loops = false;
    int loopCount = -1;  // 0: forever
    std::vector<int> delays;  // hundredths of a second
};

// Walks the blocks from the header to the trailer. The valid flag is set just at the trailer byte
// 0x3B; a wrong signature, an unknown block or a file that ends early leaves it false, though
// sizes and counts read so far may be filled in.
GifFacts ReadGif(const std::string& bytes) {
    GifFacts facts;
    // Reads past the end give 0, which also ends a chain of sub-blocks.
    auto at = [&](size_t i) { return i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0; };
    auto word = [&](size_t i) { return at(i) | (at(i + 1) << 8); };
    if (bytes.size() < 13 || bytes.compare(0, 6, "GIF89a") != 0) return facts;
    facts.width = word(6);
    facts.height = word(8);
    size_t i = 13;
    // A colour table has 3 bytes for each of 2^(n+1) colours: n = 7 gives 3 << 8 = 768 bytes, so
    // the first block starts at 13 + 768 = 781.
    if (at(10) & 0x80) i += 3u << ((at(10) & 7) + 1);
    // Takes the position of a sub-block's length byte and returns the position after the zero byte
    // that closes the chain. Sub-blocks of 11 and 3 bytes take 12 + 4 + 1 = 17 bytes.
    auto skipBlocks = [&](size_t j) {
        while (j < bytes.size() && at(j) != 0) j += at(j) + 1u;
        return j + 1;
    };
    while (i < bytes.size()) {
        const std::uint8_t introducer = at(i);
        if (introducer == 0x3B) {
            facts.valid = true;
            break;
        }
        if (introducer == 0x21) {
            const std::uint8_t label = at(i + 1);
            // After the introducer, label, length and flags, the delay is the low-high byte pair
            // at offset 4.
            if (label == 0xF9) facts.delays.push_back(word(i + 4));
            if (label == 0xFF && bytes.compare(i + 3, 11, "NETSCAPE2.0") == 0) {
                facts.loops = true;
                // The 11-byte name ends at offset 13, a length and an identifier byte follow, and
                // the count starts at 16.
                facts.loopCount = word(i + 16);
            }
            i = skipBlocks(i + 2);
        } else if (introducer == 0x2C) {
            ++facts.frames;
            // An image descriptor is 10 bytes long, its last byte telling whether a colour table
            // of its own follows.
            size_t j = i + 10;
            if (at(i + 9) & 0x80) j += 3u << ((at(i + 9) & 7) + 1);
            i = skipBlocks(j + 1);  // past the minimum code size
        } else {
            break;
        }
    }
    return facts;
}

TEST(ProgramAnimation, LoopsForeverBesideTheProgramAt48By48WithFrames) {
    // Binary mode matters: text mode on Windows would alter line-end bytes and could stop at a
    // 0x1A byte.
    std::ifstream file(BesideTestProgram(L"Animation.gif").c_str(), std::ios::binary);
    ASSERT_TRUE(file) << "Animation.gif is not beside the programs";
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const GifFacts gif = ReadGif(bytes);
    ASSERT_TRUE(gif.valid);
    EXPECT_EQ(gif.width, 48);
    EXPECT_EQ(gif.height, 48);
    EXPECT_GT(gif.frames, 1);
    EXPECT_TRUE(gif.loops);
    EXPECT_EQ(gif.loopCount, 0);
    // Equal counts mean there is one delay per frame, so no frame relies on a viewer's default
    // timing.
    ASSERT_EQ(static_cast<int>(gif.delays.size()), gif.frames);
    for (int delay : gif.delays) EXPECT_GT(delay, 0);
}

}  // namespace
