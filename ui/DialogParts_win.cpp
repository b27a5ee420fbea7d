#include "ui/DialogParts_win.h"

#include "ui/ProgramPictures_win.h"

#include <algorithm>

#include "system/Handles_win.h"
#include "ui/TextSize_win.h"

namespace DialogParts {

namespace {
RECT WorkAreaAt(const RECT& place) {
    RECT area{};
    MONITORINFO monitor{sizeof(monitor)};
    if (GetMonitorInfoW(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &monitor)) return monitor.rcWork;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return area;
}
}  // namespace

POINT CentredPosition(HWND over, int width, int height) {
    RECT outer{};
    if (!over || !GetWindowRect(over, &outer)) {
        // The desktop: the primary monitor's work area.
        MONITORINFO monitor{sizeof(monitor)};
        if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor))
            outer = monitor.rcWork;
        else
            outer = WorkAreaAt(RECT{0, 0, 1, 1});
    }
    POINT at{outer.left + (outer.right - outer.left - width) / 2, outer.top + (outer.bottom - outer.top - height) / 2};
    const RECT place{at.x, at.y, at.x + width, at.y + height};
    const RECT area = WorkAreaAt(place);
    // Off the work area's right and bottom first, so that a window larger
    // than the area keeps its top-left corner (and its title) on it.
    at.x = std::max(std::min<LONG>(at.x, area.right - width), area.left);
    at.y = std::max(std::min<LONG>(at.y, area.bottom - height), area.top);
    return at;
}

void PlaceCentred(HWND window, HWND over) {
    RECT place{};
    if (!GetWindowRect(window, &place)) return;
    const POINT at = CentredPosition(over, place.right - place.left, place.bottom - place.top);
    SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

std::unique_ptr<TPictureButton> AddButton(HWND parent, TFontCache& fonts, const ButtonSpec& spec) {
    TPictureButton::Spec button;
    button.id = spec.id;
    button.x = spec.x;
    button.y = spec.y;
    button.width = spec.width;
    button.height = spec.height;
    button.label = spec.label;
    button.font = fonts.Get(ButtonFont());
    button.textColour = RGB(0, 0, 0);
    return std::make_unique<TPictureButton>(parent, button, LoadProgramPicture(spec.normalPicture),
                                            LoadProgramPicture(spec.litPicture));
}

void FitToText(TLabelSpec& spec, TFontCache& fonts, int clientWidth) {
    constexpr int kSlack = 8;
    const int room = clientWidth - spec.x;
    if (room <= 0) return;
    spec.width = std::min<int>(TextSize(fonts.Get(spec.font), spec.text, TTextMargin{.pixels = kSlack}).cx, room);
}

TLabelSpec TextLabel(int id, int x, int y, const std::wstring& text, const TFontSpec& font, COLORREF colour,
                     TFontCache& fonts, int clientWidth) {
    TLabelSpec spec;
    spec.id = id;
    spec.x = x;
    spec.y = y;
    spec.text = text;
    spec.font = font;
    spec.colour = colour;
    FitToText(spec, fonts, clientWidth);
    return spec;
}

TLabelSpec MessageLabel(int id, int top) {
    TLabelSpec spec;
    spec.id = id;
    spec.x = 28;
    spec.y = top;
    spec.width = 300;
    spec.height = 80;
    spec.font = PixelFont(L"Arial", 13, true);
    spec.colour = kTextColour;
    spec.align = TLabelSpec::Align::centre;
    spec.wordWrap = true;
    spec.centreVertically = true;
    return spec;
}

TLabelSpec TitleLabel(int id, int x, int y, const std::wstring& text, const TFontSpec& font, TFontCache& fonts,
                      int clientWidth, int dragBandHeight) {
    TLabelSpec spec = TextLabel(id, x, y, text, font, kTitleColour, fonts, clientWidth);
    const int bandHeight = dragBandHeight - 1;
    if (bandHeight - 2 * y > 0) {
        spec.height = bandHeight - 2 * y;
        spec.centreVertically = true;
    }
    return spec;
}

}  // namespace DialogParts
