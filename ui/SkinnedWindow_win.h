#pragma once
// A window drawn entirely by its background picture: borderless, shaped by the
// picture (the key-coloured border cut away), dragged by a band along its top.
// The picture comes from the program's resources or from a bitmap the caller
// hands over; the window owns it and paints it at the top-left corner.

#include <windows.h>

#include <string>

#include "system/Handles_win.h"
#include "ui/BaseWindow_win.h"
#include "ui/DragBand.h"
#include "ui/Label_win.h"

class TSkinnedWindow : public TBaseWindow {
public:
    // What makes one of the program's skinned windows: a borderless popup of
    // a fixed client size, centred over `centreOver` (on the desktop when
    // null) whenever it shows, its picture from the resources, its band, its
    // Esc.
    struct SkinParams {
        const wchar_t* className = nullptr;
        std::wstring caption;
        int width = 0, height = 0;
        HWND centreOver = nullptr;
        HWND owner = nullptr;
        int background = 0;
        TDragBand band;
        bool closeOnEscape = false;
    };

    // Takes the bitmap over, paints it and gives the window its shape.
    // False, and the window left as it was, for a bitmap that gives no shape.
    bool SetBackground(UniqueBitmap bitmap);
    // The bitmap resource `id` of the program.
    bool LoadBackground(int id);
    HBITMAP Background() const noexcept { return background_.Get(); }

    // Labels and links drawn over the picture (see Label_win.h).
    HWND AddLabel(const TLabelSpec& spec) { return labels_.Add(Handle(), spec, Fonts()); }
    void SetLabelText(int id, const std::wstring& text) { labels_.SetText(Handle(), id, text); }

    void SetDragBand(const TDragBand& band) noexcept { band_ = band; }

protected:
    // Creates the window as `params` says; throws when the system refuses the
    // window. A missing picture is logged and leaves the window unshaped.
    void CreateSkinned(const SkinParams& params);

    // Answers the hit test for the band and draws the labels; the rest goes
    // to the base class, which paints through Paint.
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The background picture at the top-left corner.
    void Paint(HDC dc, const RECT& client) override;
    // The picture covers the whole window.
    bool PaintCoversClient() const noexcept override { return static_cast<bool>(background_); }
    // The drag band (WMNCHitTest of the windows' designs).
    LRESULT WMNCHitTest(WPARAM wParam, LPARAM lParam);

private:
    UniqueBitmap background_;
    TDragBand band_;
    TLabels labels_;
};
