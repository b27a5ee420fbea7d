#pragma once
// Icon files, pictures and metafiles that the icon tests write at run time.
// Colours are 0xAARRGGBB values throughout.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/PictureFiles.h"
#include "system/Handles_win.h"

namespace IconFixtures {

using Argb = std::uint32_t;
inline constexpr Argb Red = 0xFFFF0000;
inline constexpr Argb Green = 0xFF00FF00;
inline constexpr Argb Blue = 0xFF0000FF;
inline constexpr Argb Clear = 0x00000000;

using PixelAt = PictureFiles::PixelAt;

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

// A picture of the given size written byte by byte (mimeType "image/png",
// "image/gif", "image/bmp", "image/tiff", "image/jpeg"), at the given
// resolution when one is given (PNG and BMP).
inline void SavePicture(const std::wstring& path, int width, int height, const PixelAt& pixel,
                        const wchar_t* mimeType, float dotsPerInch = 0) {
    const std::string bytes = PictureFiles::Encode(mimeType, width, height, pixel, dotsPerInch);
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("picture not saved");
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
