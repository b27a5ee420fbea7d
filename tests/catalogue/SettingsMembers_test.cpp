/*
 * Checks the way back from an edit of a browser's settings file. An edit returns the new bytes and
 * the list of members it touched; TakenMembers cuts those members out of the bytes as they were
 * before the edit, and PutBackMembers sets them into the file as it is now. The order matters:
 * TakenMembers needs the old file, PutBackMembers the present one. MembersCopy carries the taken
 * members through a written text, whose reading is tested last. Where the layout may change,
 * results are compared as JSON trees by a separate parser, and elsewhere byte by byte.
 */
#include "catalogue/SettingsMembers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/ChromeSettingsEdit.h"
#include "catalogue/FirefoxAddons.h"
#include "catalogue/FirefoxAddonsEdit.h"
#include "catalogue/MembersCopy.h"
#include "support/SettingsEditOracle.h"
#include "system/XString.h"

using namespace SettingsMembers;
namespace Oracle = SettingsEditOracle;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string TextOf(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Starts with the byte order mark FF FE and writes the low byte of a unit first, so '{' becomes 7B
// 00. TakenMembers and PutBackMembers must work on such a file without turning it into UTF-8.
Bytes Utf16Of(const std::string& utf8) {
    Bytes bytes = {0xFF, 0xFE};
    for (char16_t unit : XString::ToUtf16(XString::FromUtf8(utf8))) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void. A
    // missing file is reported here and then read as empty.
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes ReadReal(const std::string& name) {
    return ReadFile(std::filesystem::path(QUILLMERE_REAL_FIXTURES) / "chrome-preferences" / name);
}

// The two texts read as the same JSON tree (members in any order, elements in theirs).
void ExpectSameJson(const Bytes& a, const Bytes& b) {
    const auto left = Oracle::Parse(Oracle::TextOf(a));
    const auto right = Oracle::Parse(Oracle::TextOf(b));
    // Ends this helper alone, not the test that called it; both trees must be there before they
    // are dereferenced.
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(*left == *right) << TextOf(b);
}

// Removed, then put back: the file reads as before, and what was taken out
// is what taking it out of the restored file takes again.
void ExpectRoundTrip(const Bytes& file, const std::string& id, bool add) {
    const auto edit = ChromeRules::RemoveExtensionFromSettings(file, id, add);
    ASSERT_TRUE(edit.changed);
    // Taken from the file before the edit, because edit.bytes no longer holds the members.
    const auto taken = TakenMembers(file, edit.members);
    ASSERT_FALSE(taken.empty());
    const PutBack back = PutBackMembers(edit.bytes, taken);
    EXPECT_TRUE(back.changed);
    EXPECT_TRUE(back.kept.empty());
    ExpectSameJson(back.bytes, file);
    // Stricter than the comparison of trees: the same places and the same exact texts must be
    // found again, so a member put back with other spacing or at another index fails.
    EXPECT_EQ(TakenMembers(back.bytes, edit.members), taken);
}

TEST(SettingsMembers, ChromeRealFilesComeBackAsTheyWere) {
    for (const char* name : {"brave-core__import-chrome-default__Secure_Preferences", "plaso__test_data__Preferences",
                             "chromium__extensions-good__Preferences", "chromium-bb__extensions-l10n__Preferences"}) {
        SCOPED_TRACE(name);
        const Bytes file = ReadReal(name);
        const auto preferences = ChromeRules::ParsePreferences(file);
        ASSERT_TRUE(preferences);
        for (const auto& extension : preferences->extensions) {
            SCOPED_TRACE(XString::ToUtf8(extension.id));
            // Both ways start from the file's original bytes, so one removal does not build on
            // another.
            for (bool add : {false, true}) ExpectRoundTrip(file, XString::ToUtf8(extension.id), add);
        }
    }
    // The repository's own profile, as Chrome 156 wrote it.
    const std::filesystem::path profile = std::filesystem::path(QUILLMERE_TEST_FIXTURES) / "chromium" / "156" / "User Data";
    for (const char* name : {"Default/Preferences", "Default/Secure Preferences", "Profile 1/Preferences"}) {
        SCOPED_TRACE(name);
        const Bytes file = ReadFile(profile / name);
        const auto preferences = ChromeRules::ParsePreferences(file);
        ASSERT_TRUE(preferences);
        for (const auto& extension : preferences->extensions) ExpectRoundTrip(file, XString::ToUtf8(extension.id), true);
    }
}

// What is taken: each member's place as a JSON pointer and its exact text.
TEST(SettingsMembers, TakenMembersKeepPlaceAndExactText) {
    // The id holds a slash on purpose. In a JSON pointer a slash parts the steps, so within a name
    // it is written "~1": "a/b" becomes "a~1b". The uneven spaces in {"x": 1 } show that the text
    // is kept as written and not formatted anew.
    const std::string text =
        R"({"extensions":{"settings":{"a/b":{"x": 1 },"ok":{}},"toolbar":["k","a/b"],"pinned_extensions":["a/b"]},)"
        R"("protection":{"macs":{"extensions":{"settings":{"a/b":"MAC"}}}}})";
    for (const Bytes& file : {BytesOf(text), Utf16Of(text)}) {
        const auto edit = ChromeRules::RemoveExtensionFromSettings(file, "a/b", true);
        const auto taken = TakenMembers(file, edit.members);
        // Four members are taken out, from settings, toolbar, pinned_extensions and macs. The
        // fifth entry records what the removal added.
        ASSERT_EQ(taken.size(), 5u);
        // FF is the first byte of the UTF-16 mark; the UTF-8 form of this text starts with '{'.
        const bool utf16 = file[0] == 0xFF;
        EXPECT_EQ(taken[0].place, "/extensions/settings/a~1b");
        Bytes exact = utf16 ? Utf16Of(R"({"x": 1 })") : BytesOf(R"({"x": 1 })");
        if (utf16) exact.erase(exact.begin(), exact.begin() + 2);  // no mark: the text as it lies in the file
        EXPECT_EQ(taken[0].json, exact);
        // Index 1, because "k" stands before the id in the toolbar list.
        EXPECT_EQ(taken[1].place, "/extensions/toolbar/1");
        EXPECT_EQ(taken[2].place, "/extensions/pinned_extensions/0");
        EXPECT_EQ(taken[3].place, "/protection/macs/extensions/settings/a~1b");
        EXPECT_TRUE(taken[4].added);
        // The file had no external_uninstalls, so the removal made the list itself. This flag is
        // what lets putting back remove the whole list and not just the id in it.
        EXPECT_TRUE(taken[4].madeList);
        const PutBack back = PutBackMembers(edit.bytes, taken);
        ExpectSameJson(back.bytes, file);
        // The file keeps its encoding when the members go back.
        EXPECT_EQ(back.bytes[0] == 0xFF, utf16);
    }
}

// What the browser wrote after the removal stays; a member it holds again
// is left as it has it; containers it dropped are made again.
TEST(SettingsMembers, PutBackKeepsWhatTheBrowserWroteSince) {
    const std::string id = "aaaabbbbccccddddeeeeffffgggghhhh";
    const std::string before = R"({"browser":{"x":1},"extensions":{"settings":{")" + id +
                               R"(":{"v":"1.0"},"other":{}},"toolbar":[")" + id + R"("],"external_uninstalls":["z"]}})";
    // Here external_uninstalls exists already and holds "z", so the removal adds the id to it
    // without making the list.
    const auto edit = ChromeRules::RemoveExtensionFromSettings(BytesOf(before), id, true);
    const auto taken = TakenMembers(BytesOf(before), edit.members);
    // The same taken members are put into four later states of the file. With the extension
    // installed again, both the settings and the toolbar entry are left alone and named in kept, a
    // list element as "toolbar[id]". An emptied file gets extensions, settings and toolbar made
    // anew, but no external_uninstalls, since there is no id to take out. In the last case the id
    // goes back to index 0, before "k", and external_uninstalls stays as an empty list because the
    // removal had not made it.
    struct Case {
        const char* what;
        std::string now;       // the file as the browser left it after the removal
        std::string expected;  // as JSON
        std::vector<std::wstring> kept;
    } cases[] = {
        {"a change elsewhere stays", R"({"browser":{"x":2},"extensions":{"settings":{"other":{}},"toolbar":[],"external_uninstalls":["z",")" + id + R"("]}})",
         R"({"browser":{"x":2},"extensions":{"settings":{")" + id + R"(":{"v":"1.0"},"other":{}},"toolbar":[")" + id +
             R"("],"external_uninstalls":["z"]}})",
         {}},
        {"the extension installed again is kept as it is now",
         R"({"extensions":{"settings":{")" + id + R"(":{"v":"2.0"}},"toolbar":[")" + id + R"("]}})",
         R"({"extensions":{"settings":{")" + id + R"(":{"v":"2.0"}},"toolbar":[")" + id + R"("]}})",
         {L"extensions.settings." + XString::FromUtf8(id), L"extensions.toolbar[" + XString::FromUtf8(id) + L"]"}},
        {"a file the browser emptied", "{}",
         R"({"extensions":{"settings":{")" + id + R"(":{"v":"1.0"}},"toolbar":[")" + id + R"("]}})", {}},
        {"pretty-printed with comments and a trailing comma",
         "{\n  // kept\n  \"extensions\" : {\n    \"toolbar\" : [ \"k\", ],\n    \"external_uninstalls\":[\"" + id + "\",]\n  }\n}\n",
         R"({"extensions":{"settings":{")" + id + R"(":{"v":"1.0"}},"toolbar":[")" + id + R"(","k"],"external_uninstalls":[]}})",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PutBack back = PutBackMembers(BytesOf(c.now), taken);
        ExpectSameJson(back.bytes, BytesOf(c.expected));
        EXPECT_EQ(back.kept, c.kept);
    }
    // The list the removal made goes again with its id.
    const std::string unlisted = R"({"extensions":{"settings":{")" + id + R"(":{}}}})";
    const auto made = ChromeRules::RemoveExtensionFromSettings(BytesOf(unlisted), id, true);
    const auto takenMade = TakenMembers(BytesOf(unlisted), made.members);
    // Compared as text, not as a tree: with the made list gone as well, the file is the same to
    // the byte.
    EXPECT_EQ(TextOf(PutBackMembers(made.bytes, takenMade).bytes), unlisted);
}

