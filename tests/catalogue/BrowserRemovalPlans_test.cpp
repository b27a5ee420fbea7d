#include "catalogue/BrowserRemovalPlans.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "catalogue/ChromeSettingsEdit.h"
#include "catalogue/FirefoxAddonsEdit.h"
#include "system/Sha256.h"
#include "system/XString.h"

using namespace BrowserPlans;

// A change as a test failure shows it.
void PrintTo(const PlanMemberChange& change, std::ostream* os) {
    *os << (change.added ? "add " : "remove ") << XString::ToUtf8(change.member);
    // Only an addition prints a value; Out leaves the value of a removal empty, so there is
    // nothing to show for one.
    if (change.added) *os << " = " << XString::ToUtf8(change.value);
}
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A fixture that cannot be opened is recorded as a failure and yields an empty vector. The check
// is an EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
// function that returns one.
Bytes ReadFixture(const fs::path& file) {
    // Binary mode keeps the bytes as they are on disk. Text mode on Windows would turn CRLF into
    // LF, and the hashes and edits would then be of other bytes than the file's.
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path kChromium156 = fs::path(QUILLMERE_TEST_FIXTURES) / "chromium" / "156" / "User Data" / "Default";
const fs::path kRealChrome = fs::path(QUILLMERE_REAL_FIXTURES) / "chrome-preferences";
const fs::path kFirefoxProfile =
    fs::path(QUILLMERE_TEST_FIXTURES) / "firefox" / "153" / "Profiles" / "quillmere.default-esr";

// Copies exactly the string's characters, with no terminating NUL, so a text literal can stand
// where a file's bytes are expected.
Bytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// One line per action, as a test reads it: what, where, which value.
std::vector<std::string> Lines(const RemovalPlan& plan) {
    // A registry action reads like "deleteKey HKLM64 Software\...", one on a file like "editFile
    // C:\P\Preferences (user)". An action's hash and members do not appear in its line, so tests
    // that care about them compare them separately.
    std::vector<std::string> lines;
    for (const PlanAction& action : plan.actions) {
        std::string line = PlanActionName(action.type);
        // File and folder actions have no root, so their path follows the action's name directly;
        // registry actions put the hive between the two.
        if (action.root != PlanRoot::none) line += std::string(" ") + XString::ToUtf8(PlanRootName(action.root));
        if (action.view64) line += "64";
        line += " " + XString::ToUtf8(action.path);
        if (!action.name.empty()) line += " " + XString::ToUtf8(action.name);
        // The suffix makes the rights part of the comparison: a plan that deletes the right path
        // but with the wrong userRights still fails.
        if (action.userRights) line += " (user)";
        lines.push_back(line);
    }
    return lines;
}

// Out and In build the two kinds of change: a removal names just the member, an addition also
// gives the value that is put in.
PlanMemberChange Out(const std::wstring& member) { return {false, member, {}}; }
PlanMemberChange In(const std::wstring& member, const std::wstring& value) { return {true, member, value}; }

}  // namespace

// The members an edit reports are the places the real browser-written files
// record the id in, in the order the file has them, and the list of
// external uninstalls only for an extension from an external source.
TEST(BrowserRemovalPlans, ChromeEditsNameWhatTheyChangeInRealFiles) {
    const std::wstring pinned = L"pcfdleifpbefpdpohafkpfccldgmapkn";
    const std::wstring store = L"aapocclcgogkmnckokdopfmhonfmgoek";
    const std::wstring unpacked = L"lckcjklfapeiadkadngidmocpbkemckm";
    struct Case {
        const char* what;
        fs::path file;
        std::wstring id;
        // Passed on as the editor's third argument. True asks for the id to be added to
        // extensions.external_uninstalls, which shows as the In entry of the first case.
        bool external;
        std::vector<PlanMemberChange> members;
    };
    const Case cases[] = {
        {"pinned, external, with its protection MACs", kChromium156 / "Preferences", pinned, true,
         {Out(L"extensions.pinned_extensions[" + pinned + L"]"), Out(L"extensions.settings." + pinned),
          Out(L"protection.macs.extensions.settings." + pinned),
          Out(L"protection.macs.extensions.settings_encrypted_hash." + pinned),
          In(L"extensions.external_uninstalls", pinned)}},
        {"from the store, its MAC too", kRealChrome / "plaso__test_data__Preferences", store, false,
         {Out(L"extensions.settings." + store), Out(L"protection.macs.extensions.settings." + store)}},
        {"unpacked, no MACs kept", kRealChrome / "chromium__extensions-good__Preferences", unpacked, false,
         {Out(L"extensions.settings." + unpacked)}},
        // Chromium's own file of only a MAC: no "extensions" object to add the uninstall to.
        {"a file without extensions", kChromium156 / "Secure Preferences", pinned, true, {}},
    };
    // The last case shows that asking for the external uninstall is not enough: without an
    // "extensions" object nothing is added and the file counts as unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = ReadFixture(c.file);
        const ChromeRules::SettingsEdit edit =
            ChromeRules::RemoveExtensionFromSettings(file, XString::ToUtf8(c.id), c.external);
        // Vectors compare element by element, so the order of the reported members is checked as
        // well as their presence.
        EXPECT_EQ(edit.members, c.members);
        // The changed flag must agree with the list: set when at least one member is reported,
        // clear when there are none.
        EXPECT_EQ(edit.changed, !c.members.empty());
    }
}

