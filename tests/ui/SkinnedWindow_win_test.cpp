// A skinned window on the screen: its shape from the picture it was given, and
// the hit test that turns its top band into a caption.

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/Bitmaps_win.h"
#include "support/Screenshot_win.h"
#include "system/Handles_win.h"
#include "ui/SkinnedWindow_win.h"

namespace {

// The constructor creates and shows a real popup and throws when creation fails, so a test body
// never runs on a null handle. SW_SHOWNA shows it without activating it.
class SkinnedTestWindow : public TSkinnedWindow {
public:
    SkinnedTestWindow(int x, int y, int width, int height) {
        CreateParams params;
        params.className = L"QuillmereTestSkinnedWindow";
        params.caption = L"skinned";
        params.style = WS_POPUP;
        params.x = x;
        params.y = y;
        params.width = width;
        params.height = height;
        if (!CreateHandle(params)) throw std::runtime_error("skinned test window not created");
        ShowWindow(Handle(), SW_SHOWNA);
    }
};

// A picture of `width` x `height`, white, with the key grey in its top-left
// corner (a 3 x 3 square) and at (1, 1).
UniqueBitmap CorneredPicture(int width, int height) {
    // The condition marks nine pixels, (0, 0) to (2, 2), so column 3 and row 3 are the first to
    // stay in the shape.
    return TestBitmaps::Painted(width, height,
                                [](int x, int y) -> std::uint32_t { return (x < 3 && y < 3) ? 0x929292 : 0xFFFFFF; });
}

TEST(SkinnedWindow, TakesTheShapeOfItsPicture) {
    SkinnedTestWindow window(200, 150, 350, 200);
    ASSERT_TRUE(window.SetBackground(CorneredPicture(350, 200)));
    // GetWindowRgn copies into a region that must already exist, hence the empty one. The copy is
    // in window coordinates, so the points below need no screen offset.
    UniqueGdiObj read(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(window.Handle(), static_cast<HRGN>(read.Get())), ERROR);
    struct Point {
        int x, y;
        bool inside;
    };
    // The points sit at the edges: (2, 2) is the last key pixel, (3, 0) and (0, 3) are the first
    // white ones, and (349, 199) is the last pixel of 350 x 200.
    for (Point p : {Point{0, 0, false}, Point{2, 2, false}, Point{3, 0, true}, Point{0, 3, true},
                    Point{349, 0, true}, Point{175, 100, true}, Point{349, 199, true}}) {
        EXPECT_EQ(PtInRegion(static_cast<HRGN>(read.Get()), p.x, p.y) != FALSE, p.inside) << p.x << ", " << p.y;
    }
    std::string why;
    EXPECT_TRUE(Screenshots::Save(window.Handle(), L"skinned-window", &why)) << why;
}

TEST(SkinnedWindow, APictureThatGivesNoShapeLeavesTheWindowAsItWas) {
    SkinnedTestWindow window(200, 150, 350, 200);
    EXPECT_FALSE(window.SetBackground(UniqueBitmap()));
    EXPECT_EQ(window.Background(), nullptr);
    UniqueGdiObj read(CreateRectRgn(0, 0, 0, 0));
    // ERROR is the wanted answer: GetWindowRgn returns it for a window without a region.
    EXPECT_EQ(GetWindowRgn(window.Handle(), static_cast<HRGN>(read.Get())), ERROR) << "no region set";
}

TEST(SkinnedWindow, APressInTheBandDragsTheWindow) {
    struct Case {
        const char* what;
        TDragBand band;
        int width;
        int x, y;  // from the window's top-left corner
        LRESULT hit;
    };
    // A band's first number bounds y, its second x: {29, 562} makes (100, 10) caption but (600,
    // 10) and (100, 30) client. Rows 39 and 40 show that the bound itself is already outside. With
    // no second number, x = 300 is still caption.
    const Case cases[] = {
        {"main window: the top buttons", {29, 562}, 639, 600, 10, HTCLIENT},
        {"main window: the title", {29, 562}, 639, 100, 10, HTCAPTION},
        {"main window: the description", {29, 562}, 639, 100, 30, HTCLIENT},
        {"dialog: the title band", {40, std::nullopt}, 350, 300, 39, HTCAPTION},
        {"dialog: below it", {40, std::nullopt}, 350, 300, 40, HTCLIENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinnedTestWindow window(120, 90, c.width, 300);
        window.SetDragBand(c.band);
        RECT place{};
        GetWindowRect(window.Handle(), &place);
        // WM_NCHITTEST carries screen coordinates, so the window's corner is added to the case's
        // offset.
        EXPECT_EQ(SendMessageW(window.Handle(), WM_NCHITTEST, 0, MAKELPARAM(place.left + c.x, place.top + c.y)), c.hit);
    }
}

}  // namespace
