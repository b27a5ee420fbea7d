/*
 * Makes one child window and sends it a borrowed font, so the cache passed in must outlive the
 * control.
 */
#include "ui/Controls_win.h"

HWND CreateControl(HWND parent, const TControlSpec& spec, TFontCache& fonts) {
    // For a child window the menu argument of CreateWindowExW carries the control's ID.
    HWND control = CreateWindowExW(spec.exStyle, spec.className, spec.text.c_str(), spec.style | WS_CHILD | WS_VISIBLE,
                                   spec.x, spec.y, spec.width, spec.height, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), GetModuleHandleW(nullptr),
                                   nullptr);
    if (control && spec.font) {
        if (HFONT font = fonts.Get(*spec.font)) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return control;
}
