// Microsoft Edge's extensions, through the same source as Chrome's. Edge is
// built on Chromium and keeps the same files, so the profiles here are ones
// that Chromium itself wrote (tests/fixtures/chromium, made by
// scripts/make-chromium-fixtures.sh), laid out where Edge keeps its own: the
// local application data's "Microsoft\Edge\User Data".

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "catalogue/ExtensionsChrome_win.h"
#include "support/MachineSeed_win.h"
#include "support/ShellStandIn_win.h"
#include "support/TestFiles_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

using RawRegistry::View;
namespace fs = std::filesystem;

namespace {

const std::wstring kEdgeKey = L"SOFTWARE\\Microsoft\\Edge\\Extensions\\";
const std::wstring kChromeKey = L"SOFTWARE\\Google\\Chrome\\Extensions\\";

// The fixture's extensions (tests/fixtures/chromium/156/extensions.json).
const std::wstring kPinned = L"pcfdleifpbefpdpohafkpfccldgmapkn";
const std::wstring kSearchHome = L"emkelbfaabgngobheflkoklpdnabkega";
const std::wstring kNewTab = L"jbibfcklabjobabkagcmbnjdgohppmpg";
const std::wstring kPlain = L"bpgnnobldefpikjgpligelghdgiibkjn";
const std::wstring kHome = L"Quillmere Home";  // the profile "Default"
const std::wstring kWork = L"Quillmere Work";  // the profile "Profile 1"

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The ids of one array or the member names of one object below "extensions".
std::set<std::string> Names(const fs::path& preferences, const char* member) {
    rapidjson::Document json;
    json.Parse(ReadFile(preferences).c_str());
    std::set<std::string> names;
    if (!json.IsObject() || !json.HasMember("extensions") || !json["extensions"].HasMember(member)) return names;
    const auto& value = json["extensions"][member];
    if (value.IsObject()) {
        // (GetObject is a macro of windows.h.)
        for (auto item = value.MemberBegin(); item != value.MemberEnd(); ++item) names.insert(item->name.GetString());
    } else if (value.IsArray()) {
        for (const auto& item : value.GetArray())
            if (item.IsString()) names.insert(item.GetString());
    }
    return names;
}

class EdgeSourceTest : public ::testing::Test {
protected:
    // The user's places change only with the user's own rights.
    ShellStandIn shell_;

    void SetUp() override {
        const fs::path local(XSystem::GetLocalAppDataFolder());
        ASSERT_FALSE(fs::exists(local / L"Microsoft" / L"Edge")) << "this machine has an Edge folder of its own";
        ASSERT_FALSE(fs::exists(local / L"Google")) << "this machine has a Chrome folder of its own";
        userData_ = local / L"Microsoft" / L"Edge" / L"User Data";
        made_.Make(userData_.wstring());
        const fs::path written = fs::path(QUILLMERE_TEST_FIXTURES) / L"chromium" / L"156" / L"User Data";
        ASSERT_TRUE(fs::exists(written / L"Local State")) << written;
        fs::copy(written, userData_, fs::copy_options::recursive);
        // The pinned one installed for all users, the plain one for this user,
        // each under Edge's key; Chrome's key names both too, for another browser.
        machineView_ = RawRegistry::ViewsDiffer() ? View::View64 : View::Default32;
        seed_.Key(HKEY_LOCAL_MACHINE, kEdgeKey + kPinned, machineView_);
        seed_.Key(HKEY_CURRENT_USER, kEdgeKey + kPlain, View::Default32);
        seed_.Key(HKEY_LOCAL_MACHINE, kChromeKey + kPinned, machineView_);
        seed_.Key(HKEY_CURRENT_USER, kChromeKey + kPlain, View::Default32);
    }

    TExtensionList Scan() {
        TExtensionList list;
        GetEdgeExtensions(list, true);
        return list;
    }
    static std::set<std::pair<std::wstring, std::wstring>> IdsByProfile(const TExtensionList& list) {
        std::set<std::pair<std::wstring, std::wstring>> found;
        for (const auto& entry : list) found.insert({entry->Profile(), entry->Id()});
        return found;
    }
    static TExtension* Find(const TExtensionList& list, const std::wstring& profile, const std::wstring& id) {
        for (const auto& entry : list) {
            if (entry->Profile() == profile && entry->Id() == id) return entry.get();
        }
        return nullptr;
    }

