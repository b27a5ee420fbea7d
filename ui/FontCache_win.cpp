/*
 * Finds or makes a GDI font and keeps it under its face, character height, weight and underline.
 * The height is worked out from the screen before the lookup, so sizes in points and in pixels
 * that come to the same height share one font.
 */
#include "ui/FontCache_win.h"

namespace {
int ScreenPixelsPerInch() noexcept {
    ScreenDc screen;
    if (!screen) return 96;
    const int perInch = GetDeviceCaps(screen.Get(), LOGPIXELSY);
    return perInch > 0 ? perInch : 96;
}
}  // namespace

int TFontCache::LogicalHeight(const TFontSpec& spec, int pixelsPerInch) noexcept {
    if (spec.unit == TFontSpec::Unit::pixels) return -spec.size;
    // A point is 1/72 inch: 8 points at 96 pixels per inch give -11, rounded from 10.67.
    return -MulDiv(spec.size, pixelsPerInch, 72);
}

HFONT TFontCache::Get(const TFontSpec& spec) {
    const int height = LogicalHeight(spec, ScreenPixelsPerInch());
    Key key{spec.face, height, spec.bold, spec.underline};
    auto found = fonts_.find(key);
    if (found != fonts_.end()) return found->second.Get();

    LOGFONTW font{};
    if (spec.face.empty()) {
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
        font.lfWidth = 0;
    } else {
        font.lfCharSet = DEFAULT_CHARSET;
        font.lfOutPrecision = OUT_DEFAULT_PRECIS;
        font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        font.lfQuality = DEFAULT_QUALITY;
        font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
        spec.face.copy(font.lfFaceName, LF_FACESIZE - 1);
    }
    font.lfHeight = height;
    font.lfWeight = spec.bold ? FW_BOLD : FW_NORMAL;
    font.lfUnderline = spec.underline ? TRUE : FALSE;
    UniqueFont made(CreateFontIndirectW(&font));
    // A failure is not stored, so the next call for the same font tries again.
    if (!made) return nullptr;
    HFONT handle = made.Get();
    fonts_.emplace(std::move(key), std::move(made));
    return handle;
}
