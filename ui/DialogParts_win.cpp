/*
 * Builds the shared pieces of the dialogs: finished picture buttons, and label descriptions that
 * the caller still has to turn into controls. TitleLabel starts from TextLabel, which measures
 * through FitToText, so a title's width is settled before its height.
 */
#include "ui/DialogParts_win.h"

#include "ui/ProgramPictures_win.h"

#include <algorithm>

#include "system/Handles_win.h"
#include "ui/TextSize_win.h"

namespace DialogParts {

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
    // An x at or past the client area's right edge leaves the width as it was; a width of 0 then
    // still follows the text.
    if (room <= 0) return;
    // With x = 20 in a client area 300 wide the room is 280: a measured width of 108 is kept, one
    // of 350 becomes 280.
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
    // For a drag band of 40 and y = 10 the label becomes 39 - 20 = 19 high. When the margins use
    // up the band, the height stays 0 and follows the text.
    if (bandHeight - 2 * y > 0) {
        spec.height = bandHeight - 2 * y;
        spec.centreVertically = true;
    }
    return spec;
}

}  // namespace DialogParts
