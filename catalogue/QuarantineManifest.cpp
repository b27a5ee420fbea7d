/*
 * Turns a quarantine run's record into JSON and back, and finds which of its paths lie outside the
 * places a caller allows. Reading runs from the header members to the entries and then their
 * actions; the first value that breaks a rule ends it with a reason and no manifest. Names of
 * saved files are computed from the positions of entry and action, so the reader can demand
 * exactly the name the writer's side would use. Reading does not judge where paths lead: a restore
 * has to pass the result to PathsOutsidePlaces before it writes. Run ids and times share one
 * parser and one calendar check.
 */
#include "catalogue/QuarantineManifest.h"

#include <cstdio>

#include "catalogue/FileCopy.h"
#include "catalogue/JsonReading.h"
#include "catalogue/QuarantineJson.h"
#include "catalogue/QuarantineText.h"
#include "system/FileRules.h"
#include "system/RegistryRules.h"
#include "system/XString.h"

namespace Quarantine {

namespace {

// WriteManifest puts both into the header and ReadManifest refuses a file that differs in either.
// Raising the version therefore makes manifests written before unreadable here, unless the reader
// learns to take both.
constexpr const char* kFormat = "quillmere-quarantine";
constexpr int kVersion = 1;

using QuarantineJson::IsSha256;
using QuarantineJson::Text;
using QuarantineJson::Wide;
using QuarantineJson::Writer;

// 2024 passes the first half; 1900 fails both halves, being divisible by 100 but not by 400; 2000
// passes by the second.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Also the place where unreadable digits are caught: MomentOf hands over -1 for them, which is
// below the lowest value of each field. The month is tested before it indexes kDays, so the early
// return has to stay first. For February 2024 the limit is 28 + 1 = 29. A leap second, 60, is
// refused.
bool IsMoment(const Moment& m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m.year < 1601 || m.year > 9999 || m.month < 1 || m.month > 12 || m.day < 1) return false;
    const int days = kDays[m.month - 1] + (m.month == 2 && IsLeapYear(m.year) ? 1 : 0);
    return m.day <= days && m.hour >= 0 && m.hour < 24 && m.minute >= 0 && m.minute < 60 && m.second >= 0 &&
           m.second < 60 && m.millisecond >= 0 && m.millisecond < 1000;
}

// The moment a run id begins with; nothing when it is not one.
std::optional<Moment> MomentOf(std::string_view id) {
    // YYYYMMDD-HHMMSS-mmm-xxxxxxxx
    if (id.size() != 28 || id[8] != '-' || id[15] != '-' || id[19] != '-') return std::nullopt;
    // Gives -1 at the first character that is no digit, and leaves the refusal to IsMoment. At
    // most four digits are asked for, so the sum cannot overflow.
    auto number = [&](std::size_t at, std::size_t digits) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (id[i] < '0' || id[i] > '9') return -1;
            value = value * 10 + (id[i] - '0');
        }
        return value;
    };
    // The tail is checked but its value is not used. Capital A to F are refused, since MakeRunId
    // writes lower case; a run thus has one spelling, which matters where ids are compared as
    // text.
    for (std::size_t i = 20; i < 28; ++i) {
        if (!((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f'))) return std::nullopt;
    }
    // The values fill Moment in the order its fields are declared. "20261218-072435-123-00001f3c"
    // gives 2026, 12, 18, 7, 24, 35 and 123; the offsets skip the hyphens at 8 and 15.
    Moment m{number(0, 4), number(4, 2), number(6, 2), number(9, 2), number(11, 2), number(13, 2), number(16, 3)};
    if (!IsMoment(m)) return std::nullopt;
    return m;
}

// A valid moment takes 24 characters, the length MomentOfIso insists on. Nothing is checked here:
// a year of five digits would be written but refused on reading.
std::string IsoTime(const Moment& m) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", m.year, m.month, m.day, m.hour, m.minute,
                  m.second, m.millisecond);
    return text;
}

// Rearranges the digits into a run id and lets MomentOf judge them, so that both forms obey the
// same rules. "2026-12-18T07:24:35.123Z" becomes "20261218-072435-123-00000000". Only the
// separators and the length need checking first; the length also keeps the substr calls in range.
std::optional<Moment> MomentOfIso(std::string_view text) {
    // The same fields as a run id, in ISO 8601 form.
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.' || text[23] != 'Z') {
        return std::nullopt;
    }
    std::string id;
    id += text.substr(0, 4);
    id += text.substr(5, 2);
    id += text.substr(8, 2);
    id += '-';
    id += text.substr(11, 2);
    id += text.substr(14, 2);
    id += text.substr(17, 2);
    id += '-';
    id += text.substr(20, 3);
    // MomentOf wants eight hex digits at the end; zeros satisfy it and do not reach the result.
    id += "-00000000";
    return MomentOf(id);
}