TEST(SettingsMembers, FirefoxAddonsComeBackAtTheirPlace) {
    const Bytes file =
        ReadFile(std::filesystem::path(QUILLMERE_TEST_FIXTURES) / "firefox" / "153" / "Profiles" / "quillmere.default-esr" / "extensions.json");
    const auto addons = FirefoxAddons::ParseAddons(file);
    ASSERT_TRUE(addons);
    ASSERT_FALSE(addons->empty());
    for (const auto& addon : *addons) {
        SCOPED_TRACE(XString::ToUtf8(addon.id));
        const auto edit = FirefoxAddons::RemoveAddon(file, XString::ToUtf8(addon.id));
        ASSERT_TRUE(edit.changed);
        const auto taken = TakenMembers(file, edit.members);
        // An add-on is one element of the addons array, so a single member holds everything that
        // was taken out.
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_TRUE(taken[0].place.starts_with("/addons/"));
        const PutBack back = PutBackMembers(edit.bytes, taken);
        EXPECT_EQ(back.bytes, file);  // the element goes back where it was, with its comma
    }
}

// A saved text that is more than one value, or a change no edit makes, is refused.
TEST(SettingsMembers, HostileSavedMembersAreRefused) {
    const Bytes now = BytesOf(R"({"extensions":{"settings":{}}})");
    Member member;
    member.member = L"extensions.settings.x";
    member.place = "/extensions/settings/x";
    // Pasted in as it is, the first text would smuggle a second member "y" in beside x; the empty
    // text and the lone brace would leave a file that is no longer JSON.
    for (const std::string json : {std::string("1,\"y\":2"), std::string(""), std::string("{")}) {
        member.json = BytesOf(json);
        EXPECT_THROW(PutBackMembers(now, {member}), ChromeRules::PreferencesReadError) << json;
    }
    // One whole value from here on, so the refusals below come from the member's name or from the
    // file.
    member.json = BytesOf("1");
    member.member = L"extensions.other.x";
    EXPECT_THROW(PutBackMembers(now, {member}), ChromeRules::PreferencesReadError);
    member.member = L"extensions.settings.x";
    // Valid JSON, but a list at the top has no members to put anything into.
    EXPECT_THROW(PutBackMembers(BytesOf("[1]"), {member}), ChromeRules::PreferencesReadError);
    // settings is a text here and cannot hold a member. The file is refused, and the text is not
    // replaced by a new object.
    EXPECT_THROW(PutBackMembers(BytesOf(R"({"extensions":{"settings":"text"}})"), {member}),
                 ChromeRules::PreferencesReadError);
}

