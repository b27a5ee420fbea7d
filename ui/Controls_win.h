#pragma once
// Child controls of a window: a class, a text, a place, an ID to find it and
// to route its commands by, and a font from the window's cache. A control is
// a child window, destroyed by the system with its parent.

#include <windows.h>

#include <optional>
#include <string>

#include "ui/FontCache_win.h"

struct TControlSpec {
    const wchar_t* className = L"STATIC";
    std::wstring text;
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    // WS_CHILD and WS_VISIBLE are always added.
    DWORD style = 0;
    DWORD exStyle = 0;
    // Without one the control keeps the system's font.
    std::optional<TFontSpec> font;
};

// The new control, or null when the system refused it.
HWND CreateControl(HWND parent, const TControlSpec& spec, TFontCache& fonts);
