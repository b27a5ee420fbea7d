#pragma once
// Where the main window's controls sit (client pixels) and in which fonts its
// texts are drawn. A width or height of 0 follows the text.

#include <windows.h>

#include "ui/FontCache_win.h"

namespace MainWindowLayout {

struct Place {
    int x = 0, y = 0, width = 0, height = 0;
};

inline constexpr Place kActionLabel{16, 2, 180, 19};
inline constexpr Place kInfoLabel1{80, 29, 547, 65};
inline constexpr Place kLogoImage{8, 32, 64, 64};
// The design's places of the texts around the promotion link; the window puts
// them one space before and after the link instead (TForm1::PlacePromotionLine).
inline constexpr Place kPromoLabel1{100, 111, 0, 0};
inline constexpr Place kPromoLabel2{306, 111, 0, 0};
inline constexpr Place kPromoLabel3{416, 111, 0, 0};
inline constexpr Place kInfoLabel2{19, 141, 0, 0};
inline constexpr Place kToolbarList{19, 161, 599, 417};
inline constexpr Place kLabel1{18, 584, 0, 0};
inline constexpr Place kLabel2{73, 584, 0, 0};
// Right-aligned at the list's right edge.
inline constexpr Place kUndoLabel{418, 584, 200, 0};
inline constexpr Place kButton1{190, 616, 116, 26};
inline constexpr Place kButton2{334, 616, 116, 26};
inline constexpr Place kTopButton1{570, 2, 22, 21};
inline constexpr Place kTopButton2{590, 2, 22, 21};
inline constexpr Place kTopButton3{612, 2, 22, 21};

// The list's one column; the rest of its width is left to the scroll bar.
inline constexpr int kListColumnWidth = 575;
// The label of a bottom button is centred in the button less 12 pixels each side.
inline constexpr int kButtonLabelWidth = 92;

inline constexpr COLORREF kPromoGrey = RGB(102, 102, 102);

inline TFontSpec TitleFont() { return {L"Arial", 16, TFontSpec::Unit::pixels, true, false}; }
inline TFontSpec WindowFont() { return {L"Arial", 11, TFontSpec::Unit::pixels, false, false}; }
inline TFontSpec InfoFont() { return {L"Arial", 10, TFontSpec::Unit::points, false, false}; }
inline TFontSpec PromoFont() { return {L"Arial", 12, TFontSpec::Unit::points, false, false}; }
inline TFontSpec PromoLinkFont() { return {L"Arial", 12, TFontSpec::Unit::points, false, true}; }
inline TFontSpec LinkFont() { return {L"Arial", 11, TFontSpec::Unit::pixels, false, true}; }

}  // namespace MainWindowLayout
