/*
 * Writes a registry copy as JSON and reads it back under strict checks. Writing walks the key tree
 * recursively and checks nothing. Reading first opens the document against its format and version,
 * then takes root, view, path and the optional value name, and last descends into the keys with
 * one Reader, which carries the item count and the first error through the whole tree. A copy is
 * handed out only when every step has passed; otherwise the result holds a reason in words.
 */
#include "catalogue/RegistryCopy.h"

#include <set>
#include <string_view>

#include "catalogue/JsonReading.h"
#include "catalogue/QuarantineJson.h"
#include "catalogue/QuarantineText.h"
#include "system/XString.h"

namespace {

constexpr const char* kFormat = "quillmere-registry-copy";
constexpr int kVersion = 1;

using QuarantineJson::Text;
using QuarantineJson::Writer;

// Both arrays are written even when empty, because the reader refuses a key that lacks either. The
// "link" member is written only for a link, since its mere presence makes the reader take the key
// for one, whatever the target says.
void WriteKey(Writer& writer, const RegistryKeyCopy& key) {
    writer.StartObject();
    writer.Key("name");
    QuarantineJson::Wide(writer, key.name);
    if (key.link) {
        writer.Key("link");
        QuarantineJson::Wide(writer, key.linkTarget);
    }
    writer.Key("values");
    writer.StartArray();
    for (const auto& value : key.values) {
        writer.StartObject();
        writer.Key("name");
        QuarantineJson::Wide(writer, value.name);
        writer.Key("type");
        writer.Uint(value.type);
        writer.Key("data");
        Text(writer, QuarantineText::HexOfBytes(value.bytes));
        writer.EndObject();
    }
    writer.EndArray();
    writer.Key("keys");
    writer.StartArray();
    for (const auto& subkey : key.subkeys) WriteKey(writer, subkey);
    writer.EndArray();
    writer.EndObject();
}

// Made for one document: the item count and the error are never reset, so a second document needs
// a new Reader.
class Reader {
public:
    explicit Reader(const RegistryCopyLimits& limits) : limits_(limits) {}

    // Keeps the first reason, the one nearest the cause, and returns false so that a check can
    // fail and return in one statement.
    bool Fail(std::string why) {
        if (error_.empty()) error_ = std::move(why);
        return false;
    }
    const std::string& Error() const { return error_; }

    // A null value stands for a missing member and fails like one of the wrong type. The length is
    // compared before decoding, so an overlong text costs no conversion: a limit of 255 units
    // allows 1020 hex digits.
    std::optional<std::wstring> Hex(const rapidjson::Value* value, std::size_t maxChars, const char* what) {
        if (!value || !value->IsString()) {
            Fail(std::string(what) + " is missing or not text");
            return std::nullopt;
        }
        const std::string_view hex(value->GetString(), value->GetStringLength());
        if (hex.size() > maxChars * 4) {
            Fail(std::string(what) + " is too long");
            return std::nullopt;
        }
        auto wide = QuarantineText::WideOfHex(hex);
        if (!wide) Fail(std::string(what) + " is not hexadecimal UTF-16");
        // A 32-bit wchar_t may join a pair into one character: the limit is on units.
        return wide;
    }

    // Counts across the whole tree, the top key included. With a limit of 3, a key with two values
    // passes and a third value fails.
    bool Item() {
        if (++items_ > limits_.maxItems) return Fail("more keys and values than a copy may hold");
        return true;
    }

