#include "catalogue/ChromePreferencesReader.h"

#include <rapidjson/reader.h>

#include <string>
#include <utility>

#include "catalogue/ChromePreferencesHandler.h"
#include "catalogue/JsonReading.h"

namespace ChromeRules {

// Read in place, on a copy the reader may change.
constexpr unsigned kInPlace = JsonReading::kLenientSettings | rapidjson::kParseInsituFlag;

std::optional<Preferences> ReadPreferencesText(char* text, std::size_t /*length: the text ends in a NUL*/) {
    // Comments, trailing commas, NaN and infinities pass; the first complete value is the text, read in place.
    rapidjson::InsituStringStream stream(text);
    PreferencesHandler handler;
    rapidjson::Reader reader;
    if (reader.Parse<kInPlace>(stream, handler).IsError()) return std::nullopt;
    return std::move(handler.Result());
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
