#pragma once
// 32-bit top-down bitmaps for window and icon tests: rows from the top, one
// 0x00RRGGBB word a pixel, so a test can write and read pixels directly.

#include <windows.h>

#include <cstdint>
#include <functional>

#include "system/Handles_win.h"

namespace TestBitmaps {

inline BITMAPINFO TopDownInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A bitmap whose pixel at (x, y) is rgb(x, y); none when it cannot be made.
inline UniqueBitmap Painted(int width, int height, const std::function<std::uint32_t(int x, int y)>& rgb) {
    const BITMAPINFO info = TopDownInfo(width, height);
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return bitmap;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pixels[y * width + x] = rgb(x, y);
    return bitmap;
}

}  // namespace TestBitmaps
