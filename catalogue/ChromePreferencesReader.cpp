#include "catalogue/ChromePreferencesReader.h"

#include <rapidjson/reader.h>

#include <string>
#include <utility>

#include "catalogue/ChromePreferencesHandler.h"

namespace ChromeRules {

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

std::optional<Preferences> Plain(const char* text) {
    // Comments, trailing commas, NaN and infinities pass; the first complete value is the text.
    constexpr unsigned kLenient = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag |
                                  rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNanAndInfFlag |
                                  rapidjson::kParseIterativeFlag;
    rapidjson::StringStream stream(text);
    PreferencesHandler handler;
    rapidjson::Reader reader;
    if (reader.Parse<kLenient>(stream, handler).IsError()) return std::nullopt;
    return std::move(handler.Result());
}

}  // namespace PreferencesParsers

std::optional<Preferences> ReadPreferencesText(const char* text) {
    return PreferencesParsers::HasSse2() ? PreferencesParsers::Sse2(text) : PreferencesParsers::Plain(text);
}

std::optional<Preferences> ReadPreferencesText(std::string_view text) { return ReadPreferencesText(std::string(text).c_str()); }

}  // namespace ChromeRules
