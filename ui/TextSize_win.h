#pragma once
// The size a text takes in a font, as DrawText lays it out: on one line, or
// wrapped at a width. Labels that follow their text are sized by it, and the
// windows that place one text beside another measure with it, each adding the
// margin its layout wants.

#include <windows.h>

#include <optional>
#include <string>

// Room added to the width a text measures.
struct TTextMargin {
    // A fixed number of pixels, added to any text, an empty one too.
    int pixels = 0;
    // A quarter of the font's height more, for a text that is not empty:
    // smoothed glyphs may reach a few pixels past their advance (the last
    // stroke of an "m").
    bool overhang = false;
};

// The rectangle `text` takes in `font` (the system's GUI font when null) on
// one line, or wrapped at `wrapWidth`, and `margin` wider. An empty text has
// no width of its own but the height of a line. Measured on a memory context
// like the screen's, which lays text out as the windows do; {0, 0} when there
// is none.
SIZE TextSize(HFONT font, const std::wstring& text, TTextMargin margin, std::optional<int> wrapWidth = std::nullopt);
