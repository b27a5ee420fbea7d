/*
 * Lays the text out on a memory context without drawing it, and turns the resulting rectangle into
 * a size with the margin added.
 */
#include "ui/TextSize_win.h"

#include "system/Handles_win.h"

SIZE TextSize(HFONT font, const std::wstring& text, TTextMargin margin, std::optional<int> wrapWidth) {
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc) return SIZE{0, 0};
    SelectScope selected(dc.Get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    RECT box{0, 0, wrapWidth.value_or(0), 0};
    // An empty text still has the height of a line.
    const std::wstring measured = text.empty() ? L" " : text;
    DrawTextW(dc.Get(), measured.c_str(), static_cast<int>(measured.size()), &box,
              DT_CALCRECT | DT_NOPREFIX | (wrapWidth ? DT_WORDBREAK : DT_SINGLELINE));
    int width = text.empty() ? 0 : box.right - box.left;
    width += margin.pixels;
    if (margin.overhang && !text.empty()) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc.Get(), &metrics);
        // Adding 3 before dividing rounds the quarter up: a height of 16 gives 4, one of 17 gives
        // 5.
        width += (metrics.tmHeight + 3) / 4;
    }
    return SIZE{width, box.bottom - box.top};
}
