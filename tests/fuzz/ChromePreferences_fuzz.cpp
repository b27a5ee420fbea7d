// Random Preferences texts and ids: reading never fails badly and comes out
// as the tree reader's did, and the edit touches no line other than the ones
// it reports.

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
    const std::string id(reinterpret_cast<const char*>(data + 1), idLength);
    const std::uint8_t* text = data + 1 + idLength;
    const std::size_t textSize = size - 1 - idLength;

    ParsePreferences(Bytes(text, textSize));
    const std::string_view utf8(reinterpret_cast<const char*>(text), textSize);
    const std::string copy(utf8);
    const auto tree = PreferencesTree::Read(copy);
    // Each parse changes the text it reads: each gets a copy of its own.
    std::string forPlain = copy, forDispatch = copy, forSse2 = copy;
    std::vector<std::optional<Preferences>> reads = {PreferencesParsers::Plain(forPlain.data()),
                                                     ReadPreferencesText(forDispatch.data(), forDispatch.size())};
    // The SSE2 parser alone lets control characters 0x1A to 0x1F through in strings.
    if (!PreferencesParsers::LateControlBytes(copy.data(), copy.size())) {
        reads.push_back(PreferencesParsers::Sse2(forSse2.data()));
    }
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

    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < textSize; ++i) {
        if (text[i] == '\n') {
            lines.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(text[i]);
        }
    }
    lines.push_back(current);

    const std::vector<std::string> before = lines;
    const EditReport report = EditLines(lines, id);

    // Rebuild the expected result from the report alone.
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < before.size(); ++k) {
        if (report.block && k >= report.block->first && k <= report.block->second) continue;
        std::string line = before[k];
        if (report.idsLine == k) line = RemoveIdFromLine(line, id);
        if (report.toolbarLine == k) line = RemoveIdFromLine(line, id);
        expected.push_back(line);
    }
    if (report.commaLine) {
        std::string& line = expected[*report.commaLine];
        std::size_t end = line.find_last_not_of(" \t");
        if (end == std::string::npos || line[end] != ',') std::abort();
        line.erase(end, 1);
    }
    if (expected != lines) std::abort();
    return 0;
}
