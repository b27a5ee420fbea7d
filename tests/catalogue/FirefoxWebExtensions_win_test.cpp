// Firefox's WebExtensions, on a profile that Debian's firefox-esr wrote
// (tests/fixtures/firefox, made by scripts/make-firefox-fixtures.sh), laid
// out where Firefox keeps its profiles in the user's roaming application data.

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "catalogue/ExtensionsFirefox_win.h"
#include "catalogue/FirefoxAddons.h"
#include "catalogue/FirefoxWebExtensions_win.h"
#include "support/Links_win.h"
#include "support/MachineSeed_win.h"
#include "support/ShellStandIn_win.h"
#include "support/TempFolder_win.h"
#include "support/TestFiles_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

using RawRegistry::View;
namespace fs = std::filesystem;

namespace {

// The fixture's add-ons (tests/fixtures/firefox/153/index.json).
const std::wstring kToolbarButton = L"toolbar-button@quillmere.test";
const std::wstring kGuidButton = L"{7E3A1C52-9B4D-4F60-A8E2-5D1C3B9F0A47}";
const std::wstring kHomePage = L"home-page@quillmere.test";
const std::wstring kNewTab = L"new-tab@quillmere.test";
const std::wstring kPlain = L"plain@quillmere.test";

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

class WebExtensionSourceTest : public ::testing::Test {
protected:
    ShellStandIn shell_;

    void SetUp() override {
        firefox_ = fs::path(XSystem::GetAppDataFolder()) / L"Mozilla" / L"Firefox";
        ASSERT_FALSE(fs::exists(firefox_ / L"profiles.ini")) << "this machine has a Firefox profile of its own";
        ASSERT_FALSE(fs::exists(firefox_ / L"Profiles"));
        const fs::path written = fs::path(QUILLMERE_TEST_FIXTURES) / L"firefox" / L"153";
        ASSERT_TRUE(fs::exists(written / L"profiles.ini")) << written;
        profile_ = firefox_ / L"Profiles" / L"quillmere.default-esr";
        made_.Make(profile_.wstring());
        fs::copy(written / L"Profiles" / L"quillmere.default-esr", profile_, fs::copy_options::recursive);
        fs::copy_file(written / L"profiles.ini", firefox_ / L"profiles.ini");
        ini_ = firefox_ / L"profiles.ini";
    }
    void TearDown() override {
        if (!ini_.empty()) TestFiles::RemoveTree(ini_.wstring());
    }

    TExtensionList Scan() {
        TExtensionList list;
        GetFirefoxExtensions(list, true);
        return list;
    }
    static std::set<std::wstring> Ids(const TExtensionList& list) {
        std::set<std::wstring> ids;
        for (const auto& entry : list) ids.insert(entry->Id());
        return ids;
    }
    static TWebExtension* Find(const TExtensionList& list, const std::wstring& id) {
        for (const auto& entry : list) {
            if (entry->Id() == id) return dynamic_cast<TWebExtension*>(entry.get());
        }
        return nullptr;
    }
    // The ids extensions.json lists now.
    std::set<std::wstring> Recorded() const {
        const std::string text = ReadFile(profile_ / L"extensions.json");
        const auto addons = FirefoxAddons::ParseAddons(FirefoxAddons::Bytes(
            reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        std::set<std::wstring> ids;
        if (addons)
            for (const auto& addon : *addons) ids.insert(addon.id);
        return ids;
    }
    fs::path Xpi(const std::wstring& id) const { return profile_ / L"extensions" / (id + L".xpi"); }

    // Sets where extensions.json says Firefox found an add-on, or how.
    void Rewrite(const std::wstring& id, const std::string& from, const std::string& to) {
        std::string text = ReadFile(profile_ / L"extensions.json");
        const size_t element = text.find("\"id\":\"" + XString::ToUtf8(id) + "\"");
        ASSERT_NE(element, std::string::npos);
        const size_t at = text.find(from, element);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        WriteFile(profile_ / L"extensions.json", text);
    }

    fs::path firefox_, profile_, ini_;
    TestFiles::CreatedFolders made_;
    MachineSeed seed_;
    TempFolder temp_;
};

// The buttons placed on the toolbar (one by its name too, one only by its
// place), the home page and the new tab taken over; never the plain one, nor
// Firefox's own built-in add-ons. Names as translated, icons from the packed files.
TEST_F(WebExtensionSourceTest, ListsWhatTheBrowserRecordedAndPlaced) {
    const TExtensionList list = Scan();
    EXPECT_EQ(Ids(list), (std::set<std::wstring>{kToolbarButton, kGuidButton, kHomePage, kNewTab}));
    for (const auto& entry : list) {
        SCOPED_TRACE(XString::ToUtf8(entry->Id()));
        EXPECT_EQ(entry->ExtensionType, ttFirefox);
        EXPECT_TRUE(entry->IsToolbar);
        EXPECT_TRUE(dynamic_cast<TWebExtension*>(entry.get()));
        EXPECT_EQ(entry->Name.find(L"__MSG_"), std::wstring::npos) << XString::ToUtf8(entry->Name);
    }
    const TWebExtension* button = Find(list, kToolbarButton);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->Name, L"Quillmere Toolbar Helper");
    EXPECT_EQ(fs::path(button->Path), Xpi(kToolbarButton));
    EXPECT_TRUE(button->Kept().packed);
    EXPECT_EQ(static_cast<bool>(button->Icon), GetSystemMetrics(SM_CXICON) == 32);
    const TWebExtension* guid = Find(list, kGuidButton);
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->Name, L"Quillmere GUID Button") << "listed by the button's place alone";
}

// The packed file goes and so does its element of extensions.json; every
// other add-on, its file and its record stay.
TEST_F(WebExtensionSourceTest, RemovalDeletesThePackedFileAndItsRecordOnly) {
    const std::set<std::wstring> before = Recorded();
    TExtensionList list = Scan();
    TWebExtension* button = Find(list, kToolbarButton);
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->Remove()) << XString::ToUtf8(button->RemovalReason());
    EXPECT_FALSE(fs::exists(Xpi(kToolbarButton)));
    std::set<std::wstring> expected = before;
    expected.erase(kToolbarButton);
    EXPECT_EQ(Recorded(), expected);
    for (const std::wstring& id : {kGuidButton, kHomePage, kNewTab, kPlain}) EXPECT_TRUE(fs::exists(Xpi(id)));
    EXPECT_EQ(Ids(Scan()), (std::set<std::wstring>{kGuidButton, kHomePage, kNewTab}));
}

