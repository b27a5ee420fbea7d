// The Preferences parser built with RapidJSON's SSE2 scanning of strings and
// blanks, for processors that have SSE2 (the program also runs on ones that
// do not). Only the code defined below the target switch is built for SSE2:
// the standard library's templates and the handler are defined above it, so
// their copies here are the same plain code as everywhere else and the linker
// may keep any of them. RapidJSON lives in a namespace of its own here, so
// none of its SSE2 code can stand in for the plain build's.

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "catalogue/ChromePreferencesHandler.h"
#include "catalogue/ChromePreferencesReader.h"

#if defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

#define RAPIDJSON_SSE2
#define RAPIDJSON_NAMESPACE quillmere_rapidjson_sse2
#define RAPIDJSON_NAMESPACE_BEGIN namespace quillmere_rapidjson_sse2 {
#define RAPIDJSON_NAMESPACE_END }

#include <rapidjson/reader.h>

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

#if defined(__GNUC__)
#pragma GCC pop_options
#endif
