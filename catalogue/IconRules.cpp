/*
 * Sorts a path by its extension into a way of reading its icon, checks an icon's size, and picks
 * an image's size out of an icon directory. The three functions share no state and open no file:
 * the caller passes in the path, the measured size or the directory's bytes.
 */
#include "catalogue/IconRules.h"

#include <cstdlib>
#include <string>

#include "system/FileRules.h"

namespace IconRules {

IconSource ClassifyIconSource(std::wstring_view path) {
    const std::wstring extension = FileRules::LowerExtension(path);
    if (extension == L".ico") return IconSource::IconFile;
    if (extension == L".exe" || extension == L".dll") return IconSource::ProgramFile;
    for (const wchar_t* picture : {L".png", L".gif", L".bmp"}) {
        if (extension == picture) return IconSource::Picture;
    }
    for (const wchar_t* refused : {L".tif", L".tiff", L".emf", L".wmf"}) {
        if (extension == refused) return IconSource::Refused;
    }
    return IconSource::Other;
}

bool SizeRulePasses(int width, int height) noexcept { return width == EntryIconSize && height == EntryIconSize; }

std::optional<IconImageSize> BestIconImage(std::span<const std::uint8_t> directory, int wantedWidth,
                                           int wantedHeight) {
    auto word = [&](std::size_t at) { return directory[at] | (directory[at + 1] << 8); };
    // The length test stands first because word() does not check its bounds; the count at bytes 4
    // and 5 is covered by it too.
    if (directory.size() < 6 || word(0) != 0 || word(2) != 1) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(word(4));
    if (count == 0 || directory.size() < 6 + 16 * count) return std::nullopt;

    std::optional<IconImageSize> best;
    int bestDistance = 0;
    int bestBits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const int width = directory[entry] == 0 ? 256 : directory[entry];  // 0 stands for 256
        const int height = directory[entry + 1] == 0 ? 256 : directory[entry + 1];
        const int bits = word(entry + 6);
        const int distance = std::abs(width - wantedWidth) + std::abs(height - wantedHeight);
        // For a wanted 32 x 32, images of 16 x 16 and 48 x 48 both lie at distance 32, so the
        // deeper one wins; at equal depth the earlier entry stays.
        if (!best || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = IconImageSize{width, height};
            bestDistance = distance;
            bestBits = bits;
        }
    }
    return best;
}

}  // namespace IconRules
