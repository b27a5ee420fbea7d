#include "catalogue/ExtensionsChrome_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "support/ShellStandIn_win.h"
#include "support/IconFixtures_win.h"
#include "support/Links_win.h"
#include "support/LogCapture.h"
#include "support/MachineSeed_win.h"
#include "support/TempFolder_win.h"
#include "support/TestFiles_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

using RawRegistry::View;
namespace fs = std::filesystem;

namespace {

const std::wstring kKey = L"SOFTWARE\\Google\\Chrome\\Extensions\\";

// Ids in Chrome's form: 32 letters from a to p.
const std::string kA(32, 'a');
const std::string kB(32, 'b');
const std::wstring kWideA(32, L'a');
const std::wstring kWideB(32, L'b');

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The default Chrome profile of the test user, made for one test and removed after it.
class ChromeSourceTest : public ::testing::Test {
protected:
    // The user's places change only with the user's own rights: a shell
    // stands in where the session has none, whose token is the test's own.
    ShellStandIn shell_;
    void SetUp() override {
        chrome_ = fs::path(XSystem::GetLocalAppDataFolder()) / L"Google" / L"Chrome";
        ASSERT_FALSE(fs::exists(chrome_)) << "this machine has a Chrome folder of its own";
        profile_ = chrome_ / L"User Data" / L"Default";
        extensions_ = profile_ / L"Extensions";
        made_.Make(extensions_.wstring());
    }
    // Links the tests plant are removed, never followed.
    void TearDown() override {
        links_.RemoveAll();
    }

    // The names directly in the profile folder.
    std::set<std::wstring> ProfileNames() const {
        std::set<std::wstring> names;
        for (const auto& [path, bytes] : TestLinks::Snapshot(profile_.wstring())) {
            const size_t end = path.find_first_of(L"\\ ");
            names.insert(path.substr(0, end));
        }
        return names;
    }

    TExtensionList Scan() {
        TExtensionList list;
        GetChromeExtensions(list, true);
        return list;
    }
    static TChromeExtension* Find(const TExtensionList& list, const std::wstring& id) {
        for (const auto& entry : list) {
            if (entry->Id() == id) return dynamic_cast<TChromeExtension*>(entry.get());
        }
        return nullptr;
    }
    void Picture(const std::wstring& relative, int size) {
        fs::create_directories((extensions_ / relative).parent_path());
        IconFixtures::SavePicture((extensions_ / relative).wstring(), size, size,
                                  [](int, int) { return IconFixtures::Blue; }, L"image/png");
    }

    fs::path chrome_, profile_, extensions_;
    TestFiles::CreatedFolders made_;  // only what the test made goes, read-only files included
    MachineSeed seed_;
    TempFolder outside_;     // victims that no removal may touch
    TestLinks::Made links_;  // removed before the folders
};

// A settings block in Chrome's layout.
std::string Block(const std::string& id, const std::string& name, const std::string& path, const std::string& icons,
                  bool last = false) {
    return "         \"" + id + "\": {\n            \"manifest\": {\n               \"description\": \"About " + name +
           "\",\n               \"icons\": {\n" + icons + "               },\n               \"name\": \"" + name +
           "\"\n            },\n            \"path\": \"" + path + "\",\n            \"state\": 1\n         }" +
           (last ? "\n" : ",\n");
}

std::string Preferences(const std::string& blocks, const std::string& toolbar) {
    return "{\n   \"extensions\": {\n      \"ids\": [ " + toolbar + " ],\n      \"settings\": {\n" + blocks +
           "      },\n      \"toolbar\": [ " + toolbar + " ]\n   }\n}\n";
}

TEST_F(ChromeSourceTest, ToolbarsFromTheFileAndTheRegistry) {
    WriteFile(profile_ / L"Preferences",
              Preferences(Block("aaaa", "Alpha", "aaaa\\\\1.0_0", "") + Block("bbbb", "Beta", "bbbb\\\\1.0_0", "") +
                              Block("cccc", "Gamma Toolbar", "cccc\\\\1.0_0", "") +
                              "         \"dddd\": {\n            \"state\": 1\n         },\n" +
                              Block("eeee", "Epsilon", "eeee\\\\1.0_0", "", true),
                          "\"aaaa\", \"dddd\""));
    seed_.Key(HKEY_CURRENT_USER, kKey + L"BBBB", View::Default32);  // registry names may come in capitals
    seed_.Key(HKEY_LOCAL_MACHINE, kKey + L"eeee", RawRegistry::ViewsDiffer() ? View::View64 : View::Default32);

    const TExtensionList list = Scan();
    std::vector<std::wstring> ids;
    for (const auto& entry : list) ids.push_back(entry->Id());
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"aaaa", L"bbbb", L"eeee"}));  // file order; "dddd" has no path

    auto* alpha = Find(list, L"aaaa");
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->Name, L"Alpha");
    EXPECT_EQ(alpha->Description(), L"About Alpha");
    EXPECT_EQ(fs::path(alpha->Path), fs::path((extensions_ / L"aaaa\\1.0_0").wstring() + L"\\"));
    EXPECT_EQ(alpha->Path.back(), L'\\');
    EXPECT_TRUE(alpha->IsToolbar);
    EXPECT_EQ(alpha->ExtensionType, ttChrome);
    EXPECT_FALSE(alpha->Icon);
}