// The types a manifest may name. A type added to PlanActionType must be added here too, or
// manifests that hold it are written but refused as of no known type.
constexpr PlanActionType kTypes[] = {PlanActionType::deleteValue, PlanActionType::deleteKey,
                                     PlanActionType::deleteFile, PlanActionType::deleteFolder,
                                     PlanActionType::editFile};
// The same holds for an entry's kind: one that is not listed here can be written but not read
// back.
constexpr TExtensionType kKinds[] = {ttFirefox, ttChrome, ttUninstaller, ttIE, ttEdge};

// Decides three things that must agree: whether an action needs a root, which ending its saved
// file's name has, and whether its path is tested as a key or as a file.
bool IsRegistryAction(PlanActionType type) {
    return type == PlanActionType::deleteValue || type == PlanActionType::deleteKey;
}

// The empty text for no root is a value of its own to ActionOf, which tells it from a missing
// member.
const char* RootText(PlanRoot root) {
    switch (root) {
        case PlanRoot::machine: return "HKLM";
        case PlanRoot::user: return "HKCU";
        case PlanRoot::none: break;
    }
    return "";
}

// The keys must match those ActionOf looks for. It requires each of them except "saved" and
// "savedMembers", so a new key that it requires would shut out the manifests already written.
void WriteAction(Writer& writer, const Action& item) {
    const PlanAction& a = item.action;
    writer.StartObject();
    writer.Key("type");
    writer.String(PlanActionName(a.type));
    writer.Key("root");
    writer.String(RootText(a.root));
    writer.Key("view64");
    writer.Bool(a.view64);
    writer.Key("path");
    Wide(writer, a.path);
    writer.Key("name");
    Wide(writer, a.name);
    writer.Key("members");
    writer.StartArray();
    for (const auto& member : a.members) {
        writer.StartObject();
        writer.Key("added");
        writer.Bool(member.added);
        writer.Key("member");
        Wide(writer, member.member);
        writer.Key("value");
        Wide(writer, member.value);
        writer.EndObject();
    }
    writer.EndArray();
    writer.Key("hash");
    Text(writer, a.hash);
    writer.Key("userRights");
    writer.Bool(a.userRights);
    writer.Key("afterUninstaller");
    writer.Bool(a.afterUninstaller);
    // Both optional parts have the same shape, so one loop writes them through pointers to the
    // optionals. One that holds nothing gets no key, which SavedOf reads back as nothing saved.
    for (const auto& [key, saved] : {std::pair{"saved", &item.saved}, std::pair{"savedMembers", &item.members}}) {
        if (!*saved) continue;
        writer.Key(key);
        writer.StartObject();
        writer.Key("file");
        Wide(writer, (*saved)->file);
        writer.Key("size");
        writer.Uint64((*saved)->size);
        writer.Key("sha256");
        Text(writer, (*saved)->sha256);
        writer.EndObject();
    }
    writer.EndObject();
}

// Reads the parts of a manifest and remembers why it stopped. A method that returns false has gone
// through Fail, so callers may dereference `failure` after a false result; a new method must keep
// to that.
class Reader {
public:
    explicit Reader(const ManifestLimits& limits) : limits_(limits) {}

    std::optional<ManifestReading> failure;

    // Keeps the first reason, the one nearest the cause, and returns false so that a check can end
    // with it in one statement.
    bool Fail(std::string why) {
        if (!failure) failure = ManifestReading{std::nullopt, std::move(why)};
        return false;
    }

    // The text is hexadecimal with four digits to a UTF-16 unit, hence the factor: 32767 units may
    // take 131068 characters. The length is tested before decoding, so an overlong text is not
    // expanded first. `out` is left alone on failure.
    bool Wide(const rapidjson::Value& object, const char* member, std::wstring& out) {
        const auto* value = JsonReading::LastMember(&object, member);
        if (!value || !value->IsString() || value->GetStringLength() > limits_.maxTextChars * 4) {
            return Fail(std::string("\"") + member + "\" is missing, not text or too long");
        }
        auto wide = QuarantineText::WideOfHex(std::string_view(value->GetString(), value->GetStringLength()));
        if (!wide) return Fail(std::string("\"") + member + "\" is not hexadecimal UTF-16");
        out = std::move(*wide);
        return true;
    }

