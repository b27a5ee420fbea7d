#pragma once
// Icon files, pictures and metafiles that the icon tests write at run time.
// Colours are 0xAARRGGBB values throughout.

#include <windows.h>
// WIN32_LEAN_AND_MEAN leaves out IStream, which the GDI+ headers need.
#include <objidl.h>

#include <gdiplus.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "system/Handles_win.h"

namespace IconFixtures {

using Argb = std::uint32_t;
inline constexpr Argb Red = 0xFFFF0000;
inline constexpr Argb Green = 0xFF00FF00;
inline constexpr Argb Blue = 0xFF0000FF;
inline constexpr Argb Clear = 0x00000000;

using PixelAt = std::function<Argb(int x, int y)>;

inline void Put16(std::string& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// One square image of an icon file, in a single colour.
struct IconImage {
    int size;
    Argb colour;
};

// An icon file as Windows writes them: ICONDIR, one ICONDIRENTRY per image,
// then each image as a 32-bit DIB of double height (colour rows, then the
// AND mask, both bottom-up). The masks are all zero: every pixel opaque.
inline std::string IconFile(const std::vector<IconImage>& images) {
    std::vector<std::string> bodies;
    for (const IconImage& image : images) {
        std::string body;
        Put32(body, 40);
        Put32(body, static_cast<std::uint32_t>(image.size));
        Put32(body, static_cast<std::uint32_t>(image.size * 2));
        Put16(body, 1);   // planes
        Put16(body, 32);  // bits per pixel
        Put32(body, 0);   // BI_RGB
        const int maskStride = ((image.size + 31) / 32) * 4;
        Put32(body, static_cast<std::uint32_t>(image.size * image.size * 4 + maskStride * image.size));
        for (int i = 0; i < 4; ++i) Put32(body, 0);
        for (int i = 0; i < image.size * image.size; ++i) Put32(body, image.colour);
        body.append(static_cast<size_t>(maskStride * image.size), '\0');
        bodies.push_back(std::move(body));
    }
    std::string file;
    Put16(file, 0);
    Put16(file, 1);  // icon, not cursor
    Put16(file, static_cast<unsigned>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int size = images[i].size;
        file += static_cast<char>(size >= 256 ? 0 : size);
        file += static_cast<char>(size >= 256 ? 0 : size);
        file += '\0';  // colour count
        file += '\0';
        Put16(file, 1);
        Put16(file, 32);
        Put32(file, static_cast<std::uint32_t>(bodies[i].size()));
        Put32(file, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const std::string& body : bodies) file += body;
    return file;
}

// GDI+ for as long as the object lives. Each fixture starts and stops its own,
// so the code under test never finds GDI+ started on its behalf.
class GdiplusScope {
public:
    GdiplusScope() {
        Gdiplus::GdiplusStartupInput input;
        if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) throw std::runtime_error("no GDI+");
    }
    ~GdiplusScope() { Gdiplus::GdiplusShutdown(token_); }
    GdiplusScope(const GdiplusScope&) = delete;
    GdiplusScope& operator=(const GdiplusScope&) = delete;

private:
    ULONG_PTR token_ = 0;
};

inline CLSID EncoderFor(const wchar_t* mimeType) {
    UINT count = 0, bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    std::vector<std::uint8_t> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (bytes == 0 || Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) {
        throw std::runtime_error("no GDI+ encoders");
    }
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(codecs[i].MimeType) == mimeType) return codecs[i].Clsid;
    }
    throw std::runtime_error("no GDI+ encoder for a picture type");
}

// A bitmap with a palette of the picture's own colours (at most 256). Not
// every GIF encoder converts true-colour bitmaps itself; Wine's writes no
// pixels at all from one.
inline std::unique_ptr<Gdiplus::Bitmap> IndexedBitmap(int width, int height, const PixelAt& pixel) {
    std::vector<Argb> colours;
    std::vector<BYTE> indices;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Argb colour = pixel(x, y);
            size_t index = 0;
            while (index < colours.size() && colours[index] != colour) ++index;
            if (index == colours.size()) colours.push_back(colour);
            if (colours.size() > 256) throw std::runtime_error("too many colours for a palette");
            indices.push_back(static_cast<BYTE>(index));
        }
    }
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat8bppIndexed);
    std::vector<std::uint8_t> paletteBytes(sizeof(Gdiplus::ColorPalette) + colours.size() * sizeof(Gdiplus::ARGB));
    auto* palette = reinterpret_cast<Gdiplus::ColorPalette*>(paletteBytes.data());
    palette->Flags = 0;
    palette->Count = static_cast<UINT>(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) palette->Entries[i] = colours[i];
    if (bitmap->SetPalette(palette) != Gdiplus::Ok) throw std::runtime_error("palette not set");
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    if (bitmap->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat8bppIndexed, &data) != Gdiplus::Ok) {
        throw std::runtime_error("bitmap not locked");
    }
    for (int y = 0; y < height; ++y) {
        BYTE* row = static_cast<BYTE*>(data.Scan0) + y * data.Stride;
        for (int x = 0; x < width; ++x) row[x] = indices[static_cast<size_t>(y * width + x)];
    }
    bitmap->UnlockBits(&data);
    return bitmap;
}