TEST_F(ChromeSourceTest, IconsBySize) {
    const std::string i16 = "                  \"16\": \"icons/16.png\",\n";
    const std::string i32 = "                  \"32\": \"icons/32.png\",\n";
    const std::string i48 = "                  \"48\": \"icons/48.png\",\n";
    const std::string i128 = "                  \"128\": \"icons/128.png\"\n";
    WriteFile(profile_ / L"Preferences",
              Preferences(Block("aaaa", "A", "aaaa\\\\1", i16 + i48 + i128) + Block("bbbb", "B", "bbbb\\\\1", i16 + i32 + i128) +
                              Block("cccc", "C", "cccc\\\\1", i128) + Block("dddd", "D", "dddd\\\\1", "") +
                              Block("eeee", "E", "C:\\\\dev\\\\unpacked", i128, true),
                          "\"aaaa\", \"bbbb\", \"cccc\", \"dddd\", \"eeee\""));
    for (const wchar_t* id : {L"aaaa", L"bbbb", L"cccc", L"dddd"}) {
        for (int size : {16, 32, 48, 128}) Picture(std::wstring(id) + L"\\1\\icons\\" + std::to_wstring(size) + L".png", size);
    }
    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 5u);
    struct Case {
        const wchar_t* id;
        const wchar_t* icon;  // the end of IconPath, or null for none
    } cases[] = {{L"aaaa", L"icons/48.png"}, {L"bbbb", L"icons/32.png"}, {L"cccc", L"icons/128.png"},
                 {L"dddd", nullptr}, {L"eeee", L"icons/128.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(XString::ToUtf8(c.id));
        auto* entry = Find(list, c.id);
        ASSERT_TRUE(entry);
        if (!c.icon) {
            EXPECT_TRUE(entry->IconPath().empty());
            EXPECT_FALSE(entry->Icon);
            continue;
        }
        const std::wstring& path = entry->IconPath();
        EXPECT_EQ(path.substr(path.size() - wcslen(c.icon)), c.icon);
        // The unpacked extension's absolute path names no folder: no icon.
        EXPECT_EQ(entry->Icon.Valid(), std::wstring(c.id) != L"eeee");
    }
}

TEST_F(ChromeSourceTest, PreferencesBesideTheProfilesAndDamagedFiles) {
    WriteFile(chrome_ / L"Preferences", Preferences(Block("aaaa", "Alpha", "aaaa\\\\1", "", true), "\"aaaa\""));
    TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(fs::path(ChromePreferencesFile), chrome_ / L"Preferences");

    WriteFile(profile_ / L"Preferences", "{ \"extensions\": { \"settings\": ");
    EXPECT_TRUE(Scan().empty());  // the profile's own file wins, and it is damaged
    EXPECT_EQ(fs::path(ChromePreferencesFile), profile_ / L"Preferences");
}

TEST_F(ChromeSourceTest, RemoveEditsTheFileAndDeletesFolderAndKeys) {
    const std::string text = Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "") +
                                             Block(kB, "Beta \xc3\xa9t\xc3\xa9", kB + "\\\\1.0_0", "", true),
                                         "\"" + kA + "\", \"" + kB + "\"");
    WriteFile(profile_ / L"Preferences", text);
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");
    WriteFile(extensions_ / kWideB / L"1.0_0" / L"manifest.json", "{}");
    seed_.Key(HKEY_CURRENT_USER, kKey + kWideA, View::Default32);
    seed_.Key(HKEY_LOCAL_MACHINE, kKey + kWideA, View::Default32);
    if (RawRegistry::ViewsDiffer()) seed_.Key(HKEY_LOCAL_MACHINE, kKey + kWideA, View::View64);

    const TExtensionList list = Scan();
    auto* alpha = Find(list, kWideA);
    ASSERT_TRUE(alpha);
    EXPECT_TRUE(alpha->Remove());

    // The extension's settings and its place in the toolbar go; every other
    // byte stays, line ends and the old "ids" list included.
    const std::string after = ReadFile(profile_ / L"Preferences");
    EXPECT_NE(after.find("\"ids\": [ \"" + kA + "\", \"" + kB + "\" ],\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\"toolbar\": [ \"" + kB + "\" ]\n"), std::string::npos);
    EXPECT_EQ(after.find("Alpha"), std::string::npos);
    EXPECT_NE(after.find("Beta \xc3\xa9t\xc3\xa9"), std::string::npos);
    EXPECT_EQ(after.find('\r'), std::string::npos);
    EXPECT_EQ(after.substr(after.size() - 2), "}\n");
    EXPECT_FALSE(fs::exists(extensions_ / kWideA));
    EXPECT_TRUE(fs::exists(extensions_ / kWideB / L"1.0_0" / L"manifest.json"));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_CURRENT_USER, kKey + kWideA, View::Default32));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kKey + kWideA, View::Default32));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kKey + kWideA, View::View64));
    EXPECT_EQ(ProfileNames(), (std::set<std::wstring>{L"Extensions", L"Preferences"})) << "a new file stayed behind";

    // The last block goes too, and the file stays readable.
    auto* beta = Find(list, kWideB);
    ASSERT_TRUE(beta);
    EXPECT_TRUE(beta->Remove());
    EXPECT_TRUE(Scan().empty());
    EXPECT_EQ(ReadFile(profile_ / L"Preferences").find("Beta"), std::string::npos);
}

