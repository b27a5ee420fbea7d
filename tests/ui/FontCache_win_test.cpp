// The fonts the windows ask for, read back from the font objects the cache
// made.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/TestWindow_win.h"
#include "ui/FontCache_win.h"

namespace {

// The vertical resolution turns points into pixels in the expected heights. The screen's device
// context is borrowed, so it is given back before returning.
int ScreenPixelsPerInch() {
    HDC screen = GetDC(nullptr);
    int perInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return perInch;
}

// GetObjectW returns the number of bytes it wrote. If it fails, the description stays zeroed and
// the caller's comparisons fail on defined values.
LOGFONTW Read(HFONT font) {
    LOGFONTW described{};
    EXPECT_EQ(GetObjectW(font, sizeof(described), &described), static_cast<int>(sizeof(described)));
    return described;
}

TEST(FontCache, MakesTheFontsOfTheWindowDesigns) {
    const int perInch = ScreenPixelsPerInch();
    using Unit = TFontSpec::Unit;
    struct Case {
        TFontSpec spec;
        // Negative because lfHeight then means the height of the characters and not of the whole
        // cell. At 96 pixels per inch, 10 points give MulDiv(10, 96, 72) = 13 and so -13; a size
        // in pixels is only negated, whatever the resolution.
        LONG height;
        LONG weight;
        BYTE underline;
    };
    const Case cases[] = {
        {{L"Arial", 10, Unit::points, false, false}, -MulDiv(10, perInch, 72), FW_NORMAL, FALSE},
        {{L"Arial", 12, Unit::points, false, true}, -MulDiv(12, perInch, 72), FW_NORMAL, TRUE},
        {{L"Arial", 16, Unit::pixels, true, false}, -16, FW_BOLD, FALSE},
        {{L"Arial", 11, Unit::pixels, false, true}, -11, FW_NORMAL, TRUE},
        {{L"Verdana", 12, Unit::pixels, true, false}, -12, FW_BOLD, FALSE},
    };
    TFontCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.spec.size) + (c.spec.unit == Unit::points ? " pt" : " px"));
        HFONT font = cache.Get(c.spec);
        ASSERT_NE(font, nullptr);
        LOGFONTW described = Read(font);
        EXPECT_EQ(std::wstring(described.lfFaceName), c.spec.face);
        EXPECT_EQ(described.lfHeight, c.height);
        EXPECT_EQ(described.lfWeight, c.weight);
        EXPECT_EQ(described.lfUnderline, c.underline);
    }
}

// Handles are compared, not descriptions, since two separate fonts could be described alike. The
// one cache lives through the whole test, so a handle cannot be freed and given out again in
// between.
TEST(FontCache, TheSameFontIsMadeOnceAndADifferentOneApart) {
    TFontCache cache;
    const TFontSpec bold{L"Arial", 16, TFontSpec::Unit::pixels, true, false};
    const TFontSpec plain{L"Arial", 16, TFontSpec::Unit::pixels, false, false};
    HFONT first = cache.Get(bold);
    EXPECT_EQ(cache.Get(bold), first);
    EXPECT_NE(cache.Get(plain), first);
}

TEST(FontCache, AControlGetsItsFontFromTheWindow) {
    TestWindow window(L"fonts");
    TControlSpec spec;
    spec.className = L"STATIC";
    spec.text = L"Quillmere";
    spec.width = 180;
    spec.height = 19;
    spec.font = TFontSpec{L"Arial", 16, TFontSpec::Unit::pixels, true, false};
    HWND label = window.AddControl(spec);
    ASSERT_NE(label, nullptr);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    // Asking the window's own cache again with the same spec must give the very handle the control
    // holds; a font made apart for the control would differ.
    EXPECT_EQ(font, window.Fonts().Get(*spec.font));
    EXPECT_EQ(Read(font).lfHeight, -16);
    wchar_t text[32]{};
    GetWindowTextW(label, text, 32);
    EXPECT_EQ(std::wstring(text), L"Quillmere");
}

}  // namespace
