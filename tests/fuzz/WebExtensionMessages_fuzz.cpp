// Random messages.json texts and placeholders: translating never fails
// badly, and where the file names each message once (in any letter case)
// with one "message", a whole-text placeholder translates exactly as the
// Chrome lookup finds it.
//
// The first byte's low four bits give the name's length; the name's bytes
// follow, then the file.

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "catalogue/ChromeRules.h"
#include "catalogue/WebExtensionManifest.h"
#include "system/XString.h"

using namespace FirefoxAddons;

namespace {

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Whether no name occurs twice (in any letter case) and no entry has two "message" members.
bool NamesEachOnce(const std::string& text) {
    rapidjson::Document document;
    document.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                   rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseIterativeFlag>(text.c_str());
    if (document.HasParseError() || !document.IsObject()) return true;
    std::set<std::string> names;
    const rapidjson::Value& root = document;
    for (auto it = root.MemberBegin(); it != root.MemberEnd(); ++it) {
        if (!names.insert(Lower(std::string(it->name.GetString(), it->name.GetStringLength()))).second) return false;
        if (!it->value.IsObject()) continue;
        int messages = 0;
        for (auto m = it->value.MemberBegin(); m != it->value.MemberEnd(); ++m) {
            messages += std::string_view(m->name.GetString(), m->name.GetStringLength()) == "message";
        }
        if (messages > 1) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t nameLength = std::min<std::size_t>(data[0] & 15, size - 1);
    const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
    const Bytes file(data + 1 + nameLength, size - 1 - nameLength);
    const std::wstring wideName = XString::FromUtf8(name);

    // Any text: one without a placeholder comes back as it was.
    const std::wstring text = Localize(wideName, file);
    if (wideName.find(L"__MSG_") == std::wstring::npos && text != wideName) std::abort();

    bool plain = !name.empty();
    for (char c : name) {
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@');
    }
    if (!plain) return 0;  // "_" in a name may end it early; the Chrome lookup has no such rule
    const std::wstring placeholder = L"__MSG_" + wideName + L"__";
    const std::wstring translated = Localize(placeholder, file);
    const std::size_t mark = file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF ? 3 : 0;
    // The Chrome lookup's parser also passes over the bytes of a mark one by
    // one (a lone 0xEF, say) where the text starts; this reader refuses them.
    if (file.size() > mark && (file[mark] == 0xEF || file[mark] == 0xBB || file[mark] == 0xBF)) return 0;
    if (!NamesEachOnce(std::string(reinterpret_cast<const char*>(file.data()) + mark, file.size() - mark))) return 0;
    if (translated != ChromeRules::FindMessage(file, name).value_or(placeholder)) std::abort();
    return 0;
}