TEST_F(ChromeSourceTest, HostileIdsDeleteNothingOutsideTheExtensionsFolder) {
    const std::string ids = "\"..\\\\..\", \"a\\\\b\", \"c:\"";
    WriteFile(profile_ / L"Preferences",
              Preferences(Block("..\\\\..", "Up", "x", "") + Block("a\\\\b", "Nested", "y", "") + Block("c:", "Drive", "z", "", true),
                          ids));
    WriteFile(chrome_ / L"User Data" / L"canary.txt", "keep");
    WriteFile(extensions_ / L"a" / L"b" / L"keep.txt", "keep");
    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 3u);
    for (const auto& entry : list) EXPECT_TRUE(entry->Remove());
    EXPECT_TRUE(fs::exists(chrome_ / L"User Data" / L"canary.txt"));
    EXPECT_TRUE(fs::exists(profile_ / L"Preferences"));
    EXPECT_TRUE(fs::exists(extensions_ / L"a" / L"b" / L"keep.txt"));
    // The file is edited as JSON: ids that it writes with escapes are taken
    // out of it like any other, and no folder is deleted for them.
    EXPECT_TRUE(Scan().empty());
}

TEST_F(ChromeSourceTest, AReadOnlyFileStopsTheRemovalAndStaysWhole) {
    const std::string text = Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "", true), "\"" + kA + "\"");
    WriteFile(profile_ / L"Preferences", text);
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");
    seed_.Key(HKEY_CURRENT_USER, kKey + kWideA, View::Default32);
    SetFileAttributesW((profile_ / L"Preferences").c_str(), FILE_ATTRIBUTE_READONLY);

    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0]->Remove());
    EXPECT_NE(list[0]->RemovalError(), 0u);
    EXPECT_NE(list[0]->RemovalReason().find(L"cannot write"), std::wstring::npos);
    EXPECT_EQ(ReadFile(profile_ / L"Preferences"), text);
    EXPECT_TRUE(fs::exists(extensions_ / kWideA / L"1.0_0" / L"manifest.json"));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, kKey + kWideA, View::Default32));
    EXPECT_EQ(ProfileNames(), (std::set<std::wstring>{L"Extensions", L"Preferences"}));
}

// A Preferences file over 64 MiB (here a valid one, padded with blanks) is
// neither listed from nor edited: the scan says so to the log, and a file
// that grew past the limit after the scan stops the removal and stays whole.
TEST_F(ChromeSourceTest, APreferencesFileOver64MiBIsNeitherListedNorEdited) {
    const std::string text = Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "", true), "\"" + kA + "\"");
    const std::size_t limit = std::size_t{64} << 20;
    WriteFile(profile_ / L"Preferences", text + std::string(limit - text.size(), ' '));
    EXPECT_EQ(Scan().size(), 1u);  // exactly 64 MiB is read

    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");
    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);
    const std::string grown = text + std::string(limit + 1 - text.size(), ' ');
    WriteFile(profile_ / L"Preferences", grown);
    EXPECT_FALSE(list[0]->Remove());
    EXPECT_NE(list[0]->RemovalReason().find(L"cannot read"), std::wstring::npos);
    EXPECT_EQ(fs::file_size(profile_ / L"Preferences"), grown.size());
    EXPECT_TRUE(fs::exists(extensions_ / kWideA / L"1.0_0" / L"manifest.json"));

    LogCapture log;
    EXPECT_TRUE(Scan().empty());
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const std::wstring& line) {
        return line.find(L"larger than 64 MiB") != std::wstring::npos;
    }));
}

// --- Attacks on the removal: hostile ids, links, planted files ---------------

TEST_F(ChromeSourceTest, IdsThatAreNoChromeIdsDeleteNoFolder) {
    // Each of these once named the Extensions folder itself, or its parent, to a
    // folder deletion; none is Chrome's id form.
    const std::vector<std::string> hostile = {"...", ". .", ".. ", " ..", "*", "con", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaq"};
    std::string blocks, ids;
    for (size_t i = 0; i < hostile.size(); ++i) {
        blocks += Block(hostile[i], "Hostile", "x", "", i + 1 == hostile.size());
        ids += (i ? ", \"" : "\"") + hostile[i] + "\"";
    }
    WriteFile(profile_ / L"Preferences", Preferences(blocks, ids));
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");
    WriteFile(profile_ / L"History", "history");
    WriteFile(chrome_ / L"User Data" / L"Local State", "state");
    auto withoutPreferences = [this] {
        auto all = TestLinks::Snapshot(chrome_.wstring());
        all.erase(L"User Data\\Default\\Preferences");
        return all;
    };
    const auto before = withoutPreferences();

    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), hostile.size());
    for (const auto& entry : list) EXPECT_TRUE(entry->Remove()) << XString::ToUtf8(entry->Id());
    EXPECT_EQ(withoutPreferences(), before);
}