// One a policy installed is named so and left alone: Firefox would put it back.
TEST_F(WebExtensionSourceTest, OneInstalledByAPolicyIsListedAndKept) {
    Rewrite(kHomePage, "\"source\":\"app-profile\"", "\"source\":\"enterprise-policy\"");
    const std::string record = ReadFile(profile_ / L"extensions.json");
    TExtensionList list = Scan();
    TWebExtension* home = Find(list, kHomePage);
    ASSERT_TRUE(home);
    EXPECT_EQ(home->Name, L"Quillmere Home Page (installed by a policy)");
    EXPECT_FALSE(home->Remove());
    EXPECT_EQ(home->RemovalReason(), kByPolicyReason);
    EXPECT_TRUE(fs::exists(Xpi(kHomePage)));
    EXPECT_EQ(ReadFile(profile_ / L"extensions.json"), record);
}

// Another program named the add-on in the user's registry key: the value
// says where it is; the removal deletes the file there and the value, and
// nothing of the same name in the profile.
TEST_F(WebExtensionSourceTest, OneTheUsersRegistryNamesGoesWithItsValue) {
    const fs::path elsewhere = temp_.Path() / L"vendor";
    fs::create_directories(elsewhere);
    const fs::path file = elsewhere / (kNewTab + L".xpi");
    fs::rename(Xpi(kNewTab), file);
    Rewrite(kNewTab, "\"location\":\"app-profile\"", "\"location\":\"winreg-app-user\"");
    const std::wstring key = L"SOFTWARE\\Mozilla\\Firefox\\Extensions";
    seed_.ForeignValue(HKEY_CURRENT_USER, key, kNewTab, file.wstring(), View::Default32);
    TExtensionList list = Scan();
    TWebExtension* newTab = Find(list, kNewTab);
    ASSERT_TRUE(newTab);
    EXPECT_EQ(fs::path(newTab->Path), file);
    EXPECT_TRUE(newTab->Remove()) << XString::ToUtf8(newTab->RemovalReason());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(RawRegistry::GetValue(HKEY_CURRENT_USER, key, kNewTab, View::Default32).has_value());
    EXPECT_EQ(Recorded().count(kNewTab), 0u);
    EXPECT_TRUE(fs::exists(Xpi(kHomePage)));
}