TEST(SettingsMembers, TheCopyIsReadBackAndCheckedAsUntrusted) {
    const std::string text = R"({"extensions":{"settings":{"id":{"n":"\u00e9"}},"toolbar":["id"]}})";
    const auto edit = ChromeRules::RemoveExtensionFromSettings(BytesOf(text), "id", true);
    const MembersCopy copy{L"C:\\Users\\ann\\Preferences", TakenMembers(BytesOf(text), edit.members)};
    const std::string written = WriteMembersCopy(copy);
    const auto read = ReadMembersCopy(BytesOf(written));
    ASSERT_TRUE(read.copy) << read.error;
    EXPECT_EQ(*read.copy, copy);
    // A place that is not its member's own, or a member no edit names, is refused.
    MembersCopy moved = copy;
    moved.members[0].place = "/extensions/settings/other";
    EXPECT_FALSE(ReadMembersCopy(BytesOf(WriteMembersCopy(moved))).copy);
    moved = copy;
    // A place in a list has to end in an index, and "x" is none.
    moved.members[1].place = "/extensions/toolbar/x";
    EXPECT_FALSE(ReadMembersCopy(BytesOf(WriteMembersCopy(moved))).copy);
    moved = copy;
    moved.members[0].member = L"extensions.unknown.id";
    EXPECT_FALSE(ReadMembersCopy(BytesOf(WriteMembersCopy(moved))).copy);
    EXPECT_FALSE(ReadMembersCopy(BytesOf("{\"format\":\"quillmere-members-copy\",\"version\":2}")).copy);
}

}  // namespace