TEST_F(ChromeSourceTest, ALinkInsideAnExtensionIsNeverFollowed) {
    outside_.Write(L"victim\\precious.txt", "precious bytes");
    const std::wstring victim = outside_.Str() + L"\\victim";
    const auto victimBefore = TestLinks::Snapshot(victim);
    WriteFile(profile_ / L"Preferences", Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "", true), "\"" + kA + "\""));
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");
    const std::wstring inner = (extensions_ / kWideA / L"1.0_0" / L"inner").wstring();
    ASSERT_TRUE(links_.Make(inner, victim));
    ASSERT_TRUE(TestLinks::LooksLikeLink(inner));

    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0]->Remove()) << XString::ToUtf8(list[0]->RemovalReason());
    EXPECT_EQ(TestLinks::Snapshot(victim), victimBefore);
    EXPECT_FALSE(fs::exists(extensions_ / kWideA / L"1.0_0" / L"manifest.json"));
}

TEST_F(ChromeSourceTest, AnExtensionFolderThatIsALinkIsNotDeleted) {
    outside_.Write(L"victim\\precious.txt", "precious bytes");
    const std::wstring victim = outside_.Str() + L"\\victim";
    const auto victimBefore = TestLinks::Snapshot(victim);
    WriteFile(profile_ / L"Preferences", Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "", true), "\"" + kA + "\""));
    const std::wstring folder = (extensions_ / kWideA).wstring();
    ASSERT_TRUE(links_.Make(folder, victim));
    ASSERT_TRUE(TestLinks::LooksLikeLink(folder));

    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0]->Remove());
    EXPECT_EQ(TestLinks::Snapshot(victim), victimBefore);
    EXPECT_TRUE(TestLinks::LooksLikeLink(folder));
}

TEST_F(ChromeSourceTest, APlantedFileBesidePreferencesIsNeverWrittenThrough) {
    const std::wstring victim = outside_.Write(L"victim.txt", "victim text");
    WriteFile(profile_ / L"Preferences", Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "", true), "\"" + kA + "\""));
    const std::wstring planted = (profile_ / L"Preferences.quillmere-new").wstring();
    ASSERT_TRUE(links_.Make(planted, victim));
    ASSERT_EQ(ReadFile(planted), "victim text") << "the planted link does not lead to the victim";

    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0]->Remove());
    EXPECT_EQ(ReadFile(victim), "victim text");
    EXPECT_EQ(ReadFile(planted), "victim text");
    EXPECT_EQ(ReadFile(profile_ / L"Preferences").find("Alpha"), std::string::npos);
    EXPECT_EQ(ProfileNames(), (std::set<std::wstring>{L"Extensions", L"Preferences", L"Preferences.quillmere-new"}));
}

// The Extensions folder is swapped for a link to another place between the
// scan and the removal: the root the entry kept no longer matches, and
// nothing there is deleted, though a folder of the extension's id waits.
TEST_F(ChromeSourceTest, AnExtensionsFolderSwappedAfterTheScanDeletesNothingElsewhere) {
    outside_.Write(L"victim\\" + kWideA + L"\\1.0_0\\precious.txt", "precious bytes");
    const std::wstring victim = outside_.Str() + L"\\victim";
    const auto victimBefore = TestLinks::Snapshot(victim);
    WriteFile(profile_ / L"Preferences", Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "", true), "\"" + kA + "\""));
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");
    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);

    const fs::path moved = profile_ / L"Extensions.moved";
    ASSERT_TRUE(MoveFileW(extensions_.c_str(), moved.c_str()));
    ASSERT_TRUE(links_.Make(extensions_.wstring(), victim));
    ASSERT_TRUE(TestLinks::LooksLikeLink(extensions_.wstring()));
    list[0]->Remove();
    EXPECT_EQ(TestLinks::Snapshot(victim), victimBefore);
    EXPECT_TRUE(fs::exists(moved / kWideA / L"1.0_0" / L"manifest.json"));
}

// The profile folder is swapped for a link to another profile after the
// scan read Preferences: the other profile's Preferences stays byte for byte.
TEST_F(ChromeSourceTest, APreferencesFolderSwappedAfterTheReadIsNotWritten) {
    const std::string text = Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "", true), "\"" + kA + "\"");
    WriteFile(profile_ / L"Preferences", text);
    const std::wstring victim = outside_.Str() + L"\\other profile";
    outside_.Write(L"other profile\\Preferences", text);
    const auto victimBefore = TestLinks::Snapshot(victim);
    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);

    const fs::path moved = chrome_ / L"User Data" / L"Default.moved";
    ASSERT_TRUE(MoveFileW(profile_.c_str(), moved.c_str()));
    ASSERT_TRUE(links_.Make(profile_.wstring(), victim));
    ASSERT_TRUE(TestLinks::LooksLikeLink(profile_.wstring()));
    try {
        list[0]->Remove();
    } catch (const ChromePreferencesError&) {
        // refused: the file's folder is not the one the scan read from
    }
    EXPECT_EQ(TestLinks::Snapshot(victim), victimBefore);
    EXPECT_EQ(ReadFile(moved / L"Preferences"), text);
}

