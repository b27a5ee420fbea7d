#pragma once
// The shape of a skinned window, computed from its background picture: every
// pixel stays except the runs of the key colour (the colour of pixel (1, 1))
// found in the 3-pixel band along the picture's edges. Pure: the pixels come
// in through a callback, rectangles to cut go out; the GDI half turns them
// into a region.

#include <cstdint>
#include <functional>
#include <vector>

namespace SkinRegion {

// Ends are exclusive, as in a Windows RECT.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};

// A picture read one pixel at a time (0x00RRGGBB, or any value that compares
// equal for equal colours).
struct Picture {
    int width = 0;
    int height = 0;
    std::function<std::uint32_t(int x, int y)> pixel;
};

// The key-coloured runs of one strip, one rectangle per run and row: rows
// firstRow to endRow - 1, columns firstColumn to endColumn - 1, clipped to
// the picture. A strip with no rows or columns, or a picture too small to
// have a key pixel, gives none.
std::vector<Rect> StripCuts(const Picture& picture, int firstColumn, int firstRow, int endRow, int endColumn);

// The four strips of the window's shape, in the order top, left, right,
// bottom: what CreateSkinRegion intersects.
std::vector<Rect> BorderStrips(int width, int height);

// Everything cut from the full rectangle for the window's shape: the runs of
// all four strips.
std::vector<Rect> SkinCuts(const Picture& picture);

}  // namespace SkinRegion
