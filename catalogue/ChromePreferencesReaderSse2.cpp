// The Preferences parser built with RapidJSON's SSE2 scanning of strings and
// blanks, for processors that have SSE2 (the program also runs on ones that
// do not). This file alone is compiled for SSE2, and its RapidJSON lives in a
// namespace of its own, so that none of its code can stand in for the plain
// build's.

#define RAPIDJSON_SSE2
#define RAPIDJSON_NAMESPACE quillmere_rapidjson_sse2
#define RAPIDJSON_NAMESPACE_BEGIN namespace quillmere_rapidjson_sse2 {
#define RAPIDJSON_NAMESPACE_END }

#include <rapidjson/reader.h>

#include <utility>

#include "catalogue/ChromePreferencesHandler.h"
#include "catalogue/ChromePreferencesReader.h"

namespace ChromeRules::PreferencesParsers {

std::optional<Preferences> Sse2(char* text) {
    namespace json = quillmere_rapidjson_sse2;
    // The same lenient reading as the plain build's.
    constexpr unsigned kLenient = json::kParseCommentsFlag | json::kParseTrailingCommasFlag |
                                  json::kParseStopWhenDoneFlag | json::kParseNanAndInfFlag |
                                  json::kParseIterativeFlag | json::kParseInsituFlag;
    json::InsituStringStream stream(text);
    PreferencesHandler handler;
    json::Reader reader;
    if (reader.Parse<kLenient>(stream, handler).IsError()) return std::nullopt;
    return std::move(handler.Result());
}

}  // namespace ChromeRules::PreferencesParsers