// The profile folder is swapped for a link to another profile while the
// removal runs, between its read of Preferences and the replacement: the
// other profile's Preferences stays byte for byte and the removal fails.
TEST_F(ChromeSourceTest, APreferencesFolderSwappedDuringTheRemovalIsNotWritten) {
    const std::string text = Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "", true), "\"" + kA + "\"");
    WriteFile(profile_ / L"Preferences", text);
    const std::wstring victim = outside_.Str() + L"\\other profile";
    outside_.Write(L"other profile\\Preferences", text);
    outside_.Write(L"other profile\\Preferences.new", "a neighbour");
    const auto victimBefore = TestLinks::Snapshot(victim);
    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);

    const fs::path moved = chrome_ / L"User Data" / L"Default.moved";
    bool swapped = false;
    ChromeRemovalSteps::afterPreferencesRead = [&] {
        swapped = TestLinks::MoveAside(profile_.wstring(), moved.wstring()) && links_.Make(profile_.wstring(), victim);
    };
    struct Unhook {
        ~Unhook() { ChromeRemovalSteps::afterPreferencesRead = nullptr; }
    } unhook;
    const bool failed = !list[0]->Remove();
    EXPECT_EQ(TestLinks::Snapshot(victim), victimBefore);
    if (swapped) {
        EXPECT_TRUE(failed) << "a removal whose profile folder moved reported success";
        EXPECT_EQ(ReadFile(moved / L"Preferences"), text);
    } else {
        // Windows refuses to move a folder that the removal holds open; Wine
        // lets a Linux process move it, so there the swap always happens.
        ASSERT_FALSE(TestLinks::UnderWine()) << "the profile folder could not be swapped";
        EXPECT_FALSE(failed);
    }
}

// Machine-wide registrations go only with an entry they listed, and only
// under an id of Chrome's form: a name of another form, or a key that only
// the user's file named at the scan, stays.
TEST_F(ChromeSourceTest, DecoyAndMalformedIdsDeleteNoMachineKey) {
    const std::string decoy = "decoy";
    WriteFile(profile_ / L"Preferences",
              Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "") + Block(kB, "Beta", kB + "\\\\1.0_0", "") +
                              Block(decoy, "Decoy", "decoy", "", true),
                          "\"" + kB + "\", \"" + decoy + "\""));
    const View view = RawRegistry::ViewsDiffer() ? View::View64 : View::Default32;
    seed_.Key(HKEY_LOCAL_MACHINE, kKey + kWideA, view, {{L"update_url", L"machine a"}});
    seed_.Key(HKEY_LOCAL_MACHINE, kKey + L"decoy", View::Default32, {{L"update_url", L"machine decoy"}});

    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 3u);
    auto* alpha = Find(list, kWideA);
    auto* beta = Find(list, kWideB);
    ASSERT_TRUE(alpha && beta);
    EXPECT_EQ(alpha->Name, L"Alpha (for all users)");
    EXPECT_EQ(beta->Name, L"Beta");
    EXPECT_EQ(Find(list, L"decoy")->Name, L"Decoy");

    // Registered machine-wide only after the scan that listed it through the user's file.
    seed_.Key(HKEY_LOCAL_MACHINE, kKey + kWideB, View::Default32, {{L"update_url", L"machine b"}});
    for (const auto& entry : list) entry->Remove();
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kKey + kWideA, view));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kKey + kWideB, View::Default32));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kKey + L"decoy", View::Default32));
}

TEST_F(ChromeSourceTest, ARealProfileWithRegistryToolbars) {
    std::ifstream in(fs::path(QUILLMERE_REAL_FIXTURES) / L"chrome-preferences" / L"plaso__test_data__Preferences",
                     std::ios::binary);
    ASSERT_TRUE(in);
    WriteFile(profile_ / L"Preferences", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    seed_.Key(HKEY_CURRENT_USER, kKey + L"aapocclcgogkmnckokdopfmhonfmgoek", View::Default32);
    seed_.Key(HKEY_CURRENT_USER, kKey + L"AOHGHMIGHLIEIAINNEGKCIJNFILOKAKE", View::Default32);
    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Name, L"Google Slides");
    EXPECT_EQ(list[1]->Name, L"Google Docs");

    // Taking one out keeps the file readable and every other extension in it.
    EXPECT_TRUE(list[0]->Remove());
    const TExtensionList again = Scan();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->Name, L"Google Docs");
}

// --- Chrome as it writes its files today -----------------------------------

