/*
 * Loads an animated picture through GDI+ and steps through its frames. The constructor works out
 * one delay per frame before it takes over the image; a failed load leaves both empty. Advance
 * changes which frame is active inside the image object and Draw paints whichever is active, so
 * the two must work on the same image.
 */
#include "ui/GifAnimation_win.h"

#include <cstdint>
#include <cstring>

#include "system/Logger.h"
#include "ui/FrameDelays.h"

namespace {

// The time dimension of GDI+'s frames, {6AEDBD6D-3FB5-418A-83A6-7F45229DC872}.
constexpr GUID kTimeDimension = {0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
// The frames' delays, in hundredths of a second, one LONG per frame.
constexpr PROPID kFrameDelayTag = 0x5100;

// Asks for the property's size first and then fetches it. Any failure gives an empty list, for
// which FrameDelays::Milliseconds gives each frame 100 ms.
std::vector<std::uint32_t> ReadDelays(const GdiPlus::Api& api, Gdiplus::GpImage* image) {
    UINT bytes = 0;
    if (api.GdipGetPropertyItemSize(image, kFrameDelayTag, &bytes) != Gdiplus::Ok || bytes < sizeof(Gdiplus::PropertyItem))
        return {};
    // The item's header with its value behind it, in memory aligned for both.
    std::vector<std::uint64_t> buffer((bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* item = reinterpret_cast<Gdiplus::PropertyItem*>(buffer.data());
    if (api.GdipGetPropertyItem(image, kFrameDelayTag, bytes, item) != Gdiplus::Ok || !item->value) return {};
    // The length counts bytes: 12 bytes make 3 delays, and an incomplete last one is dropped.
    std::vector<std::uint32_t> delays(item->length / sizeof(std::uint32_t));
    if (!delays.empty()) std::memcpy(delays.data(), item->value, delays.size() * sizeof(std::uint32_t));
    return delays;
}

}  // namespace

TGifAnimation::TGifAnimation(const std::wstring& file) {
    if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    const GdiPlus::Api* api = GdiPlus::Started();
    if (!api) return;
    Gdiplus::GpImage* loaded = nullptr;
    if (api->GdipLoadImageFromFile(file.c_str(), &loaded) != Gdiplus::Ok || !loaded) {
        Logger::Log(L"TGifAnimation: GdipLoadImageFromFile fail: " + file);
        return;
    }
    GdiPlus::UniqueImage image(loaded);
    UINT frames = 0;
    // A picture without a time dimension counts as one still frame, which Advance leaves alone.
    if (api->GdipImageGetFrameCount(image.Get(), &kTimeDimension, &frames) != Gdiplus::Ok || frames == 0) frames = 1;
    delays_ = FrameDelays::Milliseconds(ReadDelays(*api, image.Get()), frames);
    image_ = std::move(image);
}

void TGifAnimation::Advance() noexcept {
    // This also stops a picture that did not load: it has no delays, so neither a modulo by zero
    // nor the null image is reached.
    if (delays_.size() < 2) return;
    frame_ = (frame_ + 1) % delays_.size();
    GdiPlus::Started()->GdipImageSelectActiveFrame(image_.Get(), &kTimeDimension, static_cast<UINT>(frame_));
}

void TGifAnimation::Draw(HDC dc, const RECT& area) const noexcept {
    if (!image_) return;
    const GdiPlus::Api* api = GdiPlus::Started();
    Gdiplus::GpGraphics* raw = nullptr;
    if (api->GdipCreateFromHDC(dc, &raw) != Gdiplus::Ok) return;
    GdiPlus::UniqueGraphics graphics(raw);
    api->GdipDrawImageRectI(graphics.Get(), image_.Get(), area.left, area.top, area.right - area.left,
                            area.bottom - area.top);
}
