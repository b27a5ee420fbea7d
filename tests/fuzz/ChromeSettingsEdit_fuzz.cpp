// Random settings files and ids: wherever RapidJSON, with the reader's
// lenient rules, reads the file, the edit's result reads as the file's tree
// with exactly the id's members and elements taken out (and the id put in
// "external_uninstalls" when asked), and nothing else of the file changed.
//
// The first byte chooses: bit 0 adds the id to "external_uninstalls", bit 1
// writes the text as UTF-16LE with its mark, bits 2 to 4 give the id's length;
// the id's bytes follow, then the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ChromeSettingsEdit.h"
#include "support/SettingsEditOracle.h"
#include "system/XString.h"

using namespace ChromeRules;
namespace Oracle = SettingsEditOracle;

namespace {

// Whether b is a with some bytes left out.
bool LeavesOut(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < a.size() && j < b.size(); ++i) {
        if (a[i] == b[j]) ++j;
    }
    return j == b.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool add = (data[0] & 1) != 0;
    const bool utf16 = (data[0] & 2) != 0;
    const std::size_t idLength = std::min<std::size_t>((data[0] >> 2) & 7, size - 1);
    const std::string id(reinterpret_cast<const char*>(data + 1), idLength);
    std::vector<std::uint8_t> file(data + 1 + idLength, data + size);
    if (utf16) {
        const std::u16string units =
            XString::ToUtf16(XString::FromUtf8(std::string_view(reinterpret_cast<const char*>(file.data()), file.size())));
        file = {0xFF, 0xFE};
        for (char16_t unit : units) {
            file.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            file.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    }

    const auto before = Oracle::Parse(Oracle::TextOf(file));
    const bool oddUtf16 = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xFE && file.size() % 2 != 0;
    // Only a UTF-8 id names anything.
    const bool named = XString::ToUtf8(XString::FromUtf8(id)) == id;
    SettingsEdit edit;
    bool recorded = false;
    try {
        edit = RemoveExtensionFromSettings(file, id, add);
        recorded = RecordsExtension(file, id);
    } catch (const PreferencesReadError&) {
        // Refused: right for what the reader refuses, for nesting past the
        // limit and for UTF-16 of an odd length (which the reader cuts short).
        if (before && !oddUtf16 && Oracle::Depth(*before) <= kMaxSettingsDepth) std::abort();
        return 0;
    }
    if (oddUtf16) std::abort();
    if (!before) return 0;  // read where RapidJSON is stricter (numbers too large for a double)

    if (edit.stillRecorded) std::abort();
    if (!edit.changed && edit.bytes != file) std::abort();
    if (!add && !LeavesOut(file, edit.bytes)) std::abort();  // a removal only ever leaves bytes out
    if (utf16 && (edit.bytes.size() < 2 || edit.bytes[0] != 0xFF || edit.bytes[1] != 0xFE)) std::abort();

    const auto after = Oracle::Parse(Oracle::TextOf(edit.bytes));
    if (!after) std::abort();
    const auto expected = Oracle::Parse(Oracle::TextOf(file));
    const auto removedOnly = Oracle::Parse(Oracle::TextOf(file));
    if (named) {
        Oracle::Apply(*expected, id, add);
        Oracle::Apply(*removedOnly, id, false);
    }
    if (!Oracle::Same(*after, *expected)) std::abort();
    if (edit.changed == Oracle::Same(*expected, *before)) std::abort();
    if (recorded == Oracle::Same(*removedOnly, *before)) std::abort();
    if (RecordsExtension(edit.bytes, id)) std::abort();
    // The members it names are what it did: a removal named exactly when
    // the file recorded the id, something named exactly when it changed.
    const bool namesRemoval =
        std::any_of(edit.members.begin(), edit.members.end(), [](const PlanMemberChange& m) { return !m.added; });
    if (namesRemoval != recorded || edit.changed == edit.members.empty()) std::abort();
    return 0;
}