    // There is no default: a member that is absent is refused, not taken for false, so an action
    // cannot lose its registry view or its rights flag unnoticed.
    bool Bool(const rapidjson::Value& object, const char* member, bool& out) {
        const auto* value = JsonReading::LastMember(&object, member);
        if (!value || !value->IsBool()) return Fail(std::string("\"") + member + "\" is not true or false");
        out = value->GetBool();
        return true;
    }

    // `entry` and `index` are the positions the action will have in the manifest, from which its
    // saved files' names follow. `item` must be fresh, because member changes are appended to it.
    bool ActionOf(const rapidjson::Value& object, std::size_t entry, std::size_t index, Action& item) {
        if (!object.IsObject()) return Fail("an action is not an object");
        PlanAction& a = item.action;
        const auto* type = JsonReading::LastMember(&object, "type");
        const std::string_view typeName = type && type->IsString() ? type->GetString() : "";
        bool known = false;
        for (PlanActionType t : kTypes) {
            if (typeName == PlanActionName(t)) {
                a.type = t;
                known = true;
            }
        }
        if (!known) return Fail("an action of no known type");
        const auto* root = JsonReading::LastMember(&object, "root");
        // A root that is missing or no text becomes "-", which matches nothing and is refused.
        // Using the empty text here would turn it into a valid "no root".
        const std::string_view rootName = root && root->IsString() ? root->GetString() : "-";
        if (rootName == "HKLM") {
            a.root = PlanRoot::machine;
        } else if (rootName == "HKCU") {
            a.root = PlanRoot::user;
        } else if (rootName.empty()) {
            a.root = PlanRoot::none;
        } else {
            return Fail("an action's root is not HKLM, HKCU or none");
        }
        // The two sides are equal in just the bad cases: a registry action without a root (true
        // and true) and a file action with one (false and false).
        if (IsRegistryAction(a.type) == (a.root == PlanRoot::none)) return Fail("an action's root does not fit its type");
        if (!Bool(object, "view64", a.view64) || !Wide(object, "path", a.path) || !Wide(object, "name", a.name) ||
            !Bool(object, "userRights", a.userRights) || !Bool(object, "afterUninstaller", a.afterUninstaller)) {
            return false;
        }
        if (a.path.empty()) return Fail("an action names no place");
        const auto* members = JsonReading::LastMember(&object, "members");
        if (!members || !members->IsArray()) return Fail("an action's members are missing");
        // The limit on actions also bounds the member changes of a single action.
        if (members->Size() > limits_.maxActions) return Fail("more members than a manifest may hold");
        for (const auto& m : members->GetArray()) {
            if (!m.IsObject()) return Fail("a member change is not an object");
            PlanMemberChange change;
            if (!Bool(m, "added", change.added) || !Wide(m, "member", change.member) || !Wide(m, "value", change.value)) {
                return false;
            }
            a.members.push_back(std::move(change));
        }
        // The hash must be present but may be empty; any other text has to be 64 lower-case hex
        // digits.
        const auto* hash = JsonReading::LastMember(&object, "hash");
        if (!hash || !hash->IsString()) return Fail("an action's hash is missing");
        a.hash.assign(hash->GetString(), hash->GetStringLength());
        if (!a.hash.empty() && !IsSha256(a.hash)) return Fail("an action's hash is not 64 hex digits");
        // SavedName depends on the type, so the type has to be settled before this point.
        if (!SavedOf(object, "saved", SavedName(entry, index, a.type), item.saved)) return false;
        if (!SavedOf(object, "savedMembers", MembersName(entry, index), item.members)) return false;
        if (item.members && a.type != PlanActionType::editFile) return Fail("members saved for an action that edits no file");
        return true;
    }

    // What was saved under one key of an action, by the name it must have.
    bool SavedOf(const rapidjson::Value& object, const char* key, const std::wstring& name, std::optional<Saved>& out) {
        // A missing key is no error: nothing was there to save, and `out` stays empty.
        const auto* saved = JsonReading::LastMember(&object, key);
        if (!saved) return true;
        if (!saved->IsObject()) return Fail("what was saved is not an object");
        Saved s;
        if (!Wide(*saved, "file", s.file)) return false;
        // The name is later joined to the run folder's path, so separators and the like must not
        // get through. The comparison after it ties the file to its own action: for action 0 of
        // entry 2, a deleteKey, only "e2-a0.registry.json" is taken, not the copy of a neighbour.
        if (!IsPlainStoredName(s.file)) return Fail("a saved file's name is not a plain name");
        if (s.file != name) return Fail("a saved file's name is not its action's");
        const auto* size = JsonReading::LastMember(saved, "size");
        if (!size || !size->IsUint64()) return Fail("a saved file's size is missing");
        s.size = size->GetUint64();
        const auto* sha = JsonReading::LastMember(saved, "sha256");
        if (!sha || !sha->IsString() || !IsSha256(std::string_view(sha->GetString(), sha->GetStringLength()))) {
            return Fail("a saved file's hash is not 64 hex digits");
        }
        // The check above has shown 64 hex digits, so no zero character can cut this copy short.
        s.sha256 = sha->GetString();
        out = std::move(s);
        return true;
    }

