#pragma once
// Pictures of the windows under test, for a person to look at: the screen's
// pixels under a window, saved as PNG in the build folder's "screenshots"
// folder (QUILLMERE_SCREENSHOT_DIR, set by the tests' CMake file). A test calls
// it once its window is painted; it fails the test only by its result, since a
// host without a PNG encoder must still run the window tests.

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <string>
#include <vector>

#include "system/Handles_win.h"

namespace Screenshots {

inline std::wstring Folder() {
#ifdef QUILLMERE_SCREENSHOT_DIR
    return QUILLMERE_SCREENSHOT_DIR;
#else
    return L".";
#endif
}

// The class of GDI+'s PNG encoder; false when GDI+ (started by the caller)
// lists none.
inline bool PngEncoder(CLSID& png) {
    UINT count = 0, bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    if (bytes == 0) return false;
    std::vector<BYTE> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(codecs[i].MimeType) == L"image/png") {
            png = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

// Paints whatever is pending, so the picture shows the window as it stands.
inline void Settle(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    GdiFlush();
}

// Saves the screen under `window`'s rectangle as Folder()\name.png; false when
// it could not (the reason is in `why`).
inline bool Save(HWND window, const std::wstring& name, std::string* why = nullptr) {
    auto fail = [why](const char* text) {
        if (why) *why = text;
        return false;
    };
    Settle(window);
    RECT rect{};
    if (!GetWindowRect(window, &rect)) return fail("no window rectangle");
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return fail("an empty window");

    HDC screen = GetDC(nullptr);
    if (!screen) return fail("no screen device context");
    UniqueMemoryDc memory(CreateCompatibleDC(screen));
    UniqueGdiObj bitmap(CreateCompatibleBitmap(screen, width, height));
    if (!memory || !bitmap) {
        ReleaseDC(nullptr, screen);
        return fail("no bitmap for the picture");
    }
    HGDIOBJ old = SelectObject(memory.Get(), bitmap.Get());
    BitBlt(memory.Get(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory.Get(), old);
    ReleaseDC(nullptr, screen);

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return fail("GDI+ does not start");
    bool saved = false;
    {
        CLSID png{};
        const bool found = PngEncoder(png);
        if (found) {
            CreateDirectoryW(Folder().c_str(), nullptr);
            const std::wstring path = Folder() + L"\\" + name + L".png";
            Gdiplus::Bitmap picture(static_cast<HBITMAP>(bitmap.Get()), nullptr);
            saved = picture.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
        }
        if (!found && why) *why = "no PNG encoder";
        else if (!saved && why) *why = "the PNG file could not be written";
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

}  // namespace Screenshots