std::string RealFixture(const char* name) {
    std::ifstream in(fs::path(QUILLMERE_REAL_FIXTURES) / L"chrome-preferences" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// One compact settings member, as Chrome writes it today.
std::string Compact(const std::string& id, const std::string& name, int location, const std::string& extra = "") {
    return "\"" + id + "\":{\"location\":" + std::to_string(location) + ",\"manifest\":{\"name\":\"" + name +
           "\",\"version\":\"1.0\"" + extra + "},\"path\":\"" + id + "\\\\1.0_0\",\"state\":1}";
}

// The Windows layout: the extensions' settings and their hashes in Secure
// Preferences (here a real one, written by Chrome 80), the toolbar's pins in
// Preferences, both on one line.
TEST_F(ChromeSourceTest, SecurePreferencesHoldTheSettingsAndPreferencesThePins) {
    const std::string onePassword = "aeblfdkhhhdcdjpifhhbdiojplfjncoa", todoist = "jldhpllghnbhlbpcmnajkpdmadaolakh";
    const std::string slides = "aapocclcgogkmnckokdopfmhonfmgoek";  // pinned, but came with Chrome
    const std::string secure = RealFixture("brave-core__import-chrome-default__Secure_Preferences");
    ASSERT_FALSE(secure.empty());
    const std::string preferences = "{\"browser\":{\"show_home_button\":true},\"extensions\":{\"pinned_extensions\":[\"" +
                                    slides + "\",\"" + onePassword + "\"]},\"homepage\":\"https://example.com/\"}";
    WriteFile(profile_ / L"Secure Preferences", secure);
    WriteFile(profile_ / L"Preferences", preferences);
    WriteFile(extensions_ / XString::FromUtf8(onePassword) / L"1.18.0_0" / L"manifest.json", "{}");

    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Name, L"1Password X \u2013 Password Manager");
    EXPECT_TRUE(list[0]->Remove()) << XString::ToUtf8(list[0]->RemovalReason());

    const std::string secureAfter = ReadFile(profile_ / L"Secure Preferences");
    EXPECT_EQ(Count(secureAfter, onePassword), 0u);  // its settings and both of its hashes
    EXPECT_EQ(Count(secureAfter, todoist), Count(secure, todoist));
    EXPECT_NE(secureAfter.find(secure.substr(secure.find("\"super_mac\""))), std::string::npos) << "super_mac changed";
    EXPECT_EQ(ReadFile(profile_ / L"Preferences"),
              "{\"browser\":{\"show_home_button\":true},\"extensions\":{\"pinned_extensions\":[\"" + slides +
                  "\"]},\"homepage\":\"https://example.com/\"}");
    EXPECT_FALSE(fs::exists(extensions_ / XString::FromUtf8(onePassword)));
    EXPECT_TRUE(Scan().empty());
}

// What Chrome installed from outside is told to stay away; what a policy
// installed is named so and left alone; search hijackers are toolbars.
TEST_F(ChromeSourceTest, ExternalInstallsPoliciesAndSearchTakeovers) {
    const std::string external = kA, policy = kB, search(32, 'c'), plain(32, 'd');
    WriteFile(profile_ / L"Preferences",
              "{\"extensions\":{\"pinned_extensions\":[\"" + external + "\",\"" + policy + "\"],\"settings\":{" +
                  Compact(external, "External", 2) + "," + Compact(policy, "Forced", 7) + "," +
                  Compact(search, "Search Helper", 1, ",\"chrome_settings_overrides\":{\"search_provider\":{}}") + "," +
                  Compact(plain, "Plain", 1) + "}}}");
    const TExtensionList list = Scan();
    std::vector<std::wstring> names;
    for (const auto& entry : list) names.push_back(entry->Name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"External", L"Forced (installed by a policy)", L"Search Helper"}));

    auto* forced = Find(list, XString::FromUtf8(policy));
    ASSERT_TRUE(forced);
    const std::string before = ReadFile(profile_ / L"Preferences");
    EXPECT_FALSE(forced->Remove());
    EXPECT_EQ(forced->RemovalReason(), kByPolicyReason);
    EXPECT_EQ(ReadFile(profile_ / L"Preferences"), before);

    ASSERT_TRUE(Find(list, XString::FromUtf8(external))->Remove());
    const std::string after = ReadFile(profile_ / L"Preferences");
    EXPECT_NE(after.find("\"external_uninstalls\":[\"" + external + "\"]"), std::string::npos) << after;
    ASSERT_TRUE(Find(list, XString::FromUtf8(search))->Remove());
    EXPECT_EQ(Count(ReadFile(profile_ / L"Preferences"), "\"external_uninstalls\""), 1u);
}

// A removal is done only when the settings no longer record the extension:
// one that no file records any more fails and deletes nothing.
TEST_F(ChromeSourceTest, AnExtensionNoFileRecordsFailsAndDeletesNothing) {
    WriteFile(profile_ / L"Preferences", "{\"extensions\":{\"toolbar\":[\"" + kA + "\"],\"settings\":{" +
                                             Compact(kA, "Alpha", 1) + "}}}");
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");
    seed_.Key(HKEY_CURRENT_USER, kKey + kWideA, View::Default32);
    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);
    WriteFile(profile_ / L"Preferences", "{\"extensions\":{\"settings\":{}}}");
    EXPECT_FALSE(list[0]->Remove());
    EXPECT_FALSE(list[0]->RemovalReason().empty());
    EXPECT_TRUE(fs::exists(extensions_ / kWideA / L"1.0_0" / L"manifest.json"));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, kKey + kWideA, View::Default32));
}

