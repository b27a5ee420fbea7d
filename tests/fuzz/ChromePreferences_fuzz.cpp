// Random Preferences texts: reading never fails badly and comes out as the
// tree reader's did. The first byte says how many bytes after it to pass over
// before the text (they held an id for an edit once), so that the kept corpus
// reads as it did.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ChromePreferencesReader.h"
#include "catalogue/ChromeRules.h"
#include "support/PreferencesTree.h"

using namespace ChromeRules;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t idLength = std::min<std::size_t>(data[0] % 24, size - 1);
    const std::uint8_t* text = data + 1 + idLength;
    const std::size_t textSize = size - 1 - idLength;

    ParsePreferences(Bytes(text, textSize));
    const std::string_view utf8(reinterpret_cast<const char*>(text), textSize);
    const std::string copy(utf8);
    const auto tree = PreferencesTree::Read(copy);
    // Each parse changes the text it reads: each gets a copy of its own.
    std::string inPlace = copy;
    const std::vector<std::optional<Preferences>> reads = {ReadPreferencesText(inPlace.data(), inPlace.size())};
    for (const auto& read : reads) {
        if (read.has_value() != tree.has_value()) std::abort();
        if (!tree) continue;
        if (read->toolbarIds != tree->toolbarIds || read->extensions.size() != tree->extensions.size()) std::abort();
        for (std::size_t i = 0; i < tree->extensions.size(); ++i) {
            const Extension& a = read->extensions[i];
            const Extension& b = tree->extensions[i];
            if (a.id != b.id || a.path != b.path || a.name != b.name || a.description != b.description ||
                a.icon != b.icon) {
                std::abort();
            }
        }
    }

    return 0;
}
