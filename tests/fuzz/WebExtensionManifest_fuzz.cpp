// Random manifest.json texts: reading never fails badly, the icon chosen is
// one of the manifest's own, and the messages folder is a plain name.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "catalogue/WebExtensionManifest.h"

using namespace FirefoxAddons;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto manifest = ParseWebExtensionManifest(Bytes(data, size));
    if (!manifest) return 0;
    const std::wstring icon = ChooseWebExtensionIcon(manifest->icons);
    bool fits = false, chosenIsOwn = icon.empty();
    for (const auto& [name, path] : manifest->icons) {
        if (path == icon) chosenIsOwn = true;
        bool digits = !name.empty() && name.size() <= 6;
        for (wchar_t c : name) digits = digits && c >= L'0' && c <= L'9';
        fits = fits || (digits && !path.empty());
    }
    if (!chosenIsOwn || fits == icon.empty()) std::abort();
    if (const auto folder = MessagesFolder(*manifest)) {
        if (folder->empty()) std::abort();
        for (wchar_t c : *folder) {
            if (c == L'.' || c == L'/' || c == L'\\' || c == L':' || c < 0x20) std::abort();
        }
    }
    return 0;
}