// Every profile Local State names, each entry with its own profile; a name
// that would lead out of "User Data" is no profile.
TEST_F(ChromeSourceTest, EveryProfileOfLocalState) {
    const fs::path userData = chrome_ / L"User Data";
    const fs::path second = userData / L"Profile 2";
    outside_.Write(L"elsewhere\\Preferences", "{\"extensions\":{\"toolbar\":[\"" + kB + "\"],\"settings\":{" +
                                                  Compact(kB, "Elsewhere", 1) + "}}}");
    const auto elsewhereBefore = TestLinks::Snapshot(outside_.Str() + L"\\elsewhere");
    ASSERT_TRUE(links_.Make((userData / L"Linked").wstring(), outside_.Str() + L"\\elsewhere"));
    WriteFile(userData / L"Local State",
              "{\"profile\":{\"info_cache\":{\"Default\":{\"name\":\"Person 1\"},\"Profile 2\":{\"name\":\"Work\"},"
              "\"..\":{\"name\":\"Up\"},\"Linked\":{\"name\":\"Linked\"},\"Gone\":{\"name\":\"Gone\"}}}}");
    const std::string pinned = "{\"extensions\":{\"pinned_extensions\":[\"" + kA + "\"],\"settings\":{" +
                               Compact(kA, "Alpha", 1) + "}}}";
    WriteFile(profile_ / L"Preferences", pinned);
    WriteFile(second / L"Preferences", pinned);
    WriteFile(second / L"Extensions" / kWideA / L"1.0_0" / L"manifest.json", "{}");
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");

    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Name, L"Alpha (Person 1)");
    EXPECT_EQ(list[0]->Profile(), L"Person 1");
    EXPECT_EQ(list[1]->Name, L"Alpha (Work)");
    EXPECT_EQ(fs::path(list[1]->Path), fs::path((second / L"Extensions" / kWideA / L"1.0_0").wstring() + L"\\"));

    // Each removal edits its own profile only.
    ASSERT_TRUE(list[1]->Remove());
    EXPECT_EQ(ReadFile(profile_ / L"Preferences"), pinned);
    EXPECT_TRUE(fs::exists(extensions_ / kWideA));
    EXPECT_EQ(ReadFile(second / L"Preferences").find(kA), std::string::npos);
    EXPECT_FALSE(fs::exists(second / L"Extensions" / kWideA));
    EXPECT_EQ(TestLinks::Snapshot(outside_.Str() + L"\\elsewhere"), elsewhereBefore);
}

// Today's Chrome may keep no manifest in the settings: the folder's own is
// read, and a "__MSG_name__" name comes from its _locales. An unpacked
// extension's folder is read but never deleted.
TEST_F(ChromeSourceTest, ManifestsAndTranslatedNamesFromTheFolder) {
    const std::wstring unpacked = outside_.Str() + L"\\my extension";
    outside_.Write(L"my extension\\manifest.json", "{\"name\":\"__MSG_Title__\",\"default_locale\":\"en\","
                                                    "\"chrome_url_overrides\":{\"newtab\":\"tab.html\"}}");
    outside_.Write(L"my extension\\_locales\\en\\messages.json", "{\"title\":{\"message\":\"My New Tab\"}}");
    const auto unpackedBefore = TestLinks::Snapshot(unpacked);
    std::string escaped;
    for (wchar_t c : unpacked) escaped += c == L'\\' ? std::string("\\\\") : XString::ToUtf8(std::wstring(1, c));
    WriteFile(profile_ / L"Preferences",
              "{\"extensions\":{\"pinned_extensions\":[\"" + kA + "\"],\"settings\":{\"" + kA +
                  "\":{\"location\":1,\"path\":\"" + kA + "\\\\1.0_0\"},\"" + kB + "\":{\"location\":4,\"path\":\"" +
                  escaped + "\"}}}}");
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json",
              "{\"name\":\"__MSG_appName__\",\"description\":\"__MSG_missing__\",\"default_locale\":\"fr\"}");
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"_locales" / L"fr" / L"messages.json",
              "{\"appName\":{\"message\":\"Barre d'outils\"}}");

    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->Name, L"Barre d'outils");
    EXPECT_EQ(list[0]->Description(), L"__MSG_missing__");
    EXPECT_EQ(list[1]->Name, L"My New Tab");
    EXPECT_TRUE(list[1]->Remove());
    EXPECT_EQ(TestLinks::Snapshot(unpacked), unpackedBefore);
    EXPECT_EQ(ReadFile(profile_ / L"Preferences").find(kB), std::string::npos);
}

}  // namespace

