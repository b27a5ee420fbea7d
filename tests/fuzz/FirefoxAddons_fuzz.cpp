// Random extensions.json texts: reading never fails badly, every add-on read
// has an id, and taking the first one out with the edit leaves the list read
// back the same without it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "catalogue/FirefoxAddons.h"
#include "catalogue/FirefoxAddonsEdit.h"
#include "system/XString.h"

using namespace FirefoxAddons;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes file(data, size);
    const auto addons = ParseAddons(file);
    if (!addons) return 0;
    for (const Addon& addon : *addons) {
        if (addon.id.empty()) std::abort();
        if (IsTaken(addon) && (addon.type != L"extension" || addon.path.empty())) std::abort();
        // An id of bytes that are not UTF-8 reads as U+FFFD, which other bytes may read as too.
        if (addon.id.find(L'\uFFFD') != std::wstring::npos) return 0;
    }
    if (addons->empty()) return 0;
    const std::wstring gone = addons->front().id;
    AddonsEdit edit;
    try {
        edit = RemoveAddon(file, XString::ToUtf8(gone));
    } catch (const ChromeRules::PreferencesReadError&) {
        std::abort();  // what the reader takes, the edit takes
    }
    if (!edit.changed) std::abort();
    const auto left = ParseAddons(edit.bytes);
    if (!left) std::abort();
    std::vector<std::wstring> expected, got;
    for (const Addon& addon : *addons) {
        if (addon.id != gone) expected.push_back(addon.id);
    }
    for (const Addon& addon : *left) got.push_back(addon.id);
    if (got != expected) std::abort();
    return 0;
}
