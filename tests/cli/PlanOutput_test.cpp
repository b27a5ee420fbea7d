/*
 * Checks how removal plans are written out as text for people and as JSON for programs. Small
 * builder functions make the plans, two through RegistryPlans and the others by hand, and both
 * tests feed them to PlanText and PlanJson. The text is compared whole against literals. The JSON
 * is compared whole for one plan, then parsed again with RapidJSON and held against the fields of
 * the plans it came from. A change of wording, spacing or member order in the output therefore
 * needs a matching change here.
 */
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "catalogue/RegistryPlans.h"
#include "cli/PlanOutput.h"
#include "system/XString.h"

namespace {

// Ends in a backslash and names no root, so a key's name can be appended directly and the root put
// in front where an id needs it.
const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// A user's entry whose name, key and command hold quotes, backslashes, a
// line break and an escape sequence, as another program may write them.
RemovalPlan HostileUninstaller() {
    RegistryPlans::UninstallerFacts facts;
    facts.id = L"HKEY_CURRENT_USER\\" + kUninstall + L"Ask\n\x1b[2J";
    facts.name = L"Ask \"Bar\"\r\n\x1b]0;owned\x07";
    // U+202E reverses the direction in which text is displayed. It lies far above 0x20, so an
    // escape rule for low control characters alone would let it through.
    facts.command = L"\"C:\\Users\\u\\Ask\\uninst.exe\" /S \u202e";
    facts.usersProgram = true;
    facts.usersEntry = true;
    facts.key = kUninstall + L"Ask\n\x1b[2J";
    facts.installFolder = L"C:\\Users\\u\\AppData\\Roaming\\Ask";
    return RegistryPlans::UninstallerPlan(facts);
}

// Gives a plan with both actions and a refusal: the two HKLM values stay listed, and the refusal
// is written after them.
RemovalPlan IeWithoutUsersRights() {
    return RegistryPlans::IePlan({L"{5C00-AA}", L"IE Bar", true, true, true, L"start Quillmere from your desktop"});
}

RemovalPlan ChromeEdit() {
    RemovalPlan plan;
    plan.id = L"abcdefghijklmnopabcdefghijklmnop";
    plan.kind = ttChrome;
    plan.name = L"Search";
    PlanAction edit;
    edit.type = PlanActionType::editFile;
    edit.path = L"C:\\Users\\u\\Chrome\\Default\\Preferences";
    // The flag picks the wording: false gives "remove" and the member, with the value left empty;
    // true gives "add", the value, "to" and the member.
    edit.members = {{false, L"extensions.settings.abcdefghijklmnopabcdefghijklmnop", L""},
                    {true, L"extensions.external_uninstalls", L"abcdefghijklmnopabcdefghijklmnop"}};
    edit.userRights = true;
    PlanAction folder;
    folder.type = PlanActionType::deleteFolder;
    folder.path = L"C:\\Users\\u\\Chrome\\Default\\Extensions\\abcdefghijklmnopabcdefghijklmnop";
    folder.userRights = true;
    // userRights is not set here, so the expected line for this file lacks the "(with your
    // rights)" that the other two actions carry.
    PlanAction file;
    file.type = PlanActionType::deleteFile;
    file.path = L"C:\\x.crx";
    plan.actions = {edit, folder, file};
    return plan;
}

// Has neither actions nor an uninstaller, so the refusal alone decides the text: an empty one
// gives "nothing to do", another gives "refused:" and the reason.
RemovalPlan Bare(TExtensionType kind, const std::wstring& refusal) {
    RemovalPlan plan;
    plan.id = L"fox@bar";
    plan.kind = kind;
    plan.name = L"Fox";
    plan.refusal = refusal;
    return plan;
}

}  // namespace

TEST(PlanOutput, TextOneBlockPerEntryInTheOrderItIsDone) {
    struct Case {
        const char* what;
        RemovalPlan plan;
        std::string text;
    } cases[] = {
        {"the uninstaller before its clean-up, every control escaped", HostileUninstaller(),
         "uninstaller: Ask \"Bar\"\\u000d\\u000a\\u001b]0;owned\\u0007\n"
         "  id: HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ask\\u000a\\u001b[2J\n"
         "  run uninstaller: \"C:\\Users\\u\\Ask\\uninst.exe\" /S \\u202e (with your rights)\n"
         "  delete folder C:\\Users\\u\\AppData\\Roaming\\Ask (with your rights; after the uninstaller, if it left it)\n"
         "  delete key HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ask\\u000a\\u001b[2J"
         " (with your rights; after the uninstaller, if it left it)\n"},
        {"values in both views, the user's refused", IeWithoutUsersRights(),
         "ie: IE Bar\n"
         "  id: {5C00-AA}\n"
         "  delete value HKLM\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar\\{5C00-AA}\n"
         "  delete value HKLM\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar\\{5C00-AA} (64-bit view)\n"
         "  refused: start Quillmere from your desktop\n"},
        {"an edit with its members, then files", ChromeEdit(),
         "chrome: Search\n"
         "  id: abcdefghijklmnopabcdefghijklmnop\n"
         "  edit C:\\Users\\u\\Chrome\\Default\\Preferences: remove extensions.settings.abcdefghijklmnopabcdefghijklmnop; "
         "add abcdefghijklmnopabcdefghijklmnop to extensions.external_uninstalls (with your rights)\n"
         "  delete folder C:\\Users\\u\\Chrome\\Default\\Extensions\\abcdefghijklmnopabcdefghijklmnop (with your rights)\n"
         "  delete file C:\\x.crx\n"},
        {"a refusal alone", Bare(ttFirefox, L"installed by a policy; the browser would put it back"),
         "firefox: Fox\n  id: fox@bar\n  refused: installed by a policy; the browser would put it back\n"},
        {"nothing left to do", Bare(ttIE, L""), "ie: Fox\n  id: fox@bar\n  nothing to do\n"},
    };
    std::vector<RemovalPlan> all;
    std::string joined;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlanText({c.plan}), c.text);
        // Each block already ends in a newline, so one more before every block but the first makes
        // the blank line.
        joined += (joined.empty() ? "" : "\n") + c.text;
        all.push_back(c.plan);
    }
    // Blocks are parted by one blank line.
    EXPECT_EQ(PlanText(all), joined);
}