    // A reference, so the limits must outlive the reader; ReadManifest's argument does.
    const ManifestLimits& limits_;
};

std::wstring Number(std::size_t n) { return std::to_wstring(n); }

// A registry path in one spelling for comparing: no leading backslash, ASCII
// letters lower-cased; nothing when a part is empty.
std::optional<std::wstring> KeyForm(std::wstring_view path) {
    std::wstring plain = XString::AsciiLower(RegistryRules::WithoutLeadingBackslash(path));
    // An empty part would show as a backslash at the end or as two in a row. Refusing both lets
    // KeyInside compare plain prefixes with single separators.
    if (plain.empty() || plain.back() == L'\\' || plain.find(L"\\\\") != std::wstring::npos) return std::nullopt;
    return plain;
}

// A key without a comparable form counts as outside, and a place without one is passed over, so a
// malformed path on either side cannot produce a match.
bool KeyInside(const std::wstring& path, PlanRoot root, const Places& places) {
    const auto key = KeyForm(path);
    if (!key) return false;
    for (const auto& [placeRoot, placePath] : places.keys) {
        const auto place = KeyForm(placePath);
        if (placeRoot != root || !place) continue;
        // The character after the prefix must be a backslash. Below "software\mozilla",
        // "software\mozilla\firefox" is inside but "software\mozillaextra" is not. The size test
        // comes first and keeps the index in range.
        if (*key == *place || (key->size() > place->size() && key->starts_with(*place) && (*key)[place->size()] == L'\\')) {
            return true;
        }
    }
    return false;
}

// The search for a colon starts at index 2 to pass over the one in "C:". In "C:\a\b.txt:s" it
// finds the one at index 10 and the path is refused.
bool FileInside(const std::wstring& path, const Places& places) {
    // A name with a stream (":" past the drive) or a wildcard is no plain place.
    if (path.find(L':', 2) != std::wstring::npos || path.find_first_of(L"*?\"<>|") != std::wstring::npos) return false;
    // Folding covers ASCII alone, so a path whose accented letters differ in case from the
    // folder's counts as outside: the doubt ends in a refusal, not in a write.
    const FileRules::LowerCase lower = [](std::wstring_view text) { return XString::AsciiLower(text); };
    for (const auto& folder : places.folders) {
        if (FileRules::IsStrictlyInside(path, folder, lower)) return true;
    }
    return false;
}

}  // namespace

// The fixed widths with leading zeros make ids sort as text in the order of time. A `unique` of
// 7996 ends the id in "00001f3c", always eight digits, as MomentOf expects.
std::string MakeRunId(const Moment& m, std::uint32_t unique) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d-%08x", m.year, m.month, m.day, m.hour, m.minute,
                  m.second, m.millisecond, static_cast<unsigned>(unique));
    return text;
}

// A text that passes holds nothing but digits, hyphens and the letters a to f, so it can serve as
// one folder name, with no separator or dot in it.
bool IsRunId(std::string_view text) { return MomentOf(text).has_value(); }

// An edited file is saved as a file copy, so it shares the ending of deleted files and folders:
// action 2 of entry 0 gives "e0-a2.files.json".
std::wstring SavedName(std::size_t entry, std::size_t action, PlanActionType type) {
    return CopyPrefix(entry, action) + (IsRegistryAction(type) ? L".registry.json" : L".files.json");
}

// Has an ending of its own because an edit can have both the whole file and its members saved
// under one prefix.
std::wstring MembersName(std::size_t entry, std::size_t action) { return CopyPrefix(entry, action) + L".members.json"; }

// Positions count from 0. The letters between the numbers keep them apart: entry 1, action 12 is
// "e1-a12" and entry 11, action 2 is "e11-a2".
std::wstring CopyPrefix(std::size_t entry, std::size_t action) { return L"e" + Number(entry) + L"-a" + Number(action); }

