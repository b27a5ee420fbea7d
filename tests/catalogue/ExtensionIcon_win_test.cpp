#include "catalogue/ExtensionIcon_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/IconRules.h"
#include "catalogue/PngPicture.h"
#include "catalogue/ZipReader.h"
#include "support/Bitmaps_win.h"
#include "support/ChildProcess_win.h"
#include "support/HugePng.h"
#include "support/LogCapture.h"
#include "support/IconFixtures_win.h"
#include "support/TempFolder_win.h"
#include "system/GdiPlus_win.h"
#include "system/XFile_win.h"
#include "system/XString.h"

namespace fs = std::filesystem;
using namespace IconFixtures;

namespace {

// Colours read back from bitmaps, as 0xRRGGBB.
using Rgb = std::uint32_t;
constexpr Rgb RgbOf(Argb colour) { return colour & 0xFFFFFF; }
constexpr Rgb Black = 0x000000;
constexpr Rgb White = 0xFFFFFF;

// Pixels of a bitmap, top row first.
std::vector<Rgb> BitmapPixels(HBITMAP bitmap, int width, int height) {
    BITMAPINFO info = TestBitmaps::TopDownInfo(width, height);
    std::vector<Rgb> pixels(static_cast<size_t>(width * height));
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    if (GetDIBits(dc.Get(), bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS) != height) {
        return {};
    }
    for (Rgb& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

// What an icon is made of, as GetIconInfo gives it.
struct IconParts {
    int width = 0;
    int height = 0;
    std::vector<Rgb> colour;  // empty for a monochrome icon
    std::vector<Rgb> mask;    // the AND mask only

    Rgb At(int x, int y) const { return colour.at(static_cast<size_t>(y * width + x)); }
};

std::optional<IconParts> PartsOf(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return std::nullopt;
    UniqueGdiObj colour(info.hbmColor);
    UniqueGdiObj mask(info.hbmMask);
    BITMAP bitmap{};
    GetObjectW(mask.Get(), sizeof(bitmap), &bitmap);
    IconParts parts;
    parts.width = bitmap.bmWidth;
    parts.height = colour ? bitmap.bmHeight : bitmap.bmHeight / 2;
    parts.mask = BitmapPixels(static_cast<HBITMAP>(mask.Get()), parts.width, parts.height);
    if (colour) {
        GetObjectW(colour.Get(), sizeof(bitmap), &bitmap);
        EXPECT_EQ(bitmap.bmWidth, parts.width);
        EXPECT_EQ(bitmap.bmHeight, parts.height);
        parts.colour = BitmapPixels(static_cast<HBITMAP>(colour.Get()), parts.width, parts.height);
    }
    return parts;
}

bool Is32By32(HICON icon) {
    std::optional<IconParts> parts = PartsOf(icon);
    return parts && parts->width == 32 && parts->height == 32;
}

// Icon files and program icons come at the system's large-icon size, which
// only gives entry icons where that size is 32.
bool LargeIconsAre32() { return GetSystemMetrics(SM_CXICON) == 32 && GetSystemMetrics(SM_CYICON) == 32; }

// What the file's icon is when it is not read as a picture.
bool ShellGivesAnEntryIcon(const std::wstring& file, bool skipShellIcon) {
    UniqueHIcon small, large;
    return XFile::ExtractIcons(file, small, large, skipShellIcon) && Is32By32(large.Get());
}

// The icon as DrawIconEx puts it over a white background.
std::vector<Rgb> DrawnOnWhite(HICON icon) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = 32;
    info.bmiHeader.biHeight = -32;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueGdiObj canvas(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!canvas) return {};
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    HGDIOBJ previous = SelectObject(dc.Get(), canvas.Get());
    PatBlt(dc.Get(), 0, 0, 32, 32, WHITENESS);
    DrawIconEx(dc.Get(), 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
    GdiFlush();
    SelectObject(dc.Get(), previous);
    std::vector<Rgb> pixels(static_cast<const Rgb*>(bits), static_cast<const Rgb*>(bits) + 32 * 32);
    for (Rgb& pixel : pixels) pixel &= 0xFFFFFF;
    return pixels;
}

Argb Checkerboard(int x, int y) { return (x + y) % 2 == 0 ? Red : Blue; }

// --- Icon files --------------------------------------------------------------

TEST(EntryIconFile, TheImageNearestTheLargeIconSizeIsTaken) {
    struct Case {
        const wchar_t* name;
        std::vector<IconImage> images;
        Argb expected;
    } cases[] = {
        {L"both.ico", {{16, Red}, {32, Blue}}, Blue},
        {L"both-reversed.ico", {{32, Blue}, {16, Red}}, Blue},
        {L"three.ico", {{48, Green}, {32, Blue}, {16, Red}}, Blue},
        {L"PIC.ICO", {{16, Red}, {32, Green}}, Green},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        UniqueHIcon icon = LoadEntryIcon(temp.Write(c.name, IconFile(c.images)));
        if (!LargeIconsAre32()) {
            EXPECT_FALSE(icon) << "the large-icon size of this system is not 32";
            continue;
        }
        ASSERT_TRUE(icon);
        std::optional<IconParts> parts = PartsOf(icon.Get());
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->width, 32);
        EXPECT_EQ(parts->height, 32);
        ASSERT_FALSE(parts->colour.empty());
        EXPECT_EQ(parts->At(16, 16), RgbOf(c.expected));
    }
}

TEST(EntryIconFile, WithoutAFittingImageThereIsNoIcon) {
    // The best image is taken at its own size, never scaled, and the size rule refuses it.
    const std::vector<IconImage> cases[] = {{{16, Red}}, {{48, Green}}, {{16, Red}, {48, Green}}};
    TempFolder temp;
    int n = 0;
    for (const auto& images : cases) {
        EXPECT_FALSE(LoadEntryIcon(temp.Write(L"unfit" + std::to_wstring(n++) + L".ico", IconFile(images))));
    }
}

TEST(EntryIconFile, DamagedOrMissingIconFilesGiveNoIcon) {
    std::string pastTheEnd = IconFile({{32, Blue}});
    pastTheEnd.resize(6 + 16 + 100);  // the image is cut short
    std::string noEntries;
    Put16(noEntries, 0);
    Put16(noEntries, 1);
    Put16(noEntries, 0);
    std::string entryMissing = noEntries;
    entryMissing[4] = 1;  // claims one image and holds none
    std::string badOffset = IconFile({{32, Blue}});
    badOffset[6 + 12] = '\x7f';  // the image offset points far past the end
    badOffset[6 + 15] = '\x7f';

    struct Case {
        const wchar_t* name;
        std::string content;
    } cases[] = {
        {L"empty.ico", ""},
        {L"text.ico", "this is not an icon file"},
        {L"no-entries.ico", noEntries},
        {L"entry-missing.ico", entryMissing},
        {L"bad-offset.ico", badOffset},
        {L"cut-short.ico", pastTheEnd},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        EXPECT_FALSE(LoadEntryIcon(temp.Write(c.name, c.content))) << c.name;
    }
    EXPECT_FALSE(LoadEntryIcon((temp.Path() / L"missing.ico").wstring()));
}

// --- Programs and libraries -----------------------------------------------------

TEST(EntryIconProgram, TheProgramsOwnIcon) {
    UniqueHIcon icon = LoadEntryIcon(BesideTestProgram(L"quillmere.exe"));
    if (!LargeIconsAre32()) {
        EXPECT_FALSE(icon) << "the large-icon size of this system is not 32";
        return;
    }
    ASSERT_TRUE(icon);
    EXPECT_TRUE(Is32By32(icon.Get()));
}

TEST(EntryIconProgram, MissingProgramsAndLibrariesGiveNoIcon) {
    TempFolder temp;
    for (const wchar_t* name : {L"gone.exe", L"gone.dll", L"GONE.EXE"}) {
        EXPECT_FALSE(LoadEntryIcon((temp.Path() / name).wstring())) << name;
    }
}

// --- Pictures ----------------------------------------------------------------------

TEST(EntryIconPicture, ASmallPictureRepeatsItsPixels) {
    TempFolder temp;
    const std::wstring file = (temp.Path() / L"small.png").wstring();
    SavePicture(file, 16, 16, Checkerboard, L"image/png");

    UniqueHIcon icon = LoadEntryIcon(file);
    ASSERT_TRUE(icon);
    std::optional<IconParts> parts = PartsOf(icon.Get());
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->width, 32);
    ASSERT_EQ(parts->height, 32);
    ASSERT_EQ(parts->colour.size(), 32u * 32u);
    // Twice the size: every picture pixel becomes a 2 x 2 block.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(parts->At(x, y), RgbOf(Checkerboard(x / 2, y / 2))) << "at " << x << ", " << y;
        }
    }
}

