#pragma once
// What the program's windows share beyond the skinned window: the fonts and
// colours of the dialogs' titles, texts and links, and the picture buttons of
// every window (two pictures of the program's resources with the label drawn
// on them).

#include <windows.h>

#include <memory>
#include <string>

#include "ui/FontCache_win.h"
#include "ui/Label_win.h"
#include "ui/PictureButton_win.h"
#include "ui/PictureIds.h"

namespace DialogParts {

// The title in the band along the top.
inline constexpr COLORREF kTitleColour = RGB(255, 255, 255);
inline constexpr COLORREF kTextColour = RGB(102, 102, 102);
inline constexpr COLORREF kLinkColour = RGB(0, 0, 255);
inline constexpr int kButtonWidth = 116;
inline constexpr int kButtonHeight = 26;

inline TFontSpec PixelFont(const wchar_t* face, int pixels, bool bold, bool underline = false) {
    return TFontSpec{face, pixels, TFontSpec::Unit::pixels, bold, underline};
}

// The font of every picture button's label.
inline TFontSpec ButtonFont() { return PixelFont(L"Verdana", 12, true); }

// One picture button: its place (the dialogs' button size unless given), its
// label, and its normal and lit pictures (ui/PictureIds.h).
struct ButtonSpec {
    int id = 0;
    int x = 0, y = 0;
    int width = kButtonWidth, height = kButtonHeight;
    std::wstring label;
    int normalPicture = QM_PICTURE_BUTTON_A;
    int litPicture = QM_PICTURE_BUTTON_B;
};

// The button `spec` describes on `parent`, its label in ButtonFont, black.
// Without its pictures it still works and shows its label.
std::unique_ptr<TPictureButton> AddButton(HWND parent, TFontCache& fonts, const ButtonSpec& spec);

// Gives a label that would follow its text a width of its own: the text's
// width and a few pixels more, as a renderer may draw a text slightly wider
// than it measures it (Wine's hinted glyphs do), kept inside the client area.
// The label is left-aligned, so the room beyond the text shows nothing.
void FitToText(TLabelSpec& spec, TFontCache& fonts, int clientWidth);

// A window's title at (x, y) in the red band along the top of its picture
// (the drag band's height less its last row): as wide as its text, and as high
// as the band less the same margin below as above, its line centred in it.
TLabelSpec TitleLabel(int id, int x, int y, const std::wstring& text, const TFontSpec& font, TFontCache& fonts,
                      int clientWidth, int dragBandHeight);

// A label at (x, y) in `font` and `colour` that follows its text (see
// FitToText), until its caller gives it a size.
TLabelSpec TextLabel(int id, int x, int y, const std::wstring& text, const TFontSpec& font, COLORREF colour,
                     TFontCache& fonts, int clientWidth);

// The message of the information and confirmation windows: 300 x 80 at
// (28, top), bold grey, centred both ways, wrapped.
TLabelSpec MessageLabel(int id, int top);

}  // namespace DialogParts
