#pragma once
// Labels and links of a skinned window. Each is a real STATIC control (its
// window text is its text, so tests and screen readers read it), drawn by its
// window (SS_OWNERDRAW): the background picture under it first, then the text
// in its own font, colour and alignment, so it looks transparent whatever is
// behind it. A label that is not a link is transparent to the mouse too: the
// drag band and the background's hover rules work through it. A link takes
// clicks (WM_COMMAND with STN_CLICKED, routed by its ID) and shows the hand
// cursor. A disabled label is drawn greyed.

#include <windows.h>

#include <map>
#include <string>

#include "ui/FontCache_win.h"

struct TLabelSpec {
    enum class Align { left, centre, right };

    int id = 0;
    int x = 0, y = 0;
    // 0 follows the text: the label is as wide (or high) as its text in its
    // font, measured again whenever the text changes.
    int width = 0, height = 0;
    std::wstring text;
    TFontSpec font;
    COLORREF colour = RGB(0, 0, 0);
    Align align = Align::left;
    bool wordWrap = false;
    bool centreVertically = false;
    bool link = false;
};

// The labels of one window, by control ID.
class TLabels {
public:
    // A new label on `parent`, its font from `fonts`; null when the system
    // refused the control.
    HWND Add(HWND parent, const TLabelSpec& spec, TFontCache& fonts);
    // New text for the label `id`; an auto-sized label takes the text's size,
    // and whatever it covered before is repainted. False for an unknown ID.
    bool SetText(HWND parent, int id, const std::wstring& text);

    // WM_DRAWITEM of one of these labels: paints `background` (the parent's
    // picture, may be null) under it and the text over it. False when the
    // item is no label of this table.
    bool Draw(const DRAWITEMSTRUCT& item, HBITMAP background) const;
    // True when `control` is one of these labels and a link.
    bool IsLink(HWND control) const;

private:
    struct Entry {
        TLabelSpec spec;
        HFONT font = nullptr;  // owned by the window's font cache
        HWND control = nullptr;
    };
    void FitToText(Entry& entry) const;

    std::map<int, Entry> labels_;
};
