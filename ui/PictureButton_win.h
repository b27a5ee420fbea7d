#pragma once
// A button drawn by two pictures: the A picture normally, the B picture while
// the mouse is on it (HoverRules.h decides), with its label (the control's
// window text) drawn centred on the picture. A click, or BM_CLICK, sends
// BN_CLICKED to the parent as a push button does, so the window routes it by
// the button's ID. A disabled button never lights up and draws its label
// greyed.

#include <windows.h>

#include <string>

#include "system/Handles_win.h"
#include "ui/BaseWindow_win.h"

class TPictureButton : public TBaseWindow {
public:
    struct Spec {
        int id = 0;
        int x = 0, y = 0, width = 0, height = 0;
        std::wstring label;
        // Borrowed: the parent's font cache owns it.
        HFONT font = nullptr;
        COLORREF textColour = RGB(0, 0, 0);
    };

    // Takes both pictures over.
    TPictureButton(HWND parent, const Spec& spec, UniqueBitmap normal, UniqueBitmap highlighted);

    bool Highlighted() const noexcept { return highlighted_; }
    void SetHighlighted(bool highlighted);

    // The hover rules over every picture button among the children of
    // `parent`, for a mouse move over `over` (one of them), or over the
    // background when it is null.
    static void MouseMoved(HWND parent, HWND over);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The picture stretched over the client area, the label centred on it.
    void Paint(HDC dc, const RECT& client) override;
    bool PaintCoversClient() const noexcept override { return true; }

private:
    // A click or BM_CLICK: BN_CLICKED to the parent.
    void Click();

    UniqueBitmap normal_;
    UniqueBitmap highlightedPicture_;
    HFONT font_;
    COLORREF textColour_;
    bool highlighted_ = false;
    bool pressed_ = false;
};
