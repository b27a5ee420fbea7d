/*
 * Checks the record of a quarantine run: that it reads back as written, that its run ids and file
 * names keep their form, that altered records are refused, and that a restore stays within given
 * places. Most tests start from Sample, a good manifest, and change one thing in the structure or
 * in the written text. ReadManifest gives either a manifest or an error, and PathsOutsidePlaces
 * lists what lies outside, so an empty list is the good answer.
 */
#include "catalogue/QuarantineManifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Quarantine;

namespace {

// Only a view: the text must outlive its use. A temporary passed straight into ReadManifest lasts
// until that call is done.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Stands in every place that needs a well-formed SHA-256, 64 hex digits. No saved file is read
// here, so it need not match any content.
const std::string kHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// Sets what every action needs; the other fields keep their defaults until a test sets them.
PlanAction Make(PlanActionType type, PlanRoot root, std::wstring path, std::wstring name = {}) {
    PlanAction a;
    a.type = type;
    a.root = root;
    a.path = std::move(path);
    a.name = std::move(name);
    return a;
}

// Two entries with four actions between them: a value, a folder and a key in the first, a file
// edit in the second. The tests below reach these by index and count on their number, so a change
// here has to be carried through to them.
Manifest Sample() {
    Manifest m;
    m.time = {2026, 12, 18, 7, 24, 35, 123};
    m.runId = MakeRunId(m.time, 0x1f3c);
    // The name ends in a character outside ASCII, so reading back also tests how text is encoded.
    Entry toolbar{L"{guid}", ttIE, L"Ask Toolbar \x2122", {}};
    PlanAction value = Make(PlanActionType::deleteValue, PlanRoot::machine,
                            L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar", L"{guid}");
    value.view64 = true;
    // The saved name carries the entry's and the action's index, and the reader refuses a name
    // that belongs to another position.
    toolbar.actions.push_back({value, Saved{SavedName(0, 0, value.type), 412, kHash}});
    PlanAction folder = Make(PlanActionType::deleteFolder, PlanRoot::none, L"C:\\Program Files\\Ask");
    folder.afterUninstaller = true;
    toolbar.actions.push_back({folder, Saved{SavedName(0, 1, folder.type), 9000, kHash}});
    // An action with nothing saved is valid too and must read back without a saved file.
    toolbar.actions.push_back({Make(PlanActionType::deleteKey, PlanRoot::user, L"Software\\Ask"), std::nullopt});
    Entry chrome{L"abcdefghijklmnopabcdefghijklmnop", ttChrome, L"", {}};
    PlanAction edit = Make(PlanActionType::editFile, PlanRoot::none,
                           L"C:\\Users\\a\\AppData\\Local\\Google\\Chrome\\User Data\\Default\\Secure Preferences");
    edit.hash = kHash;
    edit.userRights = true;
    edit.members = {{false, L"extensions.settings.abc", L""}, {true, L"extensions.external_uninstalls", L"abc"}};
    // An edit may have a second file, for its members; for any other type the reader refuses one.
    chrome.actions.push_back({edit, Saved{SavedName(1, 0, edit.type), 0, kHash}, Saved{MembersName(1, 0), 120, kHash}});
    m.entries = {toolbar, chrome};
    return m;
}

TEST(QuarantineManifest, WhatIsWrittenReadsBackExactly) {
    Manifest restored = Sample();
    restored.restored = true;
    // The last one has no entries and a default time, the smallest manifest that must survive the
    // trip.
    for (const Manifest& m : {Sample(), restored, Manifest{MakeRunId({}, 0), {}, {}, false}}) {
        const auto read = ReadManifest(Bytes(WriteManifest(m)));
        ASSERT_TRUE(read.manifest) << read.error;
        EXPECT_EQ(*read.manifest, m);
    }
}

TEST(QuarantineManifest, RunIdsSortByTimeAndNameAPlainFolder) {
    // Listed in rising order, with neighbours differing in the last number, the milliseconds, the
    // seconds or the date. The ids must sort the same way as text, which works because each part
    // has a fixed width.
    const std::vector<std::pair<Moment, std::uint32_t>> moments = {
        {{2026, 1, 2, 3, 4, 5, 6}, 7},          {{2026, 1, 2, 3, 4, 5, 6}, 8},
        {{2026, 1, 2, 3, 4, 5, 7}, 0},          {{2026, 1, 2, 3, 4, 6, 0}, 0},
        {{2026, 12, 31, 23, 59, 59, 999}, 0},   {{2027, 1, 1, 0, 0, 0, 0}, 0xffffffffu},
    };
    std::vector<std::string> ids;
    for (const auto& [moment, unique] : moments) ids.push_back(MakeRunId(moment, unique));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.front(), "20260102-030405-006-00000007");
    for (const auto& id : ids) EXPECT_TRUE(IsRunId(id)) << id;
    // One digit too few, 30 February, 29 February in a year that is no leap year, hour 24, a
    // letter beyond F, a space for the dash, and a path in front.
    for (const char* bad : {"", "20260102-030405-006-0000000", "20260230-030405-006-00000007",
                            "20250229-030405-006-00000007", "20260102-240405-006-00000007",
                            "20260102-030405-006-0000000G", "20260102 030405-006-00000007",
                            "..\\20260102-030405-006-00000007"}) {
        EXPECT_FALSE(IsRunId(bad)) << bad;
    }
    EXPECT_TRUE(IsRunId("20240229-000000-000-00000000"));
    // Entry 2 and action 10 appear as they are, without padding; the ending depends on whether the
    // registry or files are saved.
    EXPECT_EQ(SavedName(2, 10, PlanActionType::deleteKey), L"e2-a10.registry.json");
    EXPECT_EQ(SavedName(0, 1, PlanActionType::editFile), L"e0-a1.files.json");
}

TEST(QuarantineManifest, AlteredManifestsAreRefusedWithAReason) {
    struct Case {
        const char* label;
        // Changes the structure before it is written, so the text is well formed and the refusal
        // must come from the reader's rules about content.
        void (*edit)(Manifest&);
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"saved outside", [](Manifest& m) { m.entries[0].actions[0].saved->file = L"..\\..\\Windows\\x"; }, "plain"},
        {"saved as parent", [](Manifest& m) { m.entries[0].actions[0].saved->file = L".."; }, "plain"},
        {"members of another action", [](Manifest& m) { m.entries[1].actions[0].members->file = MembersName(0, 0); },
         "not its action's"},
        {"members of a deletion", [](Manifest& m) { m.entries[0].actions[1].members = Saved{MembersName(0, 1), 1, kHash}; },
         "edits no file"},
        {"saved as a device", [](Manifest& m) { m.entries[0].actions[0].saved->file = L"CON"; }, "plain"},
        {"another action's file", [](Manifest& m) { m.entries[0].actions[1].saved->file = L"e0-a0.registry.json"; },
         "its action's"},
        {"the manifest itself", [](Manifest& m) { m.entries[0].actions[1].saved->file = L"manifest.json"; },
         "its action's"},
        {"short hash", [](Manifest& m) { m.entries[0].actions[0].saved->sha256 = "00"; }, "hash"},
        {"edit hash", [](Manifest& m) { m.entries[1].actions[0].action.hash = "xyz"; }, "hash"},
        {"run id", [](Manifest& m) { m.runId = "..\\elsewhere"; }, "run id"},
        {"file with a key root", [](Manifest& m) { m.entries[0].actions[1].action.root = PlanRoot::user; },
         "does not fit"},
        {"key without root", [](Manifest& m) { m.entries[0].actions[2].action.root = PlanRoot::none; },
         "does not fit"},
        {"no place", [](Manifest& m) { m.entries[0].actions[2].action.path.clear(); }, "no place"},
        {"type", [](Manifest& m) { m.entries[0].actions[0].action.type = static_cast<PlanActionType>(9); }, "type"},
    };
    for (const auto& c : cases) {
        Manifest m = Sample();
        c.edit(m);
        const auto read = ReadManifest(Bytes(WriteManifest(m)));
        EXPECT_FALSE(read.manifest) << c.label;
        // The refusal has to be for the case's own reason; another rule failing first would
        // otherwise pass unseen.
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.label << ": " << read.error;
    }
    const std::string good = WriteManifest(Sample());
    // Replaces the first match only. The text must occur in the good manifest: if it does not,
    // find gives npos and replace throws.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Broken or wrongly typed text: empty, cut by one character, a number for a truth value, an
    // object for a list, an unknown version or kind. The 400000 open braces must end in a refusal
    // and not use up the stack.
    for (const std::string& text :
         {std::string(), good.substr(0, good.size() - 1), std::string(400000, '{'), replaced("\"time\":\"2026", "\"time\":\"20x6"),
          replaced("\"restored\":false", "\"restored\":0"), replaced("\"version\":1", "\"version\":2"),
          replaced("\"members\":[]", "\"members\":{}"), replaced("\"view64\":true", "\"view64\":\"yes\""),
          replaced("\"kind\":\"ie\"", "\"kind\":\"opera\"")}) {
        EXPECT_FALSE(ReadManifest(Bytes(text)).manifest) << text.substr(0, 200);
    }
    ManifestLimits limits;
    // One below the four actions in the sample.
    limits.maxActions = 3;
    EXPECT_NE(ReadManifest(Bytes(good), limits).error.find("more actions"), std::string::npos);
    // Back to the defaults, so that the limit on actions can't refuse the manifest before the one
    // on entries does.
    limits = {};
    limits.maxEntries = 1;
    EXPECT_NE(ReadManifest(Bytes(good), limits).error.find("more entries"), std::string::npos);
}

