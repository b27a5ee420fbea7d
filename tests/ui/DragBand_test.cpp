#include "ui/DragBand.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(DragBand, APressDragsOnlyInTheBand) {
    // The main window's band: above the description (29) and left of the
    // About button less a margin (570 - 8); the dialogs' band: 40 pixels, the
    // whole width.
    const TDragBand main{29, 562};
    const TDragBand dialog{40, std::nullopt};
    struct Case {
        const char* what;
        const TDragBand& band;
        int x, y;  // relative to the window's top-left corner
        bool drags;
    };
    const Case cases[] = {
        {"main: the top buttons' area", main, 600, 10, false},
        {"main: the title", main, 100, 10, true},
        {"main: below the band", main, 100, 30, false},
        {"main: last row of the band", main, 100, 28, true},
        {"main: last column of the band", main, 561, 10, true},
        {"main: first column after it", main, 562, 10, false},
        {"dialog: far right in the band", dialog, 345, 5, true},
        {"dialog: last row of the band", dialog, 10, 39, true},
        {"dialog: below the band", dialog, 10, 40, false},
    };
    // The same answers wherever the window stands on the screen.
    for (const auto [left, top] : {std::pair{0, 0}, std::pair{250, 130}, std::pair{-40, -10}}) {
        for (const Case& c : cases) {
            EXPECT_EQ(c.band.Drags(left, top, left + c.x, top + c.y), c.drags) << c.what << " at " << left << ", " << top;
        }
    }
}

}  // namespace
