#include "catalogue/ExtensionIcon_win.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "catalogue/IconRules.h"
#include "catalogue/PictureHeader.h"
#include "catalogue/PngPicture.h"
#include "system/GdiPlus_win.h"
#include "system/Logger.h"
#include "system/XFile_win.h"

namespace {

// Keeps a GDI object selected into a device context for its lifetime and puts
// the previous one back, so the object is free again for its own deletion
// once the scope ends.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {
        if (!previous_ || previous_ == HGDI_ERROR) throw std::runtime_error("SelectObject failed");
    }
    ~Selection() { SelectObject(dc_, previous_); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A top-down DIB section of the given size and depth; throws when GDI has no room for it.
UniqueGdiObj CreateDib(int width, int height, WORD bitCount) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bitCount;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueGdiObj bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) throw std::runtime_error("CreateDIBSection failed");
    return bitmap;
}

UniqueMemoryDc CreateMemoryDc() {
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc) throw std::runtime_error("CreateCompatibleDC failed");
    return dc;
}

struct DrawnPicture {
    UniqueGdiObj bitmap;
    int width = 0;
    int height = 0;
};

// The picture drawn at its own size into a 32-bit DIB. Nothing when GDI+
// cannot decode it: GDI+ may decode only while drawing, so a broken image
// shows up there and counts as unreadable.
std::optional<DrawnPicture> DrawPicture(const GdiPlus::Api* gdiplus, Gdiplus::GpImage* picture) {
    UINT width = 0;
    UINT height = 0;
    gdiplus->GdipGetImageWidth(picture, &width);
    gdiplus->GdipGetImageHeight(picture, &height);
    // The header was read before; this holds for any decoder that reads a
    // size of its own.
    if (!PictureHeader::SizeAllowed(width, height)) {
        Logger::Log(L"LoadIconFromFile: a picture of " + std::to_wstring(width) + L" x " + std::to_wstring(height) +
                    L" pixels is not drawn");
        return std::nullopt;
    }

    DrawnPicture drawn{CreateDib(static_cast<int>(width), static_cast<int>(height), 32), static_cast<int>(width),
                       static_cast<int>(height)};
    UniqueMemoryDc dc = CreateMemoryDc();
    Selection selected(dc.Get(), drawn.bitmap.Get());
    GdiPlus::UniqueGraphics graphics;
    if (gdiplus->GdipCreateFromHDC(dc.Get(), graphics.Put()) != Gdiplus::Ok || !graphics) {
        throw std::runtime_error("no GDI+ graphics on a DIB");
    }
    // One picture pixel to one bitmap pixel, whatever resolution the file claims.
    gdiplus->GdipSetInterpolationMode(graphics.Get(), Gdiplus::InterpolationModeNearestNeighbor);
    gdiplus->GdipSetPixelOffsetMode(graphics.Get(), Gdiplus::PixelOffsetModeHalf);
    if (gdiplus->GdipDrawImageRectI(graphics.Get(), picture, 0, 0, drawn.width, drawn.height) != Gdiplus::Ok) {
        return std::nullopt;
    }
    return drawn;
}

