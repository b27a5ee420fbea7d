/*
 * Writes the record of a saved path and its items as JSON, and reads such JSON back into the same
 * structure. Reading checks the fields as it goes and stops at the first failure with a reason and
 * no copy, so a caller gets a whole list or none. The writer makes none of these checks: a list
 * whose items are out of order is written without complaint and refused only when it is read.
 */
#include "catalogue/FileCopy.h"

#include <set>

#include "catalogue/JsonReading.h"
#include "catalogue/QuarantineJson.h"
#include "catalogue/QuarantineText.h"
#include "system/XString.h"

namespace {

// WriteFileCopy puts both values at the head and ReadFileCopy hands the same two to
// QuarantineJson::Open, so writer and reader change together.
constexpr const char* kFormat = "quillmere-file-copy";
constexpr int kVersion = 1;

const char* KindName(SavedItemKind kind) {
    switch (kind) {
        case SavedItemKind::folder: return "folder";
        case SavedItemKind::link: return "link";
        case SavedItemKind::file: break;
    }
    return "file";
}

using QuarantineJson::IsSha256;
using QuarantineJson::Text;
using QuarantineJson::Writer;

// `a\b\c.txt` gives `a\b`; `c.txt` gives an empty string, which is the place of the saved path
// itself.
std::wstring FolderOf(const std::wstring& relative) {
    const auto cut = relative.rfind(L'\\');
    return cut == std::wstring::npos ? std::wstring() : relative.substr(0, cut);
}

}  // namespace

bool IsPlainStoredName(std::wstring_view name) {
    if (name.empty() || name.size() > 255 || name == L"." || name == L"..") return false;
    for (wchar_t c : name) {
        if (c < 0x20 || c == L'\\' || c == L'/' || c == L':' || c == L'*' || c == L'?' || c == L'"' || c == L'<' ||
            c == L'>' || c == L'|') {
            return false;
        }
    }
    // Windows drops trailing dots and blanks from a name, so `a.txt.` would reach the file
    // `a.txt`.
    if (name.back() == L'.' || name.back() == L' ') return false;
    // CON, NUL, COM1 and the like name devices in every folder, with any extension.
    const std::wstring stem = XString::AsciiLower(name.substr(0, name.find(L'.')));
    // The stem ends at the first dot, not the last: `NUL.tar.gz` is compared as `nul` and refused.
    for (const wchar_t* device : {L"con", L"prn", L"aux", L"nul"}) {
        if (stem == device) return false;
    }
    // Exactly four characters, so `com1.txt` is refused while `com` and `com10` pass.
    if (stem.size() == 4 && (stem.starts_with(L"com") || stem.starts_with(L"lpt")) && stem[3] >= L'0' &&
        stem[3] <= L'9') {
        return false;
    }
    return true;
}

// Empty stands for the saved path itself. Otherwise each part between backslashes must be a plain
// name, which keeps `..` and drive letters out, so a place cannot climb above the saved path. A
// leading, trailing or doubled backslash leaves an empty part and is refused too.
bool IsPlainItemPlace(std::wstring_view relative) {
    if (relative.empty()) return true;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = relative.find(L'\\', start);
        const auto part = relative.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start);
        if (!IsPlainStoredName(part)) return false;
        if (end == std::wstring_view::npos) return true;
        start = end + 1;
    }
}

