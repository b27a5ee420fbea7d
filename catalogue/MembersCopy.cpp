/*
 * Writes a saved settings edit as JSON and reads it back. The two functions mirror each other: a
 * key or branch changed in one has to change in the other, except the "shown" keys, which the
 * reader does not look at. Reading goes from the file's head to the path and then through the
 * members in order, and the first fault ends it with a reason and no copy, so a caller does not
 * get part of a list.
 */
#include "catalogue/MembersCopy.h"

#include "catalogue/JsonReading.h"
#include "catalogue/QuarantineJson.h"
#include "catalogue/QuarantineText.h"
#include "system/XString.h"

namespace {

constexpr const char* kFormat = "quillmere-members-copy";
constexpr int kVersion = 1;

using QuarantineJson::Text;
using QuarantineJson::Wide;
using QuarantineJson::Writer;

// The text for a person: the member's JSON as UTF-8.
std::string Shown(const SettingsMembers::Member& member) {
    // Always valid UTF-8, as the reader requires; the exact text is the hexadecimal one.
    if (!member.utf16) return XString::ToUtf8(XString::FromUtf8(std::string(member.json.begin(), member.json.end())));
    // Each pair of bytes is one unit, low byte first: 0x41 0x00 gives 0x0041, the letter A. A last
    // odd byte would be left out of the shown text, while "json" still holds it.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < member.json.size(); i += 2) {
        units += static_cast<char16_t>(member.json[i] | (member.json[i + 1] << 8));
    }
    return XString::ToUtf8(XString::FromUtf16(units));
}

}  // namespace

std::string WriteMembersCopy(const MembersCopy& copy) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("format");
    writer.String(kFormat);
    writer.Key("version");
    writer.Int(kVersion);
    writer.Key("path");
    Wide(writer, copy.path);
    writer.Key("members");
    writer.StartArray();
    for (const auto& member : copy.members) {
        writer.StartObject();
        writer.Key("change");
        writer.String(member.added ? "add" : "remove");
        writer.Key("member");
        Wide(writer, member.member);
        writer.Key("shownMember");
        Text(writer, XString::ToUtf8(member.member));
        // An added member carries its value and madeList, a removed one its place, bytes and
        // encoding flag. The reader demands the same set for each kind, so a field written in the
        // wrong branch would make the list unreadable.
        if (member.added) {
            writer.Key("value");
            Wide(writer, member.value);
            writer.Key("madeList");
            writer.Bool(member.madeList);
        } else {
            writer.Key("place");
            Text(writer, QuarantineText::HexOfBytes({reinterpret_cast<const std::uint8_t*>(member.place.data()),
                                                     member.place.size()}));
            writer.Key("shownPlace");
            Text(writer, XString::ToUtf8(XString::FromUtf8(member.place)));
            writer.Key("json");
            Text(writer, QuarantineText::HexOfBytes(member.json));
            writer.Key("utf16");
            writer.Bool(member.utf16);
            writer.Key("shown");
            Text(writer, Shown(member));
        }
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

MembersCopyReading ReadMembersCopy(std::span<const std::uint8_t> bytes, const MembersCopyLimits& limits) {
    auto fail = [](std::string why) { return MembersCopyReading{std::nullopt, std::move(why)}; };
    rapidjson::Document document;
    // The members are looked up only after Open has returned an empty text; any other text is its
    // reason for refusing and goes to the caller as it is.
    if (std::string why = QuarantineJson::Open(document, bytes, limits.maxFileBytes, kFormat, kVersion,
                                               "a list of saved members");
        !why.empty()) {
        return fail(std::move(why));
    }
    // The view points into the document's own memory, so it must not outlive the document. A
    // missing value and one of another type both come back as nothing.
    auto text = [](const rapidjson::Value* value) -> std::optional<std::string_view> {
        if (!value || !value->IsString()) return std::nullopt;
        return std::string_view(value->GetString(), value->GetStringLength());
    };
    auto wide = [&](const rapidjson::Value* value) -> std::optional<std::wstring> {
        const auto hex = text(value);
        // One UTF-16 unit takes four digits, so the default limit of 32767 units allows 131068.
        // The length is tested before decoding, and the same limit holds for member names and
        // added values as for the path.
        if (!hex || hex->size() > limits.maxPathChars * 4) return std::nullopt;
        return QuarantineText::WideOfHex(*hex);
    };
    auto flag = [](const rapidjson::Value* value) -> std::optional<bool> {
        if (!value || !value->IsBool()) return std::nullopt;
        return value->GetBool();
    };
    MembersCopy copy;
    auto path = wide(JsonReading::LastMember(&document, "path"));
    if (!path || path->empty()) return fail("the edited file's path is missing or not hexadecimal");
    copy.path = std::move(*path);
    const auto* members = JsonReading::LastMember(&document, "members");
    if (!members || !members->IsArray()) return fail("the list holds no members");
    // Tested before the loop, so that an overlong list is refused without decoding its members. An
    // empty list passes and gives a copy with no members.
    if (members->Size() > limits.maxMembers) return fail("more members than a list may hold");
    for (const auto& value : members->GetArray()) {
        if (!value.IsObject()) return fail("a member is not an object");
        SettingsMembers::Member member;
        const auto change = text(JsonReading::LastMember(&value, "change"));
        // An empty optional is unequal to both words, so a missing change or one that is no string
        // is refused here too, and the next line can rely on one of the two.
        if (change != "add" && change != "remove") return fail("a member's change is neither add nor remove");
        member.added = change == "add";
        auto name = wide(JsonReading::LastMember(&value, "member"));
        if (!name) return fail("a member's name is not hexadecimal");
        member.member = std::move(*name);
        if (member.added) {
            auto added = wide(JsonReading::LastMember(&value, "value"));
            const auto made = flag(JsonReading::LastMember(&value, "madeList"));
            if (!added || !made) return fail("an added member's value is missing");
            member.value = std::move(*added);
            member.madeList = *made;
        } else {
            const auto placeHex = text(JsonReading::LastMember(&value, "place"));
            const auto json = text(JsonReading::LastMember(&value, "json"));
            const auto utf16 = flag(JsonReading::LastMember(&value, "utf16"));
            // Absent text and text that does not decode both end as nothing, which lets the one
            // test below cover either case.
            const auto place = placeHex ? QuarantineText::BytesOfHex(*placeHex) : std::nullopt;
            auto jsonBytes = json ? QuarantineText::BytesOfHex(*json) : std::nullopt;
            if (!place || !jsonBytes || !utf16) return fail("a removed member's place or text is missing");
            member.place.assign(place->begin(), place->end());
            member.json = std::move(*jsonBytes);
            member.utf16 = *utf16;
        }
        // Hexadecimal that decodes well may still name something else, so the decoded change is
        // checked before it is kept. For a removal the value was not read and is still empty here.
        if (!SettingsMembers::IsKnownChange({member.added, member.member, member.value})) {
            return fail("a change of no known member");
        }
        // An added member has no place in the file, so only a removal is held to this.
        if (!member.added && !SettingsMembers::IsPlaceOf(member)) return fail("a member's place is not its own");
        copy.members.push_back(std::move(member));
    }
    // The empty error goes with a filled copy; fail() returns the reverse.
    return {std::move(copy), {}};
}