// The same member named twice (a duplicated key, as a damaged file may
// have) is listed once; an id that is in the list of external uninstalls
// already is not added again.
TEST(BrowserRemovalPlans, ChromeEditMembersAreListedOnce) {
    // Thirty-two letters from a to p is the form of a Chrome id, so this made-up one passes as
    // genuine.
    const std::string id(32, 'a');
    // The id is a settings key three times, twice in the first "extensions" object and once in the
    // second, and stands twice in the toolbar list. Those five places must come out as two
    // members. Both objects already list it under external_uninstalls, so no addition is expected
    // although the edit is asked for as external.
    const std::string text = R"({"extensions":{"settings":{")" + id + R"(":{},")" + id +
                             R"(":{}},"toolbar":[")" + id + R"(",")" + id + R"("],"external_uninstalls":[")" + id +
                             R"("]},"extensions":{"settings":{")" + id + R"(":1},"external_uninstalls":[")" + id + R"("]}})";
    const ChromeRules::SettingsEdit edit = ChromeRules::RemoveExtensionFromSettings(BytesOf(text), id, true);
    const std::wstring wide(32, L'a');
    const std::vector<PlanMemberChange> expected = {Out(L"extensions.settings." + wide),
                                                    Out(L"extensions.toolbar[" + wide + L"]")};
    EXPECT_EQ(edit.members, expected);
}

