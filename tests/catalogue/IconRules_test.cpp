#include "catalogue/IconRules.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using IconRules::IconSource;

TEST(IconRules, SourceFollowsTheExtensionInAnyCase) {
    struct Case {
        const wchar_t* path;
        IconSource source;
    } cases[] = {
        {L"c:\\icons\\Toolbar.ICO", IconSource::IconFile},
        {L"toolbar.ico", IconSource::IconFile},
        {L"c:\\Program Files\\Bar\\bar.EXE", IconSource::ProgramFile},
        {L"c:\\bar\\helper.Dll", IconSource::ProgramFile},
        {L"c:\\bar\\logo.Png", IconSource::Picture},
        {L"logo.gif", IconSource::Picture},
        {L"logo.BMP", IconSource::Picture},
        // Formats no icon is read from: not even the shell is asked.
        {L"logo.tif", IconSource::Refused},
        {L"logo.TIFF", IconSource::Refused},
        {L"logo.emf", IconSource::Refused},
        {L"c:\\bar\\logo.png.WMF", IconSource::Refused},
        // JPEG is left to the shell on purpose.
        {L"photo.jpg", IconSource::Other},
        {L"photo.JPEG", IconSource::Other},
        {L"archive.tar.GZ", IconSource::Other},
        // Only the last extension counts.
        {L"logo.png.exe", IconSource::ProgramFile},
        {L"bar.exe.png", IconSource::Picture},
        {L"c:\\bar\\noextension", IconSource::Other},
        // A dot in a folder name is not an extension of the file.
        {L"c:\\a.png\\file", IconSource::Other},
        {L"c:\\a.ico/file", IconSource::Other},
        {L"c:\\a.b\\file", IconSource::Other},
        // Near misses of the known extensions.
        {L"logo.pn", IconSource::Other},
        {L"logo.pngx", IconSource::Other},
        {L"logo.icon", IconSource::Other},
        {L"c:\\bar\\png", IconSource::Other},
        {L"c:\\bar\\.png", IconSource::Picture},
        {L"c:\\bar\\logo.", IconSource::Other},
        {L"", IconSource::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IconRules::ClassifyIconSource(c.path), c.source) << c.path;
    }
}

TEST(IconRules, OnlyExactlyTheEntrySizePasses) {
    struct Case {
        int width;
        int height;
        bool passes;
    } cases[] = {
        {32, 32, true}, {16, 16, false}, {48, 48, false}, {32, 16, false}, {16, 32, false},
        {32, 64, false}, {31, 32, false}, {33, 33, false}, {0, 0, false},   {-32, -32, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IconRules::SizeRulePasses(c.width, c.height), c.passes) << c.width << " x " << c.height;
    }
}

}  // namespace

namespace {
std::vector<std::uint8_t> Directory(const std::vector<std::pair<int, int>>& images) {  // size, bit count
    std::vector<std::uint8_t> bytes = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
    for (const auto& [size, bits] : images) {
        const std::uint8_t side = size == 256 ? 0 : static_cast<std::uint8_t>(size);
        const std::uint8_t entry[16] = {side, side, 0, 0, 1, 0, static_cast<std::uint8_t>(bits), 0,
                                        40, 0, 0, 0, 22, 0, 0, 0};
        bytes.insert(bytes.end(), entry, entry + 16);
    }
    return bytes;
}
}  // namespace

TEST(IconRules, BestIconImageIsTheNearestInSize) {
    struct Case {
        std::vector<std::pair<int, int>> images;
        int width;  // 0: none
    } cases[] = {
        {{{16, 32}, {32, 32}, {48, 32}}, 32},
        {{{48, 32}, {16, 32}}, 48},   // equally far: the first of equal depth stays
        {{{16, 8}, {48, 32}}, 48},    // equally far: the deeper colours win
        {{{16, 32}}, 16},
        {{{256, 32}, {64, 32}}, 64},  // 0 in the directory stands for 256
        {{{256, 32}}, 256},
    };
    for (const auto& c : cases) {
        auto best = IconRules::BestIconImage(Directory(c.images), 32, 32);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->width, c.width);
        EXPECT_EQ(best->height, c.width);
    }
}

TEST(IconRules, NoIconDirectoryNoImage) {
    auto good = Directory({{32, 32}});
    EXPECT_FALSE(IconRules::BestIconImage({}, 32, 32));
    EXPECT_FALSE(IconRules::BestIconImage(std::span(good.data(), 5), 32, 32));
    EXPECT_FALSE(IconRules::BestIconImage(std::span(good.data(), good.size() - 1), 32, 32));  // entry cut short
    auto cursor = good;
    cursor[2] = 2;  // a cursor file, not an icon file
    EXPECT_FALSE(IconRules::BestIconImage(cursor, 32, 32));
    auto none = Directory({});
    EXPECT_FALSE(IconRules::BestIconImage(none, 32, 32));
}