// Writes what it is given without checking it, so a bad run id or saved name comes to light only
// when ReadManifest refuses the result.
std::string WriteManifest(const Manifest& manifest) {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.StartObject();
    writer.Key("format");
    writer.String(kFormat);
    writer.Key("version");
    writer.Int(kVersion);
    writer.Key("run");
    Text(writer, manifest.runId);
    writer.Key("time");
    Text(writer, IsoTime(manifest.time));
    writer.Key("restored");
    writer.Bool(manifest.restored);
    writer.Key("entries");
    writer.StartArray();
    for (const auto& entry : manifest.entries) {
        writer.StartObject();
        writer.Key("id");
        Wide(writer, entry.id);
        writer.Key("kind");
        const auto kind = KindName(entry.kind);
        writer.String(kind.data(), static_cast<rapidjson::SizeType>(kind.size()));
        // The name as text too, for a person who opens the file.
        writer.Key("shown");
        // ReadManifest does not look at this member; a change to it has no effect on a restore.
        Text(writer, XString::ToUtf8(entry.name));
        writer.Key("name");
        Wide(writer, entry.name);
        writer.Key("actions");
        writer.StartArray();
        for (const auto& action : entry.actions) WriteAction(writer, action);
        writer.EndArray();
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Gives either a manifest or an error, never half a manifest: entries gather in a local value that
// is returned only at the end.
ManifestReading ReadManifest(std::span<const std::uint8_t> bytes, const ManifestLimits& limits) {
    auto fail = [](std::string why) { return ManifestReading{std::nullopt, std::move(why)}; };
    rapidjson::Document document;
    if (std::string why = QuarantineJson::Open(document, bytes, limits.maxFileBytes, kFormat, kVersion,
                                               "a quarantine manifest");
        !why.empty()) {
        return fail(std::move(why));
    }
    Manifest manifest;
    const auto* run = JsonReading::LastMember(&document, "run");
    if (!run || !run->IsString() || !IsRunId(std::string_view(run->GetString(), run->GetStringLength()))) {
        return fail("the run id is not one");
    }
    manifest.runId = run->GetString();
    const auto* time = JsonReading::LastMember(&document, "time");
    const auto moment =
        time && time->IsString() ? MomentOfIso(std::string_view(time->GetString(), time->GetStringLength())) : std::nullopt;
    if (!moment) return fail("the time is not a UTC time");
    manifest.time = *moment;
    Reader reader(limits);
    if (!reader.Bool(document, "restored", manifest.restored)) return *reader.failure;
    const auto* entries = JsonReading::LastMember(&document, "entries");
    if (!entries || !entries->IsArray()) return fail("the manifest lists no entries");
    if (entries->Size() > limits.maxEntries) return fail("more entries than a manifest may hold");
    // Counted over all entries and raised before an action is read, so with a limit of 100000 the
    // 100001st is refused unread, however the actions are spread.
    std::size_t actions = 0;
    for (const auto& value : entries->GetArray()) {
        if (!value.IsObject()) return fail("an entry is not an object");
        Entry entry;
        if (!reader.Wide(value, "id", entry.id) || !reader.Wide(value, "name", entry.name)) return *reader.failure;
        const auto* kind = JsonReading::LastMember(&value, "kind");
        const std::string_view kindName = kind && kind->IsString() ? kind->GetString() : "";
        bool known = false;
        for (TExtensionType k : kKinds) {
            if (kindName == KindName(k)) {
                entry.kind = k;
                known = true;
            }
        }
        if (!known) return fail("an entry of no known kind");
        const auto* list = JsonReading::LastMember(&value, "actions");
        if (!list || !list->IsArray()) return fail("an entry lists no actions");
        for (const auto& item : list->GetArray()) {
            if (++actions > limits.maxActions) return fail("more actions than a manifest may hold");
            Action action;
            // The entry joins the manifest only after its actions are read, so size() is still its
            // own position: 0 for the first. Adding it earlier would shift the expected names by
            // one and refuse valid manifests.
            if (!reader.ActionOf(item, manifest.entries.size(), entry.actions.size(), action)) return *reader.failure;
            entry.actions.push_back(std::move(action));
        }
        manifest.entries.push_back(std::move(entry));
    }
    return {std::move(manifest), {}};
}

// Looks at every action, also those with nothing saved, and lists a path again when several
// actions name it. With no places given, everything is outside.
std::vector<std::wstring> PathsOutsidePlaces(const Manifest& manifest, const Places& places) {
    std::vector<std::wstring> outside;
    for (const auto& entry : manifest.entries) {
        for (const auto& item : entry.actions) {
            const PlanAction& a = item.action;
            if (IsRegistryAction(a.type)) {
                if (!KeyInside(a.path, a.root, places)) outside.push_back(std::wstring(PlanRootName(a.root)) + L"\\" + a.path);
            } else if (!FileInside(a.path, places)) {
                outside.push_back(a.path);
            }
        }
    }
    return outside;
}

}  // namespace Quarantine
