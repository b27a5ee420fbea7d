#pragma once
// What the quarantine's three kinds of file (the manifest, a registry copy, a
// file copy's list) share: how their texts are written, and how one is
// opened: strict JSON, parsed without recursion, of the right format and
// version. Each is read as untrusted: it may have been changed since it was
// written. No Windows here.

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/JsonReading.h"
#include "catalogue/QuarantineText.h"

namespace QuarantineJson {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

inline void Text(Writer& writer, std::string_view text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// A name or path, unit for unit (see QuarantineText::HexOfWide).
inline void Wide(Writer& writer, std::wstring_view text) { Text(writer, QuarantineText::HexOfWide(text)); }

// A SHA-256 as Sha256::Hex writes it: 64 lower-case hex digits.
inline bool IsSha256(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Parses `bytes` into `document` and checks its "format" and "version"
// members; the reason in words when it is not that kind of file (`what`, as
// "a registry copy"), empty when it is.
inline std::string Open(rapidjson::Document& document, std::span<const std::uint8_t> bytes, std::size_t maxBytes,
                        std::string_view format, int version, std::string_view what) {
    if (bytes.size() > maxBytes) return "the file is larger than " + std::string(what) + " may be";
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(
        reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (document.HasParseError()) return "the file is not JSON";
    const auto* named = JsonReading::LastMember(&document, "format");
    if (!named || !named->IsString() || std::string_view(named->GetString(), named->GetStringLength()) != format) {
        return "the file is not " + std::string(what);
    }
    const auto* numbered = JsonReading::LastMember(&document, "version");
    if (!numbered || !numbered->IsInt() || numbered->GetInt() != version) {
        return "the version of " + std::string(what) + " is not one this program reads";
    }
    return {};
}

}  // namespace QuarantineJson