TEST(QuarantineManifest, EveryPlaceARestoreWouldWriteLiesInTheCallersPlaces) {
    // Folders first, then registry keys with their root. The sample's toolbar value lies directly
    // in the first key, and its folder and file beneath the two folders.
    const Places places{{L"C:\\Program Files", L"C:\\Users\\a\\AppData\\Local\\Google\\Chrome\\User Data"},
                        {{PlanRoot::machine, L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar"},
                         {PlanRoot::user, L"Software\\Ask"}}};
    EXPECT_TRUE(PathsOutsidePlaces(Sample(), places).empty());

    struct Case {
        PlanAction action;
        bool inside;
    };
    // A folder place covers only what lies beneath it, while a key place covers the key itself as
    // well. Case does not matter, but names must match whole: "Software\Asked" is not under
    // "Software\Ask". Parent steps, relative and network paths, streams and doubled backslashes
    // inside a key count as outside.
    const std::vector<Case> cases = {
        {Make(PlanActionType::deleteFolder, PlanRoot::none, L"c:\\program files\\ASK\\bin"), true},
        {Make(PlanActionType::deleteFolder, PlanRoot::none, L"C:\\Program Files"), false},
        {Make(PlanActionType::deleteFolder, PlanRoot::none, L"C:\\Program Files\\..\\Windows"), false},
        {Make(PlanActionType::deleteFile, PlanRoot::none, L"C:\\Program Files (x86)\\a.dll"), false},
        {Make(PlanActionType::deleteFile, PlanRoot::none, L"Program Files\\a.dll"), false},
        {Make(PlanActionType::deleteFile, PlanRoot::none, L"\\\\server\\share\\Program Files\\a.dll"), false},
        {Make(PlanActionType::deleteFile, PlanRoot::none, L"C:\\Program Files\\a.dll:stream"), false},
        {Make(PlanActionType::deleteFile, PlanRoot::none, L"\\\\?\\C:\\Windows\\a.dll"), false},
        {Make(PlanActionType::deleteKey, PlanRoot::user, L"\\SOFTWARE\\ask\\sub"), true},
        {Make(PlanActionType::deleteKey, PlanRoot::user, L"Software\\Ask"), true},
        {Make(PlanActionType::deleteKey, PlanRoot::user, L"Software\\Asked"), false},
        {Make(PlanActionType::deleteKey, PlanRoot::machine, L"Software\\Ask"), false},
        {Make(PlanActionType::deleteKey, PlanRoot::user, L"Software\\Ask\\\\x"), false},
        {Make(PlanActionType::deleteValue, PlanRoot::user, L"Software"), false},
    };
    for (const auto& c : cases) {
        Manifest m;
        // One entry with one action and nothing saved, so the answer depends on that action's
        // place alone.
        m.entries = {Entry{L"id", ttIE, L"n", {{c.action, std::nullopt}}}};
        EXPECT_EQ(PathsOutsidePlaces(m, places).empty(), c.inside) << testing::PrintToString(c.action.path);
    }
}

}  // namespace