// The whole file, when it is no larger than any picture worth an entry's
// icon; nothing when it cannot be read or is larger.
std::optional<std::vector<std::uint8_t>> ReadPictureFile(const std::wstring& file) {
    UniqueFileHandle handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle.Get(), &size) || size.QuadPart < 0) return std::nullopt;
    if (size.QuadPart > PictureHeader::kMaxFileBytes) {
        Logger::Log(L"LoadIconFromFile: a picture file too large to read: " + file);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() && !ReadFile(handle.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
        return std::nullopt;
    bytes.resize(got);
    return bytes;
}

// Whether a decoder may see these bytes: only what its header says is small
// enough. Refusals are logged with the name the bytes came from.
bool HeaderAllowsDecoding(std::span<const std::uint8_t> bytes, const std::wstring& name) {
    const PictureHeader::Info info = PictureHeader::Read(bytes);
    if (PictureHeader::MayDecode(info)) return true;
    if (info.format != PictureHeader::Format::unknown && !PictureHeader::IsIconFormat(info.format)) {
        Logger::Log(L"LoadIconFromFile: a picture in a format icons are not read from is not decoded: " + name);
    } else if (info.size) {
        Logger::Log(L"LoadIconFromFile: a picture of " + std::to_wstring(info.size->width) + L" x " +
                    std::to_wstring(info.size->height) + L" pixels is not decoded: " + name);
    } else {
        Logger::Log(L"LoadIconFromFile: a picture whose size cannot be read is not decoded: " + name);
    }
    return false;
}

// The picture in these bytes, whose header was checked; nothing when GDI+
// cannot read or decode it.
std::optional<DrawnPicture> DrawPictureBytes(std::span<const std::uint8_t> bytes) {
    // Without GDI+ no file is a picture.
    const GdiPlus::Api* gdiplus = GdiPlus::Started();
    if (!gdiplus) return std::nullopt;
    const GdiPlus::MemoryImage picture = GdiPlus::LoadImageFromBytes(*gdiplus, bytes);
    if (!picture) return std::nullopt;
    return DrawPicture(gdiplus, picture.Get());
}

// An entry-sized icon of these colours (0x00RRGGBB, row by row from the top),
// every pixel opaque. Made in one call from the form an icon has inside a
// program, which costs a fraction of building bitmaps and joining them.
UniqueHIcon IconFromColours(const std::vector<std::uint32_t>& colours) {
    constexpr size_t size = IconRules::EntryIconSize;
    if (colours.size() != size * size) return {};
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = static_cast<LONG>(size);
    header.biHeight = static_cast<LONG>(2 * size);  // the colours, then the mask
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Rows from the bottom up, each padded to whole DWORDs; the mask (1 bit a
    // pixel, padded the same way) is all 0: every pixel shown. No alpha
    // channel, which also makes the call cheaper.
    const size_t stride = (size * 3 + 3) / 4 * 4;
    const size_t maskStride = (size + 31) / 32 * 4;
    std::vector<BYTE> image(sizeof(header) + size * stride + size * maskStride, 0);
    std::memcpy(image.data(), &header, sizeof(header));
    BYTE* pixels = image.data() + sizeof(header);
    for (size_t y = 0; y < size; ++y) {
        for (size_t x = 0; x < size; ++x) {
            const std::uint32_t colour = colours[y * size + x];
            BYTE* out = pixels + (size - 1 - y) * stride + x * 3;
            out[0] = static_cast<BYTE>(colour);
            out[1] = static_cast<BYTE>(colour >> 8);
            out[2] = static_cast<BYTE>(colour >> 16);
        }
    }
    UniqueHIcon icon(CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000,
                                              static_cast<int>(size), static_cast<int>(size), LR_DEFAULTCOLOR));
    if (!icon) throw std::runtime_error("CreateIconFromResourceEx failed");
    return icon;
}

// The pixels GDI+ drew, every one opaque: drawn over the cleared bitmap,
// whatever was see-through in the picture is black there already.
PngPicture::Pixels PixelsOf(const DrawnPicture& drawn) {
    GdiFlush();
    DIBSECTION section{};
    if (GetObjectW(drawn.bitmap.Get(), sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits)
        throw std::runtime_error("no bits in a drawn picture");
    PngPicture::Pixels pixels;
    pixels.width = static_cast<std::uint32_t>(drawn.width);
    pixels.height = static_cast<std::uint32_t>(drawn.height);
    const auto* bits = static_cast<const std::uint32_t*>(section.dsBm.bmBits);  // top-down, 32 bits a pixel
    pixels.argb.assign(bits, bits + static_cast<size_t>(drawn.width) * static_cast<size_t>(drawn.height));
    for (std::uint32_t& pixel : pixels.argb) pixel |= 0xFF000000u;
    return pixels;
}

// The entry icon of a picture's bytes, the picture stretched to the entry's
// size (rows and columns dropped or repeated, colours never blended). A PNG
// in one of the forms icons are written in is read here from its own pixels,
// in microseconds where GDI+ takes milliseconds; GDI+ reads every other.
std::optional<UniqueHIcon> PictureIcon(std::span<const std::uint8_t> bytes, const std::wstring& name) {
    if (!HeaderAllowsDecoding(bytes, name)) return std::nullopt;
    std::optional<PngPicture::Pixels> pixels = PngPicture::Decode(bytes);
    if (!pixels) {
        const std::optional<DrawnPicture> drawn = DrawPictureBytes(bytes);
        if (!drawn) return std::nullopt;
        pixels = PixelsOf(*drawn);
    }
    return IconFromColours(PngPicture::OverBlack(*pixels, IconRules::EntryIconSize));
}

// Width and height of an icon; a monochrome icon's mask holds both halves.
std::optional<SIZE> IconSize(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return std::nullopt;
    UniqueGdiObj colour(info.hbmColor);
    UniqueGdiObj mask(info.hbmMask);
    BITMAP bitmap{};
    if (!GetObjectW(colour ? colour.Get() : mask.Get(), sizeof(bitmap), &bitmap)) return std::nullopt;
    return SIZE{bitmap.bmWidth, colour ? bitmap.bmHeight : bitmap.bmHeight / 2};
}

UniqueHIcon KeepIfEntrySized(UniqueHIcon icon) {
    if (!icon) return icon;
    const std::optional<SIZE> size = IconSize(icon.Get());
    if (!size || !IconRules::SizeRulePasses(size->cx, size->cy)) return {};
    return icon;
}

UniqueHIcon LargeIconOf(const std::wstring& file, bool skipShellIcon) {
    UniqueHIcon small, large;
    // Where the shell's own icon is not asked for, neither is the small one, which nobody shows.
    if (skipShellIcon) return XFile::ExtractLargeIcon(file, large) ? std::move(large) : UniqueHIcon();
    if (!XFile::ExtractIcons(file, small, large, skipShellIcon)) return {};
    return large;
}

// The image of an icon file that best fits the system's large-icon size, at
// that image's own size (never scaled: an icon file without a fitting image
// gives an icon of another size, which the size rule then refuses).
UniqueHIcon IconFromIconFile(const std::wstring& file) {
    // The loader goes by each image's own header too: all of them are read first.
    const std::optional<std::vector<std::uint8_t>> bytes = ReadPictureFile(file);
    if (!bytes || !HeaderAllowsDecoding(*bytes, file)) return {};
    std::vector<std::uint8_t> directory(bytes->begin(),
                                        bytes->begin() + std::min<std::ptrdiff_t>(bytes->size(), 6 + 16 * 255));
    const auto best = IconRules::BestIconImage(directory, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    if (!best) return {};
    return UniqueHIcon(static_cast<HICON>(
        LoadImageW(nullptr, file.c_str(), IMAGE_ICON, best->width, best->height, LR_LOADFROMFILE)));
}

// The same image from an icon file's bytes, made as LoadImage makes it from
// the file: the system picks the image for the size asked (from the
// directory in the form it has for resources, which names images by number
// instead of by place) and builds the icon from that image's bytes. Nothing
// where the file might read otherwise: the loader of files may go by each
// image's own header rather than by the directory, so only a whole file
// whose directory agrees with every image's header (width, height, colour
// depth) is read here; anything else is left to the file.
std::optional<UniqueHIcon> IconFromIconBytes(std::span<const std::uint8_t> bytes) {
    if (!HeaderAllowsDecoding(bytes, L"an icon file in memory")) return UniqueHIcon();
    const std::span<const std::uint8_t> directory = bytes.first(std::min<size_t>(bytes.size(), 6 + 16 * 255));
    const auto best = IconRules::BestIconImage(directory, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    if (!best) return UniqueHIcon();  // the file gives none either: it goes by the same directory
    auto word = [&](size_t at) { return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8)); };
    auto dword = [&](size_t at) { return word(at) | (word(at + 2) << 16); };
    const size_t count = word(4);
    std::vector<BYTE> resourceDirectory(bytes.begin(), bytes.begin() + 6);
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = 6 + 16 * i;
        const std::uint32_t width = bytes[entry] == 0 ? 256 : bytes[entry];
        const std::uint32_t height = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
        const size_t size = dword(entry + 8);
        const size_t offset = dword(entry + 12);
        if (size < 40 || offset > bytes.size() || size > bytes.size() - offset) return std::nullopt;
        if (dword(offset) != 40 || dword(offset + 4) != width || dword(offset + 8) != 2 * height ||
            word(offset + 14) != word(entry + 6)) {
            return std::nullopt;
        }
        resourceDirectory.insert(resourceDirectory.end(), bytes.begin() + static_cast<std::ptrdiff_t>(entry),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(entry + 12));
        resourceDirectory.push_back(static_cast<BYTE>((i + 1) & 0xFF));
        resourceDirectory.push_back(static_cast<BYTE>((i + 1) >> 8));
    }
    const int id = LookupIconIdFromDirectoryEx(resourceDirectory.data(), TRUE, best->width, best->height,
                                               LR_DEFAULTCOLOR);
    if (id <= 0 || static_cast<size_t>(id) > count) return std::nullopt;
    const size_t entry = 6 + 16 * static_cast<size_t>(id - 1);
    const size_t offset = dword(entry + 12);
    // The call takes its bytes as writable; it gets a copy of its own.
    std::vector<BYTE> image(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                            bytes.begin() + static_cast<std::ptrdiff_t>(offset + dword(entry + 8)));
    return UniqueHIcon(CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000,
                                                best->width, best->height, LR_DEFAULTCOLOR));
}

}  // namespace