    // Checks one key and everything below it while filling `key`. After false, `key` may be partly
    // filled and must be dropped, as the callers here do.
    bool Key(const rapidjson::Value& object, RegistryKeyCopy& key, std::size_t depth, bool top) {
        if (!object.IsObject()) return Fail("a key is not an object");
        if (!Item()) return false;
        auto name = Hex(JsonReading::LastMember(&object, "name"), limits_.maxKeyNameChars, "a key's name");
        if (!name) return false;
        // Refuses both mismatches at once: a top key must have an empty name, as its place is
        // given by the copy's path, and a subkey must have one.
        if (top != name->empty()) return Fail(top ? "the top key has a name" : "a subkey has no name");
        // The restore hands this name to the registry as a path below the parent, where a
        // backslash separates levels: "a\b" would reach two levels down instead of one.
        if (name->find(L'\\') != std::wstring::npos) return Fail("a subkey's name holds a backslash");
        key.name = std::move(*name);
        if (const auto* link = JsonReading::LastMember(&object, "link")) {
            auto target = Hex(link, limits_.maxPathChars, "a link's target");
            if (!target) return false;
            key.link = true;
            key.linkTarget = std::move(*target);
        }
        const auto* values = JsonReading::LastMember(&object, "values");
        const auto* keys = JsonReading::LastMember(&object, "keys");
        if (!values || !values->IsArray() || !keys || !keys->IsArray()) return Fail("a key lacks its values or keys");
        // Saving a link never reads content and restoring one never writes any, so content listed
        // here would be silently lost.
        if (key.link && (!values->Empty() || !keys->Empty())) return Fail("a link has content");
        // Covers this key alone; the same value name may occur again in another key.
        std::set<std::wstring> valueNames;
        for (const auto& item : values->GetArray()) {
            if (!item.IsObject()) return Fail("a value is not an object");
            if (!Item()) return false;
            RegistryValueCopy value;
            auto valueName = Hex(JsonReading::LastMember(&item, "name"), limits_.maxValueNameChars, "a value's name");
            if (!valueName) return false;
            value.name = std::move(*valueName);
            const auto* type = JsonReading::LastMember(&item, "type");
            if (!type || !type->IsUint()) return Fail("a value's type is not a number of 32 bits");
            value.type = type->GetUint();
            const auto* data = JsonReading::LastMember(&item, "data");
            if (!data || !data->IsString()) return Fail("a value's data is missing");
            auto bytes = QuarantineText::BytesOfHex(std::string_view(data->GetString(), data->GetStringLength()));
            if (!bytes) return Fail("a value's data is not hexadecimal");
            value.bytes = std::move(*bytes);
            // The registry tells no case apart in value names either.
            if (!valueNames.insert(XString::AsciiLower(value.name)).second) return Fail("two values of one name");
            key.values.push_back(std::move(value));
        }
        // The top key is at depth 0, so with a limit of 2 a key at depth 2 may exist but must have
        // no subkeys. This also bounds the recursion below.
        if (!keys->Empty() && depth >= limits_.maxDepth) return Fail("subkeys nested deeper than a copy may hold");
        std::set<std::wstring> keyNames;
        for (const auto& item : keys->GetArray()) {
            RegistryKeyCopy subkey;
            if (!Key(item, subkey, depth + 1, false)) return false;
            // Can only be checked once the subkey is read, as its name comes from there. "Run" and
            // "RUN" clash: a restore would merge both into one key.
            if (!keyNames.insert(XString::AsciiLower(subkey.name)).second) return Fail("two subkeys of one name");
            key.subkeys.push_back(std::move(subkey));
        }
        return true;
    }

private:
    // Held by reference: the limits must outlive the Reader.
    const RegistryCopyLimits& limits_;
    std::size_t items_ = 0;
    std::string error_;
};

// Walks the path part by part. "A\B" passes: the first part ends at 1, the second starts at 2 and
// runs to the end.
bool PathIsPlain(const std::wstring& path) {
    if (path.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find(L'\\', start);
        if (end == start) return false;  // an empty part, or a leading or doubled backslash
        // Catches a trailing backslash: for "A\" the last part would start at 2, which is the
        // length.
        if (end == std::wstring::npos) return start < path.size();
        start = end + 1;
    }
}

}  // namespace

std::string WriteRegistryCopy(const RegistryCopy& copy) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("format");
    writer.String(kFormat);
    writer.Key("version");
    writer.Int(kVersion);
    writer.Key("root");
    writer.String(copy.root == PlanRoot::user ? "HKCU" : "HKLM");
    writer.Key("view64");
    writer.Bool(copy.view64);
    writer.Key("path");
    QuarantineJson::Wide(writer, copy.path);
    // Whether the name is set decides, not whether it is empty: an empty name is the key's default
    // value and must still mark a one-value copy.
    if (copy.valueName) {
        writer.Key("value");
        QuarantineJson::Wide(writer, *copy.valueName);
    }
    writer.Key("key");
    WriteKey(writer, copy.key);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

RegistryCopyReading ReadRegistryCopy(std::span<const std::uint8_t> bytes, const RegistryCopyLimits& limits) {
    RegistryCopyReading result;
    rapidjson::Document document;
    // The nesting is checked below, as the keys are read.
    result.error = QuarantineJson::Open(document, bytes, limits.maxFileBytes, kFormat, kVersion, "a registry copy");
    if (!result.error.empty()) return result;
    Reader reader(limits);
    RegistryCopy copy;
    const auto* root = JsonReading::LastMember(&document, "root");
    const std::string_view rootName = root && root->IsString() ? root->GetString() : "";
    if (rootName == "HKLM") {
        copy.root = PlanRoot::machine;
    } else if (rootName == "HKCU") {
        copy.root = PlanRoot::user;
    } else {
        result.error = "the copy's root is neither HKLM nor HKCU";
        return result;
    }
    // A missing view is refused rather than assumed, since it selects the registry view a restore
    // opens and writes to.
    const auto* view64 = JsonReading::LastMember(&document, "view64");
    if (!view64 || !view64->IsBool()) {
        result.error = "the copy's view is missing";
        return result;
    }
    copy.view64 = view64->GetBool();
    auto path = reader.Hex(JsonReading::LastMember(&document, "path"), limits.maxPathChars, "the path");
    if (!path) return {std::nullopt, reader.Error()};
    // Checked after decoding, so a backslash written in hexadecimal counts as well.
    if (!PathIsPlain(*path)) return {std::nullopt, "the path is empty or has an empty part"};
    copy.path = std::move(*path);
    if (const auto* value = JsonReading::LastMember(&document, "value")) {
        auto name = reader.Hex(value, limits.maxValueNameChars, "the value's name");
        if (!name) return {std::nullopt, reader.Error()};
        copy.valueName = std::move(*name);
    }
    const auto* key = JsonReading::LastMember(&document, "key");
    if (!key || !reader.Key(*key, copy.key, 0, true)) {
        return {std::nullopt, key ? reader.Error() : "the copy holds no key"};
    }
    // A restore writes the whole key tree without looking at `valueName`, so more content here
    // would be written too. The names must match exactly, case included, as the save stores the
    // same name in both places.
    if (copy.valueName && (copy.key.link || !copy.key.subkeys.empty() || copy.key.values.size() != 1 ||
                           copy.key.values.front().name != *copy.valueName)) {
        return {std::nullopt, "a copy of one value holds something else"};
    }
    result.copy = std::move(copy);
    return result;
}
