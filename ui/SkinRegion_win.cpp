#include "ui/SkinRegion_win.h"

#include <algorithm>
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
        old_ = SelectObject(dc_.Get(), bitmap);
        if (!old_ || old_ == HGDI_ERROR) return;
        picture_.width = info.bmWidth;
        picture_.height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        HDC dc = dc_.Get();
        picture_.pixel = [dc](int x, int y) { return static_cast<std::uint32_t>(GetPixel(dc, x, y)); };
    }
    ~BitmapPixels() {
        if (old_ && old_ != HGDI_ERROR) SelectObject(dc_.Get(), old_);
    }
    BitmapPixels(const BitmapPixels&) = delete;
    BitmapPixels& operator=(const BitmapPixels&) = delete;

    bool Valid() const noexcept { return picture_.width > 0 && picture_.height > 0; }
    const SkinRegion::Picture& Picture() const noexcept { return picture_; }

private:
    UniqueMemoryDc dc_;
    HGDIOBJ old_ = nullptr;
    SkinRegion::Picture picture_;
};

UniqueGdiObj RectangleRegion(int left, int top, int right, int bottom) {
    return UniqueGdiObj(CreateRectRgn(left, top, right, bottom));
}

void Combine(const UniqueGdiObj& into, const UniqueGdiObj& other, int mode) {
    CombineRgn(static_cast<HRGN>(into.Get()), static_cast<HRGN>(into.Get()), static_cast<HRGN>(other.Get()), mode);
}

UniqueGdiObj StripOf(const SkinRegion::Picture& picture, const SkinRegion::Rect& strip) {
    UniqueGdiObj region = RectangleRegion(0, 0, picture.width, picture.height);
    // The original keeps the program answering while the shape is worked out.
    TApplication::Instance().ProcessMessages();
    if (!region) return region;
    for (const SkinRegion::Rect& cut :
         SkinRegion::StripCuts(picture, strip.left, strip.top, strip.bottom, strip.right)) {
        UniqueGdiObj run = RectangleRegion(cut.left, cut.top, cut.right, cut.bottom);
        if (run) Combine(region, run, RGN_DIFF);
    }
    return region;
}

}  // namespace

UniqueGdiObj CreateStripRegion(HBITMAP bitmap, int firstColumn, int firstRow, int endRow, int endColumn) {
    BitmapPixels pixels(bitmap);
    if (!pixels.Valid()) return UniqueGdiObj();
    return StripOf(pixels.Picture(), {firstColumn, firstRow, endColumn, endRow});
}

UniqueGdiObj CreateSkinRegion(HBITMAP bitmap) {
    BitmapPixels pixels(bitmap);
    if (!pixels.Valid()) return UniqueGdiObj();
    const SkinRegion::Picture& picture = pixels.Picture();
    std::vector<UniqueGdiObj> strips;
    for (const SkinRegion::Rect& strip : SkinRegion::BorderStrips(picture.width, picture.height)) {
        strips.push_back(StripOf(picture, strip));
        if (!strips.back()) return UniqueGdiObj();
    }
    // Empty for a picture too small to have an inside.
    UniqueGdiObj inner = RectangleRegion(3, 3, std::max(3, picture.width - 3), std::max(3, picture.height - 3));
    UniqueGdiObj result = RectangleRegion(0, 0, picture.width, picture.height);
    TApplication::Instance().ProcessMessages();
    if (!inner || !result) return UniqueGdiObj();
    // Within the band each strip knows only its own cuts, so the strips are
    // intersected; the inside, which no strip scans, is added back whole.
    CombineRgn(static_cast<HRGN>(result.Get()), static_cast<HRGN>(strips[0].Get()), static_cast<HRGN>(strips[1].Get()),
               RGN_AND);
    Combine(result, strips[2], RGN_AND);
    Combine(result, strips[3], RGN_AND);
    Combine(result, inner, RGN_OR);
    return result;
}
