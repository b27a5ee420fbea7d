/*
 * Keeps BeginPaint and EndPaint paired on every way out of a paint handler.
 */
#pragma once

#include <windows.h>

// BeginPaint and EndPaint as one scope.
class PaintScope {
public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
    ~PaintScope() { EndPaint(hwnd_, &ps_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC Dc() const noexcept { return dc_; }
    const RECT& Area() const noexcept { return ps_.rcPaint; }

private:
    HWND hwnd_;
    // Must stay declared before dc_: initialised later, it would wipe what BeginPaint wrote.
    PAINTSTRUCT ps_{};
    HDC dc_;
};