// A picture of the given size encoded by GDI+ (mimeType "image/png",
// "image/gif", "image/bmp", "image/tiff", "image/jpeg"), at the given
// resolution when one is given.
inline void SavePicture(const std::wstring& path, int width, int height, const PixelAt& pixel,
                        const wchar_t* mimeType, float dotsPerInch = 0) {
    GdiplusScope gdiplus;
    const CLSID encoder = EncoderFor(mimeType);
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    if (std::wstring(mimeType) == L"image/gif") {
        bitmap = IndexedBitmap(width, height, pixel);
    } else {
        bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, Gdiplus::Color(pixel(x, y)));
        }
    }
    if (bitmap->GetLastStatus() != Gdiplus::Ok) throw std::runtime_error("no GDI+ bitmap");
    if (dotsPerInch > 0) bitmap->SetResolution(dotsPerInch, dotsPerInch);
    if (bitmap->Save(path.c_str(), &encoder, nullptr) != Gdiplus::Ok) throw std::runtime_error("picture not saved");
}

namespace traits {
struct EnhancedMetafile {
    using Handle = HENHMETAFILE;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DeleteEnhMetaFile(h); }
};
struct Metafile {
    using Handle = HMETAFILE;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DeleteMetaFile(h); }
};
}  // namespace traits

// Fills a width x height rectangle of a recording metafile device context.
inline void FillRecording(HDC dc, int width, int height, Argb colour) {
    UniqueGdiObj brush(CreateSolidBrush(RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)));
    const RECT area{0, 0, width, height};
    FillRect(dc, &area, static_cast<HBRUSH>(brush.Get()));
}

// An enhanced metafile whose frame is width x height pixels of the screen.
inline void SaveEnhancedMetafile(const std::wstring& path, int width, int height, Argb colour) {
    HDC screen = GetDC(nullptr);
    // The frame is in 0.01 mm.
    const RECT frame{0, 0, MulDiv(width, GetDeviceCaps(screen, HORZSIZE) * 100, GetDeviceCaps(screen, HORZRES)),
                     MulDiv(height, GetDeviceCaps(screen, VERTSIZE) * 100, GetDeviceCaps(screen, VERTRES))};
    HDC dc = CreateEnhMetaFileW(screen, path.c_str(), &frame, nullptr);
    ReleaseDC(nullptr, screen);
    if (!dc) throw std::runtime_error("CreateEnhMetaFile failed");
    FillRecording(dc, width, height, colour);
    UniqueResource<traits::EnhancedMetafile> metafile(CloseEnhMetaFile(dc));
    if (!metafile) throw std::runtime_error("CloseEnhMetaFile failed");
}

// A Windows metafile with the placeable header GDI+ needs to size it:
// width x height units at 96 units per inch.
inline void SavePlaceableMetafile(const std::wstring& path, int width, int height, Argb colour) {
    HDC dc = CreateMetaFileW(nullptr);
    if (!dc) throw std::runtime_error("CreateMetaFile failed");
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, width, height, nullptr);
    FillRecording(dc, width, height, colour);
    UniqueResource<traits::Metafile> metafile(CloseMetaFile(dc));
    if (!metafile) throw std::runtime_error("CloseMetaFile failed");
    const UINT size = GetMetaFileBitsEx(metafile.Get(), 0, nullptr);
    std::string records(size, '\0');
    if (size == 0 || GetMetaFileBitsEx(metafile.Get(), size, records.data()) != size) {
        throw std::runtime_error("GetMetaFileBitsEx failed");
    }

    std::string header;
    Put32(header, 0x9AC6CDD7);  // placeable metafile key
    Put16(header, 0);
    Put16(header, 0);  // bounds: left, top, right, bottom
    Put16(header, 0);
    Put16(header, static_cast<unsigned>(width));
    Put16(header, static_cast<unsigned>(height));
    Put16(header, 96);  // units per inch
    Put32(header, 0);
    unsigned checksum = 0;
    for (size_t i = 0; i < header.size(); i += 2) {
        checksum ^= static_cast<std::uint8_t>(header[i]) | (static_cast<std::uint8_t>(header[i + 1]) << 8);
    }
    Put16(header, checksum);
    std::ofstream(std::filesystem::path(path), std::ios::binary) << header << records;
}

}  // namespace IconFixtures