    fs::path userData_;
    View machineView_ = View::Default32;
    TestFiles::CreatedFolders made_;
    MachineSeed seed_;
};

// Every profile: the pinned, search-taking and new-tab-taking extensions, and
// the ones Edge's keys install; never the plain one of no key, nor Chromium's
// own PDF viewer. Each is an Edge entry, none a Chrome one.
TEST_F(EdgeSourceTest, ListsEveryProfileOfTheBrowserWrittenFilesAsEdge) {
    const TExtensionList list = Scan();
    const std::set<std::pair<std::wstring, std::wstring>> expected{
        {kHome, kPinned}, {kHome, kSearchHome}, {kHome, kNewTab}, {kHome, kPlain},
        {kWork, kPinned}, {kWork, kSearchHome}, {kWork, kNewTab}, {kWork, kPlain}};
    EXPECT_EQ(IdsByProfile(list), expected);
    for (const auto& entry : list) {
        SCOPED_TRACE(XString::ToUtf8(entry->Name));
        EXPECT_EQ(entry->ExtensionType, ttEdge);
        EXPECT_TRUE(entry->IsToolbar);
        EXPECT_EQ(&static_cast<const TChromeExtension&>(*entry).Browser(), FindChromiumBrowser(ttEdge));
    }
    const TExtension* pinned = Find(list, kHome, kPinned);
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->Name, L"Quillmere Pinned Helper (for all users) (Quillmere Home)");
    EXPECT_EQ(fs::path(pinned->Path), userData_ / L"Default" / L"Extensions" / kPinned / L"1.2.0_0" / L"");
    const TExtension* plain = Find(list, kWork, kPlain);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Name, L"Quillmere Plain Utility (Quillmere Work)") << "the user's own key: not for all users";

    TExtensionList chrome;
    GetChromeExtensions(chrome, true);
    EXPECT_TRUE(chrome.empty()) << "Chrome has no profile here, whatever its keys name";
}

// A removal edits its own Edge profile's files, deletes its folder there and
// the registration under Edge's key it was listed by; the other profile and
// Chrome's registrations stay as they were.
TEST_F(EdgeSourceTest, RemovalChangesOnlyItsProfileAndEdgesKeys) {
    const fs::path home = userData_ / L"Default";
    const fs::path work = userData_ / L"Profile 1";
    const std::string workBefore = ReadFile(work / L"Preferences");
    TExtensionList list = Scan();

    TExtension* pinned = Find(list, kHome, kPinned);
    ASSERT_TRUE(pinned);
    EXPECT_TRUE(pinned->Remove()) << XString::ToUtf8(pinned->RemovalReason());
    const std::string id = XString::ToUtf8(kPinned);
    EXPECT_EQ(Names(home / L"Preferences", "settings").count(id), 0u);
    EXPECT_EQ(Names(home / L"Preferences", "pinned_extensions").count(id), 0u);
    EXPECT_EQ(Names(home / L"Preferences", "external_uninstalls").count(id), 1u)
        << "an external install is recorded as uninstalled, or Edge would install it again";
    EXPECT_FALSE(fs::exists(home / L"Extensions" / kPinned));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kEdgeKey + kPinned, machineView_));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kChromeKey + kPinned, machineView_));
    EXPECT_EQ(ReadFile(work / L"Preferences"), workBefore) << "another profile's files stay";
    EXPECT_TRUE(fs::exists(work / L"Extensions" / kPinned));

    const std::string homeAfter = ReadFile(home / L"Preferences");
    TExtension* plain = Find(list, kWork, kPlain);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->Remove()) << XString::ToUtf8(plain->RemovalReason());
    EXPECT_EQ(Names(work / L"Preferences", "settings").count(XString::ToUtf8(kPlain)), 0u);
    EXPECT_FALSE(fs::exists(work / L"Extensions" / kPlain));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_CURRENT_USER, kEdgeKey + kPlain, View::Default32));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, kChromeKey + kPlain, View::Default32));
    EXPECT_EQ(ReadFile(home / L"Preferences"), homeAfter);

    // Without the keys, what is left is what the files themselves mark.
    const std::set<std::pair<std::wstring, std::wstring>> left{
        {kHome, kSearchHome}, {kHome, kNewTab}, {kWork, kSearchHome}, {kWork, kNewTab}};
    EXPECT_EQ(IdsByProfile(Scan()), left);
}

}  // namespace
