#pragma once
// GDI+ through its flat API, loaded by name from the system folder on first
// use rather than imported: gdiplus.dll is no KnownDLL, and an import would be
// looked for in the program's folder first. (GDI+'s C++ classes call the flat
// API as imports, so only the flat API is used.) Started once, GDI+ stays for
// the rest of the run and is shut down at its end.

#include <windows.h>
// WIN32_LEAN_AND_MEAN leaves out IStream, which the GDI+ headers need.
#include <objidl.h>

#include <gdiplus.h>

#include <cstdint>
#include <span>

#include "system/ComPtr_win.h"
#include "system/UniqueResource.h"

namespace GdiPlus {

namespace flat = Gdiplus::DllExports;

struct Api {
    decltype(&Gdiplus::GdiplusStartup) GdiplusStartup;
    decltype(&Gdiplus::GdiplusShutdown) GdiplusShutdown;
    decltype(&flat::GdipLoadImageFromFile) GdipLoadImageFromFile;
    decltype(&flat::GdipLoadImageFromStream) GdipLoadImageFromStream;
    decltype(&flat::GdipGetImageWidth) GdipGetImageWidth;
    decltype(&flat::GdipGetImageHeight) GdipGetImageHeight;
    decltype(&flat::GdipDisposeImage) GdipDisposeImage;
    decltype(&flat::GdipCreateFromHDC) GdipCreateFromHDC;
    decltype(&flat::GdipSetInterpolationMode) GdipSetInterpolationMode;
    decltype(&flat::GdipSetPixelOffsetMode) GdipSetPixelOffsetMode;
    decltype(&flat::GdipDrawImageRectI) GdipDrawImageRectI;
    decltype(&flat::GdipDeleteGraphics) GdipDeleteGraphics;
    // The frames of an animated picture and their delays.
    decltype(&flat::GdipImageGetFrameCount) GdipImageGetFrameCount;
    decltype(&flat::GdipImageSelectActiveFrame) GdipImageSelectActiveFrame;
    decltype(&flat::GdipGetPropertyItemSize) GdipGetPropertyItemSize;
    decltype(&flat::GdipGetPropertyItem) GdipGetPropertyItem;
};

// The entry points of a started GDI+, or null when it cannot be loaded or
// started; the first call that finds it so writes that to the log. Any thread
// may call it and use what it gets, one picture object per thread at a time.
const Api* Started();

namespace traits {
// Images and graphics can only have come from a started GDI+.
struct Image {
    using Handle = Gdiplus::GpImage*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { Started()->GdipDisposeImage(h); }
};
struct Graphics {
    using Handle = Gdiplus::GpGraphics*;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { Started()->GdipDeleteGraphics(h); }
};
}  // namespace traits

using UniqueImage = UniqueResource<traits::Image>;
using UniqueGraphics = UniqueResource<traits::Graphics>;

// A picture read from bytes in memory. GDI+ may go back to its stream for as
// long as the image lives (it can decode only while drawing), so the copy of
// the bytes it reads stays with it and goes after it.
class MemoryImage {
public:
    Gdiplus::GpImage* Get() const noexcept { return image_.Get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(image_); }

private:
    friend MemoryImage LoadImageFromBytes(const Api& api, std::span<const std::uint8_t> bytes);
    ComPtr<IStream> stream_;
    UniqueImage image_;  // declared last: released before its stream
};

// GDI+'s reading of those bytes, as GdipLoadImageFromFile would read a file
// that holds them; an empty image when they are no picture GDI+ reads, or no
// stream can be had for them (that is logged).
MemoryImage LoadImageFromBytes(const Api& api, std::span<const std::uint8_t> bytes);

}  // namespace GdiPlus
