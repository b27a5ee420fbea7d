#include "ui/SkinRegion_win.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "ui/Application_win.h"
#include "ui/SkinRegion.h"

namespace {

// The bitmap selected into a memory device context, read one pixel at a time
// as the shape needs them (only the border band is ever read).
class BitmapPixels {
public:
    explicit BitmapPixels(HBITMAP bitmap) : dc_(CreateCompatibleDC(nullptr)) {
        BITMAP info{};
        if (!bitmap || !dc_ || GetObjectW(bitmap, sizeof(info), &info) != sizeof(info)) return;
        if (!selected_.emplace(dc_.Get(), bitmap).Valid()) return;
        picture_.width = info.bmWidth;
        picture_.height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        HDC dc = dc_.Get();
        picture_.pixel = [dc](int x, int y) { return static_cast<std::uint32_t>(GetPixel(dc, x, y)); };
    }
    BitmapPixels(const BitmapPixels&) = delete;
    BitmapPixels& operator=(const BitmapPixels&) = delete;

    bool Valid() const noexcept { return picture_.width > 0 && picture_.height > 0; }
    const SkinRegion::Picture& Picture() const noexcept { return picture_; }

private:
    UniqueMemoryDc dc_;
    // After the context: the bitmap leaves it before it is deleted.
    std::optional<SelectScope> selected_;
    SkinRegion::Picture picture_;
};

UniqueRegion RectangleRegion(int left, int top, int right, int bottom) {
    return UniqueRegion(CreateRectRgn(left, top, right, bottom));
}

void Combine(const UniqueRegion& into, const UniqueRegion& other, int mode) {
    CombineRgn(into.Get(), into.Get(), other.Get(), mode);
}

UniqueRegion StripOf(const SkinRegion::Picture& picture, const SkinRegion::Rect& strip) {
    UniqueRegion region = RectangleRegion(0, 0, picture.width, picture.height);
    // The original keeps the program answering while the shape is worked out.
    TApplication::Instance().ProcessMessages();
    if (!region) return region;
    for (const SkinRegion::Rect& cut :
         SkinRegion::StripCuts(picture, strip.left, strip.top, strip.bottom, strip.right)) {
        UniqueRegion run = RectangleRegion(cut.left, cut.top, cut.right, cut.bottom);
        if (run) Combine(region, run, RGN_DIFF);
    }
    return region;
}

}  // namespace

UniqueRegion CreateStripRegion(HBITMAP bitmap, int firstColumn, int firstRow, int endRow, int endColumn) {
    BitmapPixels pixels(bitmap);
    if (!pixels.Valid()) return UniqueRegion();
    return StripOf(pixels.Picture(), {firstColumn, firstRow, endColumn, endRow});
}

UniqueRegion CreateSkinRegion(HBITMAP bitmap) {
    BitmapPixels pixels(bitmap);
    if (!pixels.Valid()) return UniqueRegion();
    const SkinRegion::Picture& picture = pixels.Picture();
    std::vector<UniqueRegion> strips;
    for (const SkinRegion::Rect& strip : SkinRegion::BorderStrips(picture.width, picture.height)) {
        strips.push_back(StripOf(picture, strip));
        if (!strips.back()) return UniqueRegion();
    }
    // Empty for a picture too small to have an inside.
    UniqueRegion inner = RectangleRegion(3, 3, std::max(3, picture.width - 3), std::max(3, picture.height - 3));
    UniqueRegion result = RectangleRegion(0, 0, picture.width, picture.height);
    TApplication::Instance().ProcessMessages();
    if (!inner || !result) return UniqueRegion();
    // Within the band each strip knows only its own cuts, so the strips are
    // intersected; the inside, which no strip scans, is added back whole.
    CombineRgn(result.Get(), strips[0].Get(), strips[1].Get(), RGN_AND);
    Combine(result, strips[2], RGN_AND);
    Combine(result, strips[3], RGN_AND);
    Combine(result, inner, RGN_OR);
    return result;
}
