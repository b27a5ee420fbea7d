#include "catalogue/ChromePreferencesReader.h"

#include <rapidjson/reader.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "catalogue/ChromePreferencesHandler.h"
#include "catalogue/JsonReading.h"

namespace ChromeRules {

// Read in place, on a copy the reader may change.
constexpr unsigned kInPlace = JsonReading::kLenientSettings | rapidjson::kParseInsituFlag;

namespace PreferencesParsers {

bool HasSse2() {
#if defined(__i386__) || defined(__x86_64__)
    static const bool sse2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return sse2;
#else
    return false;
#endif
}

bool LateControlBytes(const char* text, std::size_t length) {
    auto late = [](char c) { return c >= 0x1A && c <= 0x1F; };
    std::size_t i = 0;
    // Four bytes at a time past words without any byte below 0x20 (most).
    for (; i + 4 <= length; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, text + i, 4);
        if (((word - 0x20202020u) & ~word & 0x80808080u) == 0) continue;
        if (late(text[i]) || late(text[i + 1]) || late(text[i + 2]) || late(text[i + 3])) return true;
    }
    for (; i < length; ++i) {
        if (late(text[i])) return true;
    }
    return false;
}

std::optional<Preferences> Plain(char* text) {
    // Comments, trailing commas, NaN and infinities pass; the first complete value is the text, read in place.
    rapidjson::InsituStringStream stream(text);
    PreferencesHandler handler;
    rapidjson::Reader reader;
    if (reader.Parse<kInPlace>(stream, handler).IsError()) return std::nullopt;
    return std::move(handler.Result());
}

}  // namespace PreferencesParsers

std::optional<Preferences> ReadPreferencesText(char* text, std::size_t length) {
    using namespace PreferencesParsers;
    return HasSse2() && !LateControlBytes(text, length) ? Sse2(text) : Plain(text);
}

std::optional<Extension> ReadManifestText(std::string_view text) {
    std::string copy(text);
    rapidjson::InsituStringStream stream(copy.data());
    PreferencesHandler handler(PreferencesHandler::Reads::Manifest);
    rapidjson::Reader reader;
    if (reader.Parse<kInPlace>(stream, handler).IsError()) return std::nullopt;
    Extension& extension = handler.Result().extensions.front();
    if (!extension.hasManifest) return std::nullopt;
    return std::move(extension);
}

std::optional<Preferences> ReadPreferencesText(std::string_view text) {
    std::string copy(text);
    return ReadPreferencesText(copy.data(), copy.size());
}

}  // namespace ChromeRules