TEST(EntryIconPicture, ALargePictureDropsRowsAndColumnsWithoutBlending) {
    TempFolder temp;
    const std::wstring file = (temp.Path() / L"large.png").wstring();
    SavePicture(file, 48, 48, Checkerboard, L"image/png");

    UniqueHIcon icon = LoadEntryIcon(file);
    ASSERT_TRUE(icon);
    std::optional<IconParts> parts = PartsOf(icon.Get());
    ASSERT_TRUE(parts);
    ASSERT_TRUE(Is32By32(icon.Get()));
    ASSERT_EQ(parts->colour.size(), 32u * 32u);
    int red = 0, blue = 0;
    for (Rgb pixel : parts->colour) {
        ASSERT_TRUE(pixel == RgbOf(Red) || pixel == RgbOf(Blue)) << std::hex << "blended colour " << pixel;
        (pixel == RgbOf(Red) ? red : blue)++;
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
}

// Every picture type, in a shape that is not square: the whole picture fills
// the whole icon, so the left half is red and the right half blue on every row.
TEST(EntryIconPicture, EveryPictureTypeFillsTheWholeIcon) {
    struct Case {
        const wchar_t* name;
        const wchar_t* mimeType;
        float dotsPerInch;
    } cases[] = {
        {L"wide.png", L"image/png", 0},   {L"WIDE.PNG", L"image/png", 0},   {L"wide.gif", L"image/gif", 0},
        {L"wide.bmp", L"image/bmp", 0},
        // The resolution a file claims does not change its size in pixels.
        {L"dense.png", L"image/png", 300}, {L"sparse.bmp", L"image/bmp", 24},
    };
    TempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name);
        const std::wstring file = (temp.Path() / c.name).wstring();
        SavePicture(file, 20, 10, [](int x, int) { return x < 10 ? Red : Blue; }, c.mimeType, c.dotsPerInch);

        UniqueHIcon icon = LoadEntryIcon(file);
        ASSERT_TRUE(icon);
        std::optional<IconParts> parts = PartsOf(icon.Get());
        ASSERT_TRUE(parts);
        ASSERT_TRUE(Is32By32(icon.Get()));
        ASSERT_EQ(parts->colour.size(), 32u * 32u);
        for (int y : {0, 15, 31}) {
            EXPECT_EQ(parts->At(0, y), RgbOf(Red)) << "row " << y;
            EXPECT_EQ(parts->At(15, y), RgbOf(Red)) << "row " << y;
            EXPECT_EQ(parts->At(16, y), RgbOf(Blue)) << "row " << y;
            EXPECT_EQ(parts->At(31, y), RgbOf(Blue)) << "row " << y;
        }
    }
}