UniqueHIcon LoadEntryIcon(const std::wstring& file) {
    switch (IconRules::ClassifyIconSource(file)) {
    case IconRules::IconSource::IconFile:
        return KeepIfEntrySized(IconFromIconFile(file));
    case IconRules::IconSource::ProgramFile:
        return KeepIfEntrySized(LargeIconOf(file, true));
    case IconRules::IconSource::Picture:
        if (const std::optional<std::vector<std::uint8_t>> bytes = ReadPictureFile(file)) {
            // The very bytes whose header is checked are decoded, never a file changed in between.
            if (std::optional<UniqueHIcon> icon = PictureIcon(*bytes, file)) return std::move(*icon);
        }
        break;
    case IconRules::IconSource::Refused:
        return {};
    case IconRules::IconSource::Other:
        break;
    }
    return KeepIfEntrySized(LargeIconOf(file, false));
}

std::optional<UniqueHIcon> LoadEntryIconFromBytes(const std::wstring& name, std::span<const std::uint8_t> bytes) {
    const IconRules::IconSource source = IconRules::ClassifyIconSource(name);
    if (source == IconRules::IconSource::Refused) return UniqueHIcon();  // as from its file: none
    if (source == IconRules::IconSource::IconFile) {
        std::optional<UniqueHIcon> icon = IconFromIconBytes(bytes);
        if (!icon) return std::nullopt;
        return KeepIfEntrySized(std::move(*icon));
    }
    if (source != IconRules::IconSource::Picture) return std::nullopt;
    return PictureIcon(bytes, name);
}