TEST(BrowserRemovalPlans, FirefoxEditNamesTheAddOnItTookOut) {
    const Bytes file = ReadFixture(kFirefoxProfile / "extensions.json");
    struct Case {
        const char* id;
        std::vector<PlanMemberChange> members;
    };
    // The braces of a GUID id belong to the id and appear in the member's name unchanged. An id
    // that no element has gives no members.
    const Case cases[] = {
        {"toolbar-button@quillmere.test", {Out(L"addons[id=toolbar-button@quillmere.test]")}},
        {"{7E3A1C52-9B4D-4F60-A8E2-5D1C3B9F0A47}", {Out(L"addons[id={7E3A1C52-9B4D-4F60-A8E2-5D1C3B9F0A47}]")}},
        {"nobody@quillmere.test", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(FirefoxAddons::RemoveAddon(file, c.id).members, c.members);
    }
    // Two elements with the id: both go, named once.
    const Bytes twice = BytesOf(R"({"addons":[{"id":"x"},{"id":"y"},{"id":"x"}]})");
    const FirefoxAddons::AddonsEdit edit = FirefoxAddons::RemoveAddon(twice, "x");
    EXPECT_EQ(edit.members, std::vector<PlanMemberChange>{Out(L"addons[id=x]")});
    // The first and last of three elements go together with their commas, so the one left between
    // them still forms a valid array.
    EXPECT_EQ(std::string(edit.bytes.begin(), edit.bytes.end()), R"({"addons":[{"id":"y"}]})");
}

// The plan of a Chromium extension, from the real profile's two files, for
// each way the facts can fall.
TEST(BrowserRemovalPlans, ChromePlans) {
    const std::wstring id = L"pcfdleifpbefpdpohafkpfccldgmapkn";
    const Bytes secure = ReadFixture(kChromium156 / "Secure Preferences");
    const Bytes preferences = ReadFixture(kChromium156 / "Preferences");
    const std::string key = "Software\\Google\\Chrome\\Extensions\\" + XString::ToUtf8(id);
    // Builds new facts on every call, so what one case changes cannot reach the next. With nothing
    // changed they describe an extension that can be removed: profile open, user's rights held,
    // folder and user's key present.
    auto base = [&] {
        ChromeFacts facts;
        facts.id = id;
        facts.name = L"Pinned";
        // The cases below vary this number: 2 is planned as external, 4 keeps the extension's
        // folder, and 7 and 9 are refused as set by policy.
        facts.location = 1;
        facts.policyReason = L"by policy";
        facts.userRights = true;
        facts.noRightsReason = L"start from your desktop";
        facts.profileFolder = L"C:\\P\\";
        facts.profileOpen = true;
        // The order matters. The cases reach Secure Preferences as files[0] and Preferences as
        // files[1], pop_back drops the latter, and edits are planned in this order.
        facts.files = {{L"Secure Preferences", true, secure}, {L"Preferences", true, preferences}};
        facts.extensionsFolder = L"C:\\P\\Extensions\\";
        facts.folderExists = true;
        facts.key = XString::FromUtf8(key);
        facts.userKey = true;
        return facts;
    };
    const std::string folder = "deleteFolder C:\\P\\Extensions\\" + XString::ToUtf8(id) + " (user)";
    const std::string userKey = "deleteKey HKCU " + key + " (user)";
    // Preferences is the only file edited in most cases, because the fixture's Secure Preferences
    // has nothing for the edit to change.
    const std::string edit = "editFile C:\\P\\Preferences (user)";
    struct Case {
        const char* what;
        std::function<void(ChromeFacts&)> change;
        Refusal refusal;
        std::vector<std::string> lines;
    };
    // Actions come as file edits, then the folder, then the registry keys. A refusal comes with no
    // actions at all, so one unreadable or malformed file also keeps the folder and keys. In the
    // last two cases only Secure Preferences is left, which does not record the id: that is
    // refused, unless editedBefore is set, when the folder and key are still planned.
    const Case cases[] = {
        {"the edit, the folder, the user's key", [](ChromeFacts&) {}, Refusal::none, {edit, folder, userKey}},
        {"an external one: the file without extensions stays as it is", [](ChromeFacts& f) { f.location = 2; },
         Refusal::none, {edit, folder, userKey}},
        {"an external one: the list of uninstalls is added to a file that records nothing",
         [](ChromeFacts& f) {
             f.location = 2;
             f.files[0].bytes = BytesOf(R"({"extensions":{"settings":{}}})");
         },
         Refusal::none, {"editFile C:\\P\\Secure Preferences (user)", edit, folder, userKey}},
        {"machine keys of both views",
         [](ChromeFacts& f) {
             // Each registry view gets its own deletion, and neither line ends in "(user)", unlike
             // the one for the key under HKCU.
             f.machineKey = f.machineKey64 = true;
             f.userKey = false;
         },
         Refusal::none, {edit, folder, "deleteKey HKLM " + key, "deleteKey HKLM64 " + key}},
        {"no folder left, no key", [](ChromeFacts& f) { f.folderExists = f.userKey = false; }, Refusal::none, {edit}},
        {"unpacked: its folder is the user's work", [](ChromeFacts& f) { f.location = 4; }, Refusal::none,
         {edit, userKey}},
        {"a missing file is passed over", [](ChromeFacts& f) { f.files[0] = {L"Secure Preferences", false, {}}; },
         Refusal::none, {edit, folder, userKey}},
        {"by a policy", [](ChromeFacts& f) { f.location = 7; }, Refusal::byPolicy, {}},
        {"no user's rights", [](ChromeFacts& f) { f.userRights = false; }, Refusal::noUserRights, {}},
        {"the profile cannot be opened", [](ChromeFacts& f) { f.profileOpen = false; }, Refusal::cannotOpenProfile,
         {}},
        {"a file there that cannot be read", [](ChromeFacts& f) { f.files[1].bytes.reset(); }, Refusal::cannotRead,
         {}},
        {"a file that is no JSON", [](ChromeFacts& f) { f.files[0].bytes = BytesOf("{\"extensions\":"); },
         Refusal::notSettings, {}},
        {"no file records it", [](ChromeFacts& f) { f.files.pop_back(); }, Refusal::notRecorded, {}},
        {"no file records it after an earlier plan's edit",
         [](ChromeFacts& f) {
             f.files.pop_back();
             f.editedBefore = true;
         },
         Refusal::none, {folder, userKey}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChromeFacts facts = base();
        c.change(facts);
        const Planned planned = PlanChromeRemoval(facts);
        EXPECT_EQ(planned.refusal, c.refusal);
        EXPECT_EQ(Lines(planned.plan), c.lines);
        // The text of the refusal must be filled exactly when the refusal code is set, so neither
        // can appear without the other.
        EXPECT_EQ(planned.plan.refusal.empty(), c.refusal == Refusal::none);
        // The id is filled in for refused plans too.
        EXPECT_EQ(planned.plan.id, id);
    }

    // The edit carries the hash of the very bytes it was computed from, and
    // what it changes in them.
    const Planned planned = PlanChromeRemoval(base());
    // An ASSERT, since front() on an empty vector is undefined behaviour.
    ASSERT_FALSE(planned.plan.actions.empty());
    const PlanAction& action = planned.plan.actions.front();
    EXPECT_EQ(action.hash, Sha256::Hex(preferences));
    // The editor is called with false because the base facts have location 1, which is not
    // external.
    EXPECT_EQ(action.members, ChromeRules::RemoveExtensionFromSettings(preferences, XString::ToUtf8(id), false).members);
    EXPECT_EQ(PlanChromeRemoval(base()).plan, planned.plan);  // the same facts, the same plan

    // The reasons say what was met.
    ChromeFacts policy = base();
    policy.location = 9;
    EXPECT_EQ(PlanChromeRemoval(policy).plan.refusal, L"by policy");
    ChromeFacts unread = base();
    // The file is still marked as present but has no bytes, which means it could not be read. The
    // reason joins the profile folder and the file's name.
    unread.files[1].bytes.reset();
    EXPECT_EQ(PlanChromeRemoval(unread).plan.refusal, L"cannot read C:\\P\\Preferences");
}

// An id of another form than Chrome's edits the files but names no folder
// or key: its "..\\" or NUL would lead to a parent.
TEST(BrowserRemovalPlans, ChromeIdsOfAnotherFormOnlyEdit) {
    // The third id has the right length but ends in a backslash, and the fourth has the right
    // length but uses a letter beyond p, so a check of length alone would let both through.
    for (const std::string& id : std::vector<std::string>{"..", "decoy", std::string(31, 'a') + "\\", std::string(32, 'q')}) {
        SCOPED_TRACE(id);
        ChromeFacts facts;
        facts.id = XString::FromUtf8(id);
        facts.location = 1;
        // Everything that would otherwise lead to deleting the folder and the keys is switched on,
        // so only the id's form can keep them out of the plan.
        facts.userRights = facts.profileOpen = facts.folderExists = facts.userKey = facts.machineKey = true;
        facts.profileFolder = L"C:\\P\\";
        facts.extensionsFolder = L"C:\\P\\Extensions\\";
        facts.key = L"Software\\Google\\Chrome\\Extensions\\" + facts.id;
        std::string text = R"({"extensions":{"settings":{")";
        // A backslash must be doubled inside a JSON string. Left single, the one that ends the
        // third id would escape the closing quote and the text would no longer parse.
        for (char c : id) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
        text += R"(":{"path":"x"}}}})";
        facts.files = {{L"Preferences", true, BytesOf(text)}};
        EXPECT_EQ(Lines(PlanChromeRemoval(facts).plan), std::vector<std::string>{"editFile C:\\P\\Preferences (user)"});
    }
}

