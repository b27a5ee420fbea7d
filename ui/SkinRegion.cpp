/*
 * Scans the picture's edge strips row by row and collects the key-coloured runs as rectangles to
 * cut from the window's shape.
 */
#include "ui/SkinRegion.h"

#include <algorithm>

namespace SkinRegion {

std::vector<Rect> StripCuts(const Picture& picture, int firstColumn, int firstRow, int endRow, int endColumn) {
    std::vector<Rect> cuts;
    if (picture.width < 2 || picture.height < 2 || !picture.pixel) return cuts;
    const std::uint32_t key = picture.pixel(1, 1);
    const int left = std::max(firstColumn, 0), right = std::min(endColumn, picture.width);
    const int top = std::max(firstRow, 0), bottom = std::min(endRow, picture.height);
    for (int y = top; y < bottom; ++y) {
        int x = left;
        while (x < right) {
            const std::uint32_t colour = picture.pixel(x, y);
            // Each pass takes one run of equal colour. A row of key, key, other, key yields
            // columns 0 to 2 and 3 to 4, ends exclusive.
            int end = x + 1;
            while (end < right && picture.pixel(end, y) == colour) ++end;
            if (colour == key) cuts.push_back({x, y, end, y + 1});
            x = end;
        }
    }
    return cuts;
}

// The side strips leave out the corner rows: at height 10 they cover rows 3 to 6, between top and
// bottom.
std::vector<Rect> BorderStrips(int width, int height) {
    return {
        {0, 0, width, 3},                   // top
        {0, 3, 3, height - 3},              // left
        {width - 3, 3, width, height - 3},  // right
        {0, height - 3, width, height},     // bottom
    };
}

std::vector<Rect> SkinCuts(const Picture& picture) {
    std::vector<Rect> cuts;
    for (const Rect& strip : BorderStrips(picture.width, picture.height)) {
        // StripCuts takes bottom before right, unlike the order of Rect.
        std::vector<Rect> more = StripCuts(picture, strip.left, strip.top, strip.bottom, strip.right);
        cuts.insert(cuts.end(), more.begin(), more.end());
    }
    return cuts;
}

}  // namespace SkinRegion
