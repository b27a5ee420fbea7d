// Random prefs.js texts: reading the toolbar state never fails badly, a
// string literal read lies within the text and ends with its quote, and a
// widget id is made of the characters Firefox keeps.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "catalogue/FirefoxToolbar.h"

using namespace FirefoxAddons;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto literal = ReadJsString(text)) {
        if (literal->length < 2 || literal->length > size || text[literal->length - 1] != text[0]) std::abort();
    }
    const auto widgets = PlacedWidgets(Bytes(data, size));
    if (!widgets) return 0;
    for (const std::wstring& widget : *widgets) {
        const std::wstring id = WidgetId(widget);
        if (!id.ends_with(L"-browser-action")) std::abort();
        for (wchar_t c : id) {
            if (!((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'-' || c == L'_')) std::abort();
        }
    }
    return 0;
}
