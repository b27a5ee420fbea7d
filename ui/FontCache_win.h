#pragma once
// The fonts of a window's controls. Controls only borrow a font (WM_SETFONT),
// so somebody must own it for as long as they live: the window's cache does,
// one font object per distinct face, size and style, released with the cache.

#include <windows.h>

#include <map>
#include <string>
#include <tuple>

#include "system/Handles_win.h"

struct TFontSpec {
    // Sizes come both ways in the window designs: in points, which follow the
    // screen's pixels per inch, and as character heights in pixels.
    enum class Unit { points, pixels };

    // Empty: the face of the system's GUI font (DEFAULT_GUI_FONT), with its
    // character set and quality, as a fresh canvas has it.
    std::wstring face = L"Arial";
    int size = 8;
    Unit unit = Unit::points;
    bool bold = false;
    bool underline = false;
};

class TFontCache {
public:
    // The font for `spec`, made on first use; owned by the cache. Null when
    // the system could not make it.
    HFONT Get(const TFontSpec& spec);

    // The character height (a negative LOGFONT height) of `spec` on a screen
    // of `pixelsPerInch`.
    static int LogicalHeight(const TFontSpec& spec, int pixelsPerInch) noexcept;

private:
    using Key = std::tuple<std::wstring, int, bool, bool>;
    std::map<Key, UniqueFont> fonts_;
};