std::string WriteFileCopy(const FileCopy& copy) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("format");
    writer.String(kFormat);
    writer.Key("version");
    writer.Int(kVersion);
    writer.Key("path");
    QuarantineJson::Wide(writer, copy.path);
    writer.Key("items");
    writer.StartArray();
    // Items go out in the order they are held; the reader needs the saved path first and each
    // folder before what lies in it.
    for (const auto& item : copy.items) {
        writer.StartObject();
        writer.Key("kind");
        writer.String(KindName(item.kind));
        writer.Key("relative");
        QuarantineJson::Wide(writer, item.relative);
        writer.Key("attributes");
        writer.Uint(item.attributes);
        if (item.kind == SavedItemKind::file) {
            writer.Key("size");
            writer.Uint64(item.size);
            writer.Key("sha256");
            Text(writer, item.sha256);
            writer.Key("stored");
            QuarantineJson::Wide(writer, item.stored);
        } else if (item.kind == SavedItemKind::link) {
            writer.Key("target");
            QuarantineJson::Wide(writer, item.linkTarget);
        }
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

FileCopyReading ReadFileCopy(std::span<const std::uint8_t> bytes, const FileCopyLimits& limits) {
    auto fail = [](std::string why) { return FileCopyReading{std::nullopt, std::move(why)}; };
    rapidjson::Document document;
    if (std::string why = QuarantineJson::Open(document, bytes, limits.maxFileBytes, kFormat, kVersion,
                                               "a file copy's list");
        !why.empty()) {
        return fail(std::move(why));
    }
    auto wide = [&](const rapidjson::Value* value, std::size_t maxChars) -> std::optional<std::wstring> {
        // The length is checked before decoding, at four hex digits a character: a limit of 255
        // lets through at most 1020 digits.
        if (!value || !value->IsString() || value->GetStringLength() > maxChars * 4) return std::nullopt;
        return QuarantineText::WideOfHex(std::string_view(value->GetString(), value->GetStringLength()));
    };
    FileCopy copy;
    auto path = wide(JsonReading::LastMember(&document, "path"), limits.maxPathChars);
    if (!path || path->empty()) return fail("the saved path is missing or not hexadecimal");
    copy.path = std::move(*path);
    const auto* items = JsonReading::LastMember(&document, "items");
    if (!items || !items->IsArray() || items->Empty()) return fail("the list holds no items");
    if (items->Size() > limits.maxItems) return fail("more items than a list may hold");
    // All three sets hold lower-cased text, so names that differ only in ASCII case count as the
    // same one.
    std::set<std::wstring> folders, places, storedNames;
    for (const auto& value : items->GetArray()) {
        if (!value.IsObject()) return fail("an item is not an object");
        SavedItem item;
        const auto* kind = JsonReading::LastMember(&value, "kind");
        // A missing kind, or one that is not a string, becomes empty text and ends in the refusal
        // below.
        const std::string_view kindName = kind && kind->IsString() ? kind->GetString() : "";
        if (kindName == "file") {
            item.kind = SavedItemKind::file;
        } else if (kindName == "folder") {
            item.kind = SavedItemKind::folder;
        } else if (kindName == "link") {
            item.kind = SavedItemKind::link;
        } else {
            return fail("an item is neither a file, a folder nor a link");
        }
        auto relative = wide(JsonReading::LastMember(&value, "relative"), limits.maxPathChars);
        if (!relative || !IsPlainItemPlace(*relative)) return fail("an item's place is not a plain path");
        item.relative = std::move(*relative);
        // `places` is empty only for the first item, so this one test demands an empty place there
        // and refuses it for every later item.
        if (places.empty() != item.relative.empty()) return fail("the first item is not the saved path itself");
        // `sub\a.txt` passes only once `sub` was listed as a folder. Files and links never enter
        // `folders`, so nothing can be placed beneath a link, and a list whose first item is a
        // file can hold no second item.
        if (!item.relative.empty() && !folders.contains(XString::AsciiLower(FolderOf(item.relative)))) {
            return fail("an item's folder is not listed before it");
        }
        if (!places.insert(XString::AsciiLower(item.relative)).second) return fail("an item's place comes twice");
        if (item.kind == SavedItemKind::folder) folders.insert(XString::AsciiLower(item.relative));
        const auto* attributes = JsonReading::LastMember(&value, "attributes");
        if (!attributes || !attributes->IsUint()) return fail("an item's attributes are not a number of 32 bits");
        item.attributes = attributes->GetUint();
        if (item.kind == SavedItemKind::file) {
            const auto* size = JsonReading::LastMember(&value, "size");
            const auto* hash = JsonReading::LastMember(&value, "sha256");
            if (!size || !size->IsUint64()) return fail("a file's size is missing");
            item.size = size->GetUint64();
            if (!hash || !hash->IsString() || !IsSha256(std::string_view(hash->GetString(), hash->GetStringLength()))) {
                return fail("a file's hash is not 64 hex digits");
            }
            item.sha256 = hash->GetString();
            auto stored = wide(JsonReading::LastMember(&value, "stored"), 255);
            if (!stored || !IsPlainStoredName(*stored)) return fail("a file's stored name is not a plain name");
            // Two files with one stored name would share the same saved content, so the second is
            // refused, even as `A` after `a`.
            if (!storedNames.insert(XString::AsciiLower(*stored)).second) return fail("a stored name comes twice");
            item.stored = std::move(*stored);
        } else if (item.kind == SavedItemKind::link) {
            // A link may point anywhere, so its target is held to the length limit and the
            // encoding but not to IsPlainItemPlace.
            auto target = wide(JsonReading::LastMember(&value, "target"), limits.maxPathChars);
            if (!target) return fail("a link's target is not hexadecimal");
            item.linkTarget = std::move(*target);
        }
        copy.items.push_back(std::move(item));
    }
    return {std::move(copy), {}};
}