// The facts choose the action: packed gives deleteFile, otherwise deleteFolder, and usersPlace
// adds the user's rights. An empty root, missing rights or a network path each refuse the plan.
TEST(BrowserRemovalPlans, FirefoxPlans) {
    struct Case {
        const char* what;
        std::function<void(FirefoxFacts&)> change;
        Refusal refusal;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a profile's packed add-on", [](FirefoxFacts&) {}, Refusal::none, {"deleteFile C:\\P\\extensions\\a.xpi (user)"}},
        {"a registered folder outside the user's places",
         [](FirefoxFacts& f) {
             // The root moves along with the path, so that the folder still lies below the place
             // it may be deleted from.
             f.path = L"C:\\Tools\\addon\\";
             f.packed = f.usersPlace = false;
             f.root = L"C:\\Tools\\";
         },
         Refusal::none, {"deleteFolder C:\\Tools\\addon\\"}},
        {"on another machine", [](FirefoxFacts& f) { f.networkPath = true; }, Refusal::notOnThisMachine, {}},
        {"no user's rights", [](FirefoxFacts& f) { f.rights = false; }, Refusal::noUserRights, {}},
        {"nowhere safe to delete it from", [](FirefoxFacts& f) { f.root.clear(); }, Refusal::noSafePlace, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FirefoxFacts facts;
        facts.path = L"C:\\P\\extensions\\a.xpi";
        facts.packed = facts.usersPlace = facts.rights = true;
        facts.root = L"C:\\P\\extensions\\";
        c.change(facts);
        const Planned planned = PlanFirefoxRemoval(facts);
        EXPECT_EQ(planned.refusal, c.refusal);
        EXPECT_EQ(Lines(planned.plan), c.lines);
        // This kind of plan is identified by the add-on's path, as the case left it, even when the
        // plan is refused.
        EXPECT_EQ(planned.plan.id, facts.path);
    }
}

// The plan of a WebExtension, from the real profile's extensions.json.
TEST(BrowserRemovalPlans, WebExtensionPlans) {
    const Bytes json = ReadFixture(kFirefoxProfile / "extensions.json");
    const std::string key = "SOFTWARE\\Mozilla\\Firefox\\Extensions";
    const std::string edit = "editFile C:\\P\\extensions.json (user)";
    const std::string file = "deleteFile C:\\P\\extensions\\toolbar-button@quillmere.test.xpi (user)";
    struct Case {
        const char* what;
        std::function<void(WebExtensionFacts&)> change;
        Refusal refusal;
        std::vector<std::string> lines;
    };
    // Unlike Chrome's plans, the edit comes last: first the add-on's file or folder, then the
    // registry value, then the record in extensions.json. An absent extensions.json, or one
    // without the id, merely drops the edit, while one that does not parse refuses the whole plan.
    const Case cases[] = {
        {"the packed file, then its record", [](WebExtensionFacts&) {}, Refusal::none, {file, edit}},
        {"a folder the user's registry names, and its value",
         [](WebExtensionFacts& f) {
             f.file = L"C:\\Users\\u\\addon\\";
             f.packed = false;
             f.userValue = true;
         },
         Refusal::none,
         {"deleteFolder C:\\Users\\u\\addon\\ (user)", "deleteValue HKCU " + key + " toolbar-button@quillmere.test (user)",
          edit}},
        {"one the machine's registry names",
         [](WebExtensionFacts& f) {
             f.file = L"C:\\Tools\\a.xpi";
             f.usersPlace = false;
             f.machineValue = true;
         },
         Refusal::none, {"deleteFile C:\\Tools\\a.xpi", "deleteValue HKLM " + key + " toolbar-button@quillmere.test", edit}},
        {"no extensions.json: Firefox rebuilds it", [](WebExtensionFacts& f) { f.extensionsJson.reset(); },
         Refusal::none, {file}},
        {"an extensions.json that does not record it",
         [](WebExtensionFacts& f) { f.id = L"nobody@quillmere.test"; }, Refusal::none, {file}},
        {"by a policy", [](WebExtensionFacts& f) { f.byPolicy = true; }, Refusal::byPolicy, {}},
        {"no safe place", [](WebExtensionFacts& f) { f.hasRemovalRoot = false; }, Refusal::noSafePlace, {}},
        {"no rights for the file", [](WebExtensionFacts& f) { f.fileRights = false; }, Refusal::noUserRights, {}},
        {"no rights for the profile: nothing deleted either", [](WebExtensionFacts& f) { f.profileRights = false; },
         Refusal::noUserRights, {}},
        {"the profile cannot be opened", [](WebExtensionFacts& f) { f.profileOpen = false; },
         Refusal::cannotOpenProfile, {}},
        {"an extensions.json that is no JSON: the add-on stays too",
         [](WebExtensionFacts& f) { f.extensionsJson = BytesOf(R"({"addons":[{"id":)"); }, Refusal::notSettings, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebExtensionFacts facts;
        facts.id = L"toolbar-button@quillmere.test";
        facts.file = L"C:\\P\\extensions\\toolbar-button@quillmere.test.xpi";
        facts.packed = facts.hasRemovalRoot = facts.usersPlace = facts.fileRights = facts.profileRights = true;
        facts.profileOpen = true;
        facts.registryKey = XString::FromUtf8(key);
        facts.profileFolder = L"C:\\P\\";
        // Held as an optional: a case resets it to stand for a profile that has no
        // extensions.json.
        facts.extensionsJson = json;
        c.change(facts);
        const Planned planned = PlanWebExtensionRemoval(facts);
        EXPECT_EQ(planned.refusal, c.refusal);
        EXPECT_EQ(Lines(planned.plan), c.lines);
        // The refusal is tested first because refused cases have no lines, and back() on an empty
        // vector is undefined. Cases that plan no edit are passed over, as their last action has
        // no JSON to compare.
        if (c.refusal == Refusal::none && c.lines.back() == edit) {
            // The hash is that of the JSON before the edit, the same bytes the facts were given.
            EXPECT_EQ(planned.plan.actions.back().hash, Sha256::Hex(json));
            EXPECT_EQ(planned.plan.actions.back().members,
                      std::vector<PlanMemberChange>{Out(L"addons[id=toolbar-button@quillmere.test]")});
        }
    }
}