TEST(PlanOutput, JsonHasEveryMemberAndEscapes) {
    EXPECT_EQ(PlanJson({IeWithoutUsersRights()}),
              "[\n"
              "  {\"id\": \"{5C00-AA}\", \"kind\": \"ie\", \"name\": \"IE Bar\", \"actions\": [\n"
              "    {\"type\": \"deleteValue\", \"root\": \"HKLM\", \"view\": \"default\", "
              "\"path\": \"SOFTWARE\\\\Microsoft\\\\Internet Explorer\\\\Toolbar\", \"name\": \"{5C00-AA}\", "
              "\"members\": [], \"userRights\": false, \"afterUninstaller\": false},\n"
              "    {\"type\": \"deleteValue\", \"root\": \"HKLM\", \"view\": \"64\", "
              "\"path\": \"SOFTWARE\\\\Microsoft\\\\Internet Explorer\\\\Toolbar\", \"name\": \"{5C00-AA}\", "
              "\"members\": [], \"userRights\": false, \"afterUninstaller\": false}\n"
              "  ], \"uninstaller\": null, \"refusal\": \"start Quillmere from your desktop\"}\n"
              "]\n");
    // An empty list closes on the same line, unlike the "[", newline, "]" layout of a filled one.
    EXPECT_EQ(PlanJson({}), "[]\n");

    // What a parser reads back is what the plans hold, controls and all.
    const std::vector<RemovalPlan> plans = {HostileUninstaller(), ChromeEdit(), Bare(ttFirefox, L"policy \"x\"")};
    const std::string json = PlanJson(plans);
    // The unsigned type keeps UTF-8 bytes from 0x80 up from counting as negative and failing the
    // test. Newlines pass because the layout uses them; one left raw inside a string is caught by
    // the parser below, which rejects it.
    for (unsigned char c : json) EXPECT_TRUE(c == '\n' || c >= 0x20) << "raw control character " << int(c);
    EXPECT_EQ(json.find("\xe2\x80\xae"), std::string::npos);  // U+202E written as an escape
    rapidjson::Document document;
    document.Parse(json.c_str());
    // These checks stop the test at once, since the indexing below needs an array of three plans.
    ASSERT_FALSE(document.HasParseError()) << json;
    ASSERT_TRUE(document.IsArray());
    ASSERT_EQ(document.Size(), plans.size());
    auto text = [](const rapidjson::Value& value) { return XString::FromUtf8(value.GetString()); };

    // Bound by reference because RapidJSON values cannot be copied; they live as long as the
    // document.
    const auto& uninstaller = document[0];
    EXPECT_EQ(text(uninstaller["id"]), plans[0].id);
    EXPECT_STREQ(uninstaller["kind"].GetString(), "uninstaller");
    EXPECT_EQ(text(uninstaller["name"]), plans[0].name);
    EXPECT_EQ(text(uninstaller["uninstaller"]["command"]), plans[0].uninstaller->command);
    EXPECT_TRUE(uninstaller["uninstaller"]["userRights"].GetBool());
    EXPECT_STREQ(uninstaller["refusal"].GetString(), "");
    // The folder is action 0 and the key action 1, the order the text prints them in. The
    // uninstaller is kept apart from the actions, though it runs before them.
    const auto& key = uninstaller["actions"][1];
    EXPECT_STREQ(key["type"].GetString(), "deleteKey");
    EXPECT_STREQ(key["root"].GetString(), "HKCU");
    EXPECT_STREQ(key["view"].GetString(), "default");
    EXPECT_EQ(text(key["path"]), plans[0].actions[1].path);
    EXPECT_TRUE(key["userRights"].GetBool());
    EXPECT_TRUE(key["afterUninstaller"].GetBool());
    const auto& folder = uninstaller["actions"][0];
    EXPECT_STREQ(folder["type"].GetString(), "deleteFolder");
    // A member that does not apply is written as an empty string, not left out.
    EXPECT_STREQ(folder["root"].GetString(), "");
    EXPECT_STREQ(folder["view"].GetString(), "");  // files have no view

    const auto& members = document[1]["actions"][0]["members"];
    ASSERT_TRUE(members.IsArray());
    ASSERT_EQ(members.Size(), 2u);
    EXPECT_STREQ(members[0]["change"].GetString(), "remove");
    EXPECT_STREQ(members[0]["member"].GetString(), "extensions.settings.abcdefghijklmnopabcdefghijklmnop");
    EXPECT_STREQ(members[0]["value"].GetString(), "");
    EXPECT_STREQ(members[1]["change"].GetString(), "add");
    EXPECT_STREQ(members[1]["member"].GetString(), "extensions.external_uninstalls");
    EXPECT_STREQ(members[1]["value"].GetString(), "abcdefghijklmnopabcdefghijklmnop");

    // Without an uninstaller the member is null, and without actions the array is empty; both are
    // still present for a reader to look up.
    EXPECT_TRUE(document[2]["uninstaller"].IsNull());
    EXPECT_TRUE(document[2]["actions"].IsArray());
    EXPECT_EQ(document[2]["actions"].Size(), 0u);
    EXPECT_STREQ(document[2]["refusal"].GetString(), "policy \"x\"");
}