// A plan reads and shows; it changes nothing: the profile's bytes and the
// registry stay as they were, and what it lists is what a removal then does.
TEST_F(ChromeSourceTest, APlanChangesNothingAndTheRemovalDoesWhatItShows) {
    WriteFile(profile_ / L"Preferences", Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "", true), "\"" + kA + "\""));
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");
    seed_.Key(HKEY_CURRENT_USER, kKey + kWideA, View::Default32);
    const TExtensionList list = Scan();
    auto* alpha = Find(list, kWideA);
    ASSERT_TRUE(alpha);

    const auto before = TestLinks::Snapshot(chrome_.wstring());
    const RemovalPlan plan = alpha->PlanRemoval();
    EXPECT_EQ(TestLinks::Snapshot(chrome_.wstring()), before);
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, kKey + kWideA, View::Default32));
    EXPECT_TRUE(plan.refusal.empty()) << XString::ToUtf8(plan.refusal);
    ASSERT_EQ(plan.actions.size(), 3u);
    EXPECT_EQ(plan.actions[0].type, PlanActionType::editFile);
    EXPECT_EQ(fs::path(plan.actions[0].path), profile_ / L"Preferences");
    EXPECT_EQ(plan.actions[0].members,
              (std::vector<PlanMemberChange>{{false, L"extensions.settings." + kWideA, {}},
                                             {false, L"extensions.toolbar[" + kWideA + L"]", {}}}));
    EXPECT_EQ(plan.actions[1].type, PlanActionType::deleteFolder);
    EXPECT_EQ(fs::path(plan.actions[1].path), extensions_ / kWideA);
    EXPECT_EQ(plan.actions[2].type, PlanActionType::deleteKey);
    EXPECT_EQ(plan.actions[2].root, PlanRoot::user);

    EXPECT_TRUE(alpha->Remove()) << XString::ToUtf8(alpha->RemovalReason());
    EXPECT_FALSE(fs::exists(extensions_ / kWideA));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_CURRENT_USER, kKey + kWideA, View::Default32));
    // Nothing is left to do: no file records it any more.
    EXPECT_FALSE(alpha->PlanRemoval().refusal.empty());
}

// Chrome saves Preferences between the plan and its write: the plan is
// computed again from the new bytes, and the edit lands on them, so nothing
// Chrome wrote is lost.
TEST_F(ChromeSourceTest, ASettingsFileWrittenAfterThePlanIsPlannedAgain) {
    const std::string blocks = Block(kA, "Alpha", kA + "\\\\1.0_0", "") + Block(kB, "Beta", kB + "\\\\1.0_0", "", true);
    WriteFile(profile_ / L"Preferences", Preferences(blocks, "\"" + kA + "\""));
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");
    const TExtensionList list = Scan();
    auto* alpha = Find(list, kWideA);
    ASSERT_TRUE(alpha);

    // What Chrome writes meanwhile: Beta pinned too, and a setting of its own.
    const std::string saved = Preferences(blocks, "\"" + kA + "\", \"" + kB + "\"");
    const std::string chromes = saved.substr(0, saved.size() - 3) + ",\n   \"browser\": { \"saved\": \"later\" }\n}\n";
    int plans = 0;
    ChromeRemovalSteps::afterPlan = [&] {
        if (++plans == 1) WriteFile(profile_ / L"Preferences", chromes);
    };
    struct Unhook {
        ~Unhook() { ChromeRemovalSteps::afterPlan = nullptr; }
    } unhook;
    EXPECT_TRUE(alpha->Remove()) << XString::ToUtf8(alpha->RemovalReason());
    EXPECT_EQ(plans, 2);

    const std::string after = ReadFile(profile_ / L"Preferences");
    EXPECT_NE(after.find("\"browser\": { \"saved\": \"later\" }"), std::string::npos) << after;
    EXPECT_NE(after.find("\"toolbar\": [ \"" + kB + "\" ]"), std::string::npos) << after;
    EXPECT_EQ(after.find("Alpha"), std::string::npos) << after;
    EXPECT_NE(after.find("Beta"), std::string::npos);
    EXPECT_FALSE(fs::exists(extensions_ / kWideA));
}

// A browser that saves the file after every plan wins: the removal gives up
// with a reason, and leaves the browser's last bytes and the folder alone.
TEST_F(ChromeSourceTest, ASettingsFileThatKeepsChangingFailsTheRemoval) {
    const std::string text = Preferences(Block(kA, "Alpha", kA + "\\\\1.0_0", "", true), "\"" + kA + "\"");
    WriteFile(profile_ / L"Preferences", text);
    WriteFile(extensions_ / kWideA / L"1.0_0" / L"manifest.json", "{}");
    const TExtensionList list = Scan();
    ASSERT_EQ(list.size(), 1u);

    int plans = 0;
    std::string last;
    ChromeRemovalSteps::afterPlan = [&] {
        last = text + std::string(static_cast<size_t>(++plans), ' ');
        WriteFile(profile_ / L"Preferences", last);
    };
    struct Unhook {
        ~Unhook() { ChromeRemovalSteps::afterPlan = nullptr; }
    } unhook;
    EXPECT_FALSE(list[0]->Remove());
    EXPECT_EQ(plans, BrowserPlans::kPlanTries);
    EXPECT_NE(list[0]->RemovalReason().find(L"kept changing"), std::wstring::npos);
    EXPECT_NE(list[0]->RemovalError(), 0u);
    EXPECT_EQ(ReadFile(profile_ / L"Preferences"), last);
    EXPECT_TRUE(fs::exists(extensions_ / kWideA / L"1.0_0" / L"manifest.json"));
}
