#pragma once
// The band along the top of a skinned window by which the user drags it: the
// window has no caption of its own, so a press in the band is reported as one.
// On the main window the band stops short of the top-right buttons, which must
// stay clickable.

#include <optional>

struct TDragBand {
    // Pixels from the window's top.
    int height = 40;
    // Pixels from the window's left where the band ends; none for a band over
    // the whole width.
    std::optional<int> horizontalLimit;

    // True when a press at the screen point (x, y) drags the window whose
    // top-left corner is at (windowLeft, windowTop).
    bool Drags(int windowLeft, int windowTop, int x, int y) const noexcept {
        if (y >= windowTop + height) return false;
        return !horizontalLimit || x < windowLeft + *horizontalLimit;
    }
};