// Firefox's own program folder: an add-on there is listed and goes with the
// program's rights; a path extensions.json gives anywhere else names nothing.
TEST_F(WebExtensionSourceTest, OneInFirefoxsProgramFolderOnlyThere) {
    const std::wstring programFiles = XSystem::GetSpecialFolder(CSIDL_PROGRAM_FILES);
    ASSERT_FALSE(programFiles.empty());
    const fs::path firefoxProgram = fs::path(programFiles) / L"Mozilla Firefox";
    ASSERT_FALSE(fs::exists(firefoxProgram)) << "this machine has a Firefox of its own";
    const fs::path folder = firefoxProgram / L"browser" / L"extensions";
    TestFiles::CreatedFolders program;
    program.Make(folder.wstring());
    const fs::path file = folder / (kNewTab + L".xpi");
    fs::rename(Xpi(kNewTab), file);
    std::string where = XString::ToUtf8(file.wstring());
    std::string escaped;
    for (char c : where) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    Rewrite(kNewTab, "\"location\":\"app-profile\"", "\"location\":\"app-global\"");
    Rewrite(kNewTab, "\"path\":\"", "\"path\":\"" + escaped + "\",\"was\":\"");
    TExtensionList list = Scan();
    TWebExtension* newTab = Find(list, kNewTab);
    ASSERT_TRUE(newTab);
    EXPECT_EQ(fs::path(newTab->Path), file);
    EXPECT_TRUE(newTab->Remove()) << XString::ToUtf8(newTab->RemovalReason());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(Recorded().count(kNewTab), 0u);

    // The same record naming a file beside Firefox's folder lists nothing.
    const fs::path beside = temp_.Path() / (kHomePage + L".xpi");
    fs::rename(Xpi(kHomePage), beside);
    where = XString::ToUtf8(beside.wstring());
    escaped.clear();
    for (char c : where) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    Rewrite(kHomePage, "\"location\":\"app-profile\"", "\"location\":\"app-global\"");
    Rewrite(kHomePage, "\"path\":\"", "\"path\":\"" + escaped + "\",\"was\":\"");
    EXPECT_FALSE(Find(Scan(), kHomePage));
    EXPECT_TRUE(fs::exists(beside));
}

// What extensions.json says cannot choose what goes: an id that is no plain
// file name names no file, and a file that is gone is not listed.
TEST_F(WebExtensionSourceTest, AnIdThatIsNoFileNameNamesNothing) {
    Rewrite(kHomePage, "\"id\":\"home-page@quillmere.test\"", "\"id\":\"..\\\\..\\\\home-page@quillmere.test\"");
    fs::remove(Xpi(kNewTab));
    const TExtensionList list = Scan();
    EXPECT_EQ(Ids(list), (std::set<std::wstring>{kToolbarButton, kGuidButton}));
}

}  // namespace

// A plan reads and shows; it changes no byte of the profile. Firefox then
// saves extensions.json before the write: the plan is computed again and the
// record goes from the new bytes, what Firefox saved kept.
TEST_F(WebExtensionSourceTest, APlanChangesNothingAndARecordSavedAfterItIsPlannedAgain) {
    TExtensionList list = Scan();
    TWebExtension* button = Find(list, kToolbarButton);
    ASSERT_TRUE(button);
    const auto before = TestLinks::Snapshot(profile_.wstring());
    const RemovalPlan plan = button->PlanRemoval();
    EXPECT_EQ(TestLinks::Snapshot(profile_.wstring()), before);
    EXPECT_TRUE(plan.refusal.empty()) << XString::ToUtf8(plan.refusal);
    ASSERT_EQ(plan.actions.size(), 2u);
    EXPECT_EQ(plan.actions[0].type, PlanActionType::deleteFile);
    EXPECT_EQ(fs::path(plan.actions[0].path), Xpi(kToolbarButton));
    EXPECT_EQ(plan.actions[1].type, PlanActionType::editFile);
    EXPECT_EQ(fs::path(plan.actions[1].path), profile_ / L"extensions.json");
    EXPECT_EQ(plan.actions[1].members,
              (std::vector<PlanMemberChange>{{false, L"addons[id=" + kToolbarButton + L"]", {}}}));

    const std::set<std::wstring> recorded = Recorded();
    int plans = 0;
    WebExtensionRemovalSteps::afterPlan = [&] {
        if (++plans != 1) return;
        std::string text = ReadFile(profile_ / L"extensions.json");
        text.insert(1, "\"saved\":\"later\",");
        WriteFile(profile_ / L"extensions.json", text);
    };
    struct Unhook {
        ~Unhook() { WebExtensionRemovalSteps::afterPlan = nullptr; }
    } unhook;
    EXPECT_TRUE(button->Remove()) << XString::ToUtf8(button->RemovalReason());
    EXPECT_EQ(plans, 2);
    const std::string after = ReadFile(profile_ / L"extensions.json");
    EXPECT_EQ(after.rfind("{\"saved\":\"later\",\"schemaVersion\":", 0), 0u) << after.substr(0, 80);
    std::set<std::wstring> expected = recorded;
    expected.erase(kToolbarButton);
    EXPECT_EQ(Recorded(), expected);
    EXPECT_FALSE(fs::exists(Xpi(kToolbarButton)));
}