// Metafiles and TIFF pictures are never decoded. A file named so gets no icon
// at all (the entry shows its kind's picture); such content under a
// picture's name never reaches GDI+, and the entry gets what an unreadable
// picture gets, the shell's icon of its name.
TEST(EntryIconPicture, MetafilesAndTiffAreNeverDecoded) {
    TempFolder temp;
    const std::wstring enhanced = (temp.Path() / L"drawing.emf").wstring();
    SaveEnhancedMetafile(enhanced, 32, 32, Green);
    const std::wstring placeable = (temp.Path() / L"drawing.WMF").wstring();
    SavePlaceableMetafile(placeable, 32, 32, Green);
    const std::wstring tiff = (temp.Path() / L"logo.tif").wstring();
    SavePicture(tiff, 32, 32, [](int, int) { return Green; }, L"image/tiff");
    int n = 0;
    for (const std::wstring& file : {enhanced, placeable, tiff}) {
        SCOPED_TRACE(testing::Message() << file);
        LogCapture log;
        EXPECT_FALSE(LoadEntryIcon(file));
        EXPECT_TRUE(log.lines.empty()) << "the file was opened as a picture";

        std::ifstream in(fs::path(file), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        const std::wstring named = temp.Write(L"disguised" + std::to_wstring(n++) + L".png", bytes);
        const UniqueHIcon icon = LoadEntryIcon(named);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_NE(log.lines.front().find(L"in a format icons are not read from"), std::wstring::npos)
            << XString::ToUtf8(log.lines.front());
        EXPECT_EQ(static_cast<bool>(icon), ShellGivesAnEntryIcon(named, false));
        if (icon) {
            const std::vector<Rgb> drawn = DrawnOnWhite(icon.Get());
            EXPECT_NE(std::count(drawn.begin(), drawn.end(), RgbOf(Green)), static_cast<std::ptrdiff_t>(drawn.size()))
                << "the file was read as a picture";
        }
        EXPECT_FALSE(LoadEntryIconFromBytes(L"logo.png", std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
    }
}

// A picture's header is read before any decoder sees it: one that declares
// more than 1024 pixels on a side is never decoded (a decoder would take
// seconds and gigabytes for an icon drawn at 32 x 32), whatever its name says,
// and the entry gets what an unreadable picture gets.
TEST(EntryIconPicture, APictureDeclaringMoreThanAScreenfulIsNeverDecoded) {
    TempFolder temp;
    const std::string huge = HugeBlankPng(32767, 32767);
    // The same bytes inside an icon file, as its one image.
    std::string hugeIcon;
    Put16(hugeIcon, 0);
    Put16(hugeIcon, 1);
    Put16(hugeIcon, 1);
    hugeIcon += std::string("\0\0\0\0\x01\0\x20\0", 8);
    Put32(hugeIcon, static_cast<std::uint32_t>(huge.size()));
    Put32(hugeIcon, 22);
    hugeIcon += huge;
    const std::string wide = PictureFiles::Png(1025, 4, [](int, int) { return Red; });
    const std::wstring cases[] = {
        temp.Write(L"huge.png", huge),
        temp.Write(L"huge-named.gif", huge),  // the content decides, as it does for the decoder
        temp.Write(L"huge.ico", hugeIcon),
        temp.Write(L"wide.png", wide),
    };
    for (const std::wstring& file : cases) {
        SCOPED_TRACE(testing::Message() << file);
        LogCapture log;
        // The shell's icon of the file at most, as for any unreadable picture.
        (void)LoadEntryIcon(file);
        const bool refused = std::any_of(log.lines.begin(), log.lines.end(), [](const std::wstring& line) {
            return line.find(L"is not decoded") != std::wstring::npos;
        });
        EXPECT_TRUE(refused);
    }

    // The same bytes from a packed add-on are refused alike.
    const std::vector<std::uint8_t> bytes(huge.begin(), huge.end());
    const std::optional<UniqueHIcon> fromBytes = LoadEntryIconFromBytes(L"icon.png", bytes);
    EXPECT_TRUE(!fromBytes || !*fromBytes);

    // At the limit a picture is still drawn.
    const std::wstring atLimit =
        temp.Write(L"limit.png", PictureFiles::Png(1024, 2, [](int x, int) { return x < 512 ? Red : Blue; }));
    UniqueHIcon icon = LoadEntryIcon(atLimit);
    ASSERT_TRUE(icon);
    std::optional<IconParts> parts = PartsOf(icon.Get());
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->At(0, 0), RgbOf(Red));
    EXPECT_EQ(parts->At(31, 31), RgbOf(Blue));
}

TEST(EntryIconPicture, TransparencyIsNotKept) {
    TempFolder temp;
    const std::wstring file = (temp.Path() / L"see-through.png").wstring();
    // A clear picture with an opaque blue square in the middle.
    SavePicture(file, 16, 16, [](int x, int y) { return x >= 4 && x < 12 && y >= 4 && y < 12 ? Blue : Clear; },
                L"image/png");

    UniqueHIcon icon = LoadEntryIcon(file);
    ASSERT_TRUE(icon);
    std::optional<IconParts> parts = PartsOf(icon.Get());
    ASSERT_TRUE(parts);
    ASSERT_TRUE(Is32By32(icon.Get()));
    ASSERT_EQ(parts->mask.size(), 32u * 32u);
    for (Rgb pixel : parts->mask) ASSERT_EQ(pixel, Black) << "a mask pixel lets the background through";

    // Drawn over white, nothing of the white shows: the clear part has the
    // icon's own colour, and the square stays blue.
    const std::vector<Rgb> drawn = DrawnOnWhite(icon.Get());
    ASSERT_EQ(drawn.size(), 32u * 32u);
    for (size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_NE(drawn[i], White) << "pixel " << i % 32 << ", " << i / 32 << " is see-through";
        ASSERT_EQ(drawn[i], parts->colour[i]) << "pixel " << i % 32 << ", " << i / 32;
    }
    EXPECT_EQ(drawn[16 * 32 + 16], RgbOf(Blue));
}

// A picture type chosen by the extension, never by the content: a valid
// picture under another extension is left to the shell, and so is a picture
// file that does not decode.
TEST(EntryIconPicture, OtherFilesGetTheShellsIcon) {
    TempFolder temp;
    const std::wstring greenPng = (temp.Path() / L"green.png").wstring();
    SavePicture(greenPng, 16, 16, [](int, int) { return Green; }, L"image/png");
    const std::wstring photo = (temp.Path() / L"photo.jpg").wstring();
    SavePicture(photo, 16, 16, [](int, int) { return Green; }, L"image/jpeg");
    std::string pngBytes;
    {
        std::ifstream in(fs::path(greenPng), std::ios::binary);
        pngBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(pngBytes.size(), 40u);

    struct Case {
        std::wstring file;
        bool skipShellIcon;
    } cases[] = {
        {photo, false},
        {temp.Write(L"png-inside.jpg", pngBytes), false},
        {temp.Write(L"png-inside.JPEG", pngBytes), false},
        {temp.Write(L"png-inside.txt", pngBytes), false},
        {temp.Write(L"png-inside", pngBytes), false},
        {temp.Write(L"png-inside.exe", pngBytes), true},
        {temp.Write(L"png-inside.dll", pngBytes), true},
        // Damaged pictures.
        {temp.Write(L"empty.png", ""), false},
        {temp.Write(L"text.png", "this is not a picture"), false},
        {temp.Write(L"cut-short.png", pngBytes.substr(0, pngBytes.size() / 2)), false},
        {temp.Write(L"header-only.png", pngBytes.substr(0, 33)), false},
        {temp.Write(L"png-inside.gif", "GIF89a" + pngBytes.substr(6)), false},
        {(temp.Path() / L"missing.png").wstring(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file);
        UniqueHIcon icon = LoadEntryIcon(c.file);
        EXPECT_EQ(static_cast<bool>(icon), ShellGivesAnEntryIcon(c.file, c.skipShellIcon));
        if (!icon) continue;
        std::optional<IconParts> parts = PartsOf(icon.Get());
        ASSERT_TRUE(parts);
        EXPECT_TRUE(Is32By32(icon.Get()));
        const std::vector<Rgb> drawn = DrawnOnWhite(icon.Get());
        EXPECT_NE(std::count(drawn.begin(), drawn.end(), RgbOf(Green)), static_cast<std::ptrdiff_t>(drawn.size()))
            << "the file was read as a picture";
    }
}

// --- Pictures in memory ---------------------------------------------------------

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out) << "fixture not written";
}

// The icon of a file holding the bytes, pixel for pixel, mask included.
void ExpectIconOfAFileHolding(HICON fromBytes, const std::wstring& name, const std::vector<std::uint8_t>& bytes) {
    TempFolder temp;
    const fs::path file = temp.Path() / name;
    WriteBytes(file, bytes);
    const UniqueHIcon fromFile = LoadEntryIcon(file.wstring());
    ASSERT_EQ(static_cast<bool>(fromBytes), static_cast<bool>(fromFile));
    if (!fromFile) return;
    const std::optional<IconParts> a = PartsOf(fromBytes);
    const std::optional<IconParts> b = PartsOf(fromFile.Get());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->height, b->height);
    EXPECT_EQ(a->colour, b->colour);
    EXPECT_EQ(a->mask, b->mask);
}

// Whether the bytes gave an icon in memory (inMemory, when given, says
// whether they must); where they did, it is the icon of their file.
bool ExpectIconOfItsFile(const std::wstring& name, const std::vector<std::uint8_t>& bytes,
                         std::optional<bool> inMemory) {
    SCOPED_TRACE(testing::Message() << fs::path(name).string());
    const std::optional<UniqueHIcon> fromBytes = LoadEntryIconFromBytes(name, bytes);
    if (inMemory) EXPECT_EQ(fromBytes.has_value(), *inMemory);
    if (!fromBytes) return false;
    ExpectIconOfAFileHolding(fromBytes->Get(), name, bytes);
    return true;
}

TEST(EntryIconFromBytes, PicturesThatDecodeGiveTheIconOfTheirFile) {
    auto halves = [](int x, int y) { return x < 5 ? Red : (y < 3 ? Green : Blue); };
    auto encoded = [&](const wchar_t* mimeType, int width, int height) {
        return Bytes(PictureFiles::Encode(mimeType, width, height, halves, 0));
    };
    const std::vector<std::uint8_t> png = encoded(L"image/png", 11, 7);
    std::vector<std::uint8_t> damaged = png;
    damaged.resize(damaged.size() / 2);
    struct Case {
        const wchar_t* name;
        std::vector<std::uint8_t> bytes;
        bool inMemory;  // else only a file gives its icon
    } cases[] = {
        {L"logo.png", png, true},
        {L"LOGO.PNG", encoded(L"image/png", 64, 40), true},
        {L"logo.gif", encoded(L"image/gif", 9, 33), true},
        {L"logo.bmp", encoded(L"image/bmp", 32, 32), true},
        {L"logo.tif", encoded(L"image/tiff", 3, 2), true},  // no icon, from bytes or file: never decoded
        {L"logo.gif", png, true},  // GDI+ goes by the content, not the name
        {L"logo.jpg", encoded(L"image/jpeg", 16, 16), false},  // no picture by its name: the shell's icon
        {L"logo.ico", Bytes(IconFile({{32, Red}, {16, Blue}})), true},
        {L"logo.png", damaged, false},
        {L"logo.png", {}, false},
        {L"logo.png", Bytes("not a picture"), false},
        {L"logo", png, false},
    };
    for (const Case& c : cases) ExpectIconOfItsFile(c.name, c.bytes, c.inMemory);
}

TEST(EntryIconFromBytes, IconFilesGiveTheIconOfTheirFileOrNoneAsItDoes) {
    std::string cutShort = IconFile({{32, Blue}});
    cutShort.resize(6 + 16 + 100);
    std::string badOffset = IconFile({{32, Blue}});
    badOffset[6 + 12] = '\x7f';
    badOffset[6 + 15] = '\x7f';
    std::string hugeSize = IconFile({{32, Blue}});
    hugeSize[6 + 11] = '\x7f';
    std::string claimsMore = IconFile({{32, Blue}});
    claimsMore[4] = 2;
    // Directories that disagree with their images: the loaders may go by either.
    std::string fewerBits = IconFile({{32, Green}, {32, Red}});
    fewerBits[6 + 6] = 8;
    std::string otherSize = IconFile({{16, Green}, {32, Red}});
    otherSize[6] = 32;
    otherSize[6 + 1] = 32;
    std::string png = IconFile({{32, Blue}});
    png.replace(6 + 16, 4, "\x89PNG");
    const struct {
        std::string bytes;
        bool inMemory;
    } cases[] = {
        {IconFile({{32, Red}}), true},
        {IconFile({{16, Red}, {32, Blue}}), true},
        {IconFile({{48, Green}, {32, Blue}, {16, Red}}), true},
        {IconFile({{32, Green}, {32, Red}}), true},
        {IconFile({{16, Red}}), true},  // no fitting image: no icon, from the directory alone
        {IconFile({{48, Green}, {256, Blue}}), true},
        {IconFile({}), true},
        {"", true},
        {"not an icon file", true},
        {claimsMore, false},  // images read as entries past the directory's end
        {cutShort, false},
        {badOffset, false},
        {hugeSize, false},
        {fewerBits, false},
        {otherSize, false},
        {png, false},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const std::wstring name = L"case" + std::to_wstring(n) + (n % 2 ? L".ico" : L".ICO");
        ExpectIconOfItsFile(name, Bytes(cases[n].bytes), cases[n].inMemory);
    }
}

// Every file the real add-ons' archives hold that comes out whole, named by
// its archive and its place inside.
struct ArchivedFile {
    std::string archive;
    std::string name;
    std::vector<std::uint8_t> bytes;
};
std::vector<ArchivedFile> RealAddOnFiles() {
    std::vector<ArchivedFile> files;
    for (const auto& file : fs::directory_iterator(fs::path(QUILLMERE_REAL_FIXTURES) / L"firefox-xpi")) {
        if (file.path().extension() != L".xpi") continue;
        std::ifstream in(file.path(), std::ios::binary);
        const std::vector<std::uint8_t> archive{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::optional<ZipReader::Directory> directory = ZipReader::ReadDirectory(archive);
        if (!directory) continue;
        for (const ZipReader::Item& item : directory->items) {
            if (item.IsFolder()) continue;
            ZipReader::Extracted extracted = ZipReader::Extract(archive, *directory, item);
            if (extracted.fault != ZipReader::Fault::None) continue;
            files.push_back({file.path().filename().string(), item.name, std::move(extracted.data)});
        }
    }
    return files;
}

TEST(EntryIconFromBytes, ThePicturesOfRealAddOnsGiveTheIconsOfTheirFiles) {
    int pictures = 0;
    for (const ArchivedFile& file : RealAddOnFiles()) {
        const std::string leaf(ZipReader::LeafName(file.name));
        if (!ZipReader::IsPlainFileName(leaf)) continue;
        const std::wstring name = fs::path(leaf).wstring();
        if (IconRules::ClassifyIconSource(name) != IconRules::IconSource::Picture) continue;
        SCOPED_TRACE(file.archive + " " + file.name);
        // Some are no pictures at all (a Mac's resource forks under a picture's name).
        if (ExpectIconOfItsFile(name, file.bytes, std::nullopt)) ++pictures;
    }
    EXPECT_GE(pictures, 20) << "the real add-ons hold many pictures";
}

// The PNG decoder against GDI+ on the pictures real add-ons and the real
// browser carry: the same pixels, alpha and all, for every picture the
// decoder reads. Most of them it reads; the rest go to GDI+ anyway.
TEST(EntryIconFromBytes, ThePngDecoderReadsRealPicturesAsGdiPlusDoes) {
    ASSERT_TRUE(GdiPlus::Started());
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> pictures;
    for (const auto& file : fs::recursive_directory_iterator(fs::path(QUILLMERE_TEST_FIXTURES))) {
        if (file.path().extension() != L".png") continue;
        std::ifstream in(file.path(), std::ios::binary);
        pictures.emplace_back(file.path().filename().string(), std::vector<std::uint8_t>{
                                  std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }
    for (ArchivedFile& file : RealAddOnFiles()) {
        if (file.name.size() >= 4 && file.name.substr(file.name.size() - 4) == ".png")
            pictures.emplace_back(file.archive + " " + file.name, std::move(file.bytes));
    }
    int compared = 0;
    for (const auto& [name, bytes] : pictures) {
        SCOPED_TRACE(name);
        const std::optional<PngPicture::Pixels> ours = PngPicture::Decode(bytes);
        if (!ours) continue;
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        ASSERT_NE(memory, nullptr);
        std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(GlobalLock(memory)));
        GlobalUnlock(memory);
        IStream* stream = nullptr;
        ASSERT_EQ(CreateStreamOnHGlobal(memory, TRUE, &stream), S_OK);
        Gdiplus::Bitmap theirs(stream);
        stream->Release();
        ASSERT_EQ(theirs.GetLastStatus(), Gdiplus::Ok) << "GDI+ cannot read what the decoder read";
        ASSERT_EQ(theirs.GetWidth(), ours->width);
        ASSERT_EQ(theirs.GetHeight(), ours->height);
        int differing = 0;
        for (std::uint32_t y = 0; y < ours->height; ++y) {
            for (std::uint32_t x = 0; x < ours->width; ++x) {
                Gdiplus::Color colour;
                theirs.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &colour);
                const std::uint32_t mine = ours->argb[y * ours->width + x];
                // A clear pixel has no colour worth comparing.
                if (colour.GetValue() != mine && !(colour.GetAlpha() == 0 && (mine >> 24) == 0)) ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
        ++compared;
    }
    EXPECT_GE(compared, 20) << "of " << pictures.size() << " real pictures";
}

}  // namespace
