// A browser extension's removal saved to the quarantine and put back: its
// folder byte for byte, its settings members back into the settings files as
// the browser left them (what it wrote since stays), the whole previous file
// only when forced, and nothing of a browser's files from the machine's
// quarantine.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "catalogue/ExtensionsChrome_win.h"
#include "catalogue/ExtensionsFirefox_win.h"
#include "catalogue/QuarantineRestore_win.h"
#include "catalogue/QuarantineRun_win.h"
#include "support/MachineSeed_win.h"
#include "support/SettingsEditOracle.h"
#include "support/ShellStandIn_win.h"
#include "support/TestFiles_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

namespace fs = std::filesystem;

namespace {

// The real Secure Preferences of a recent Chrome, with its MACs, and the
// extension of it that is removed.
const std::string kId = "aeblfdkhhhdcdjpifhhbdiojplfjncoa";
const std::string kOther = "aapocclcgogkmnckokdopfmhonfmgoek";

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

bool SameJson(const std::string& a, const std::string& b) {
    const auto left = SettingsEditOracle::Parse(a);
    const auto right = SettingsEditOracle::Parse(b);
    return left && right && *left == *right;
}

// Every file below a folder, by its place, with its bytes.
std::map<fs::path, std::string> Tree(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) files[fs::relative(item.path(), folder)] = ReadFile(item.path());
    }
    return files;
}

struct Browser {
    const char* name;
    TExtensionType kind;
    const wchar_t* userData;  // below the local application data
};
const Browser kBrowsers[] = {
    {"Chrome", ttChrome, L"Google\\Chrome\\User Data"},
    {"Edge", ttEdge, L"Microsoft\\Edge\\User Data"},
};

class BrowserQuarantineTest : public ::testing::TestWithParam<Browser> {
protected:
    void SetUp() override {
        const fs::path local = XSystem::GetLocalAppDataFolder();
        const fs::path above = (local / GetParam().userData).parent_path();
        ASSERT_FALSE(fs::exists(above)) << "this machine has the browser's folder of its own";
        profile_ = local / GetParam().userData / L"Default";
        made_.Make(profile_.wstring());
        secure_ = ReadFile(fs::path(QUILLMERE_REAL_FIXTURES) / L"chrome-preferences" /
                           L"brave-core__import-chrome-default__Secure_Preferences");
        ASSERT_FALSE(secure_.empty());
        preferences_ = "{\"browser\":{\"show_home_button\":true},\"extensions\":{\"pinned_extensions\":[\"" + kOther +
                       "\",\"" + kId + "\"]},\"homepage\":\"https://example.com/\"}";
        WriteFile(profile_ / L"Secure Preferences", secure_);
        WriteFile(profile_ / L"Preferences", preferences_);
        folder_ = profile_ / L"Extensions" / XString::FromUtf8(kId);
        WriteFile(folder_ / L"1.18.0_0" / L"manifest.json", "{\"name\":\"1Password\"}");
        WriteFile(folder_ / L"1.18.0_0" / L"_locales" / L"en" / L"messages.json", "{}\r\n");
        files_ = Tree(folder_);
    }

    // Scans the browser and removes the extension in a run of its own; the run's id.
    std::string Remove() {
        const ChromiumBrowser& browser = *FindChromiumBrowser(GetParam().kind);
        TExtensionList list;
        GetChromiumExtensions(list, true, browser);
        for (auto& entry : list) {
            if (entry->Id() != XString::FromUtf8(kId)) continue;
            Quarantine::RunScope run;
            EXPECT_TRUE(entry->Remove()) << XString::ToUtf8(entry->RemovalReason());
            return run.Get().Id();
        }
        ADD_FAILURE() << "not listed";
        return {};
    }

    ShellStandIn shell_;
    TestFiles::CreatedFolders made_;
    MachineSeed seed_;
    fs::path profile_, folder_;
    std::string secure_, preferences_;
    std::map<fs::path, std::string> files_;
};

TEST_P(BrowserQuarantineTest, TheExtensionComesBackIntoTheFilesAsTheBrowserLeftThem) {
    const std::string run = Remove();
    ASSERT_FALSE(run.empty());
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_EQ(ReadFile(profile_ / L"Secure Preferences").find(kId), std::string::npos);
    // The browser writes its settings after the removal.
    std::string changed = ReadFile(profile_ / L"Preferences");
    const std::string home = "https://example.com/";
    changed.replace(changed.find(home), home.size(), "https://example.org/");
    WriteFile(profile_ / L"Preferences", changed);

    const Quarantine::RestoreReport report = Quarantine::RestoreRun(run, {}, false);
    EXPECT_TRUE(report.ok) << XString::ToUtf8(report.lines.empty() ? L"" : report.lines.front());
    EXPECT_EQ(Tree(folder_), files_);
    EXPECT_TRUE(SameJson(ReadFile(profile_ / L"Secure Preferences"), secure_));
    std::string expected = preferences_;
    expected.replace(expected.find(home), home.size(), "https://example.org/");
    EXPECT_TRUE(SameJson(ReadFile(profile_ / L"Preferences"), expected)) << ReadFile(profile_ / L"Preferences");
    Quarantine::PurgeRun(run);
}

// Forced, the previous bytes come back whole, and the file as it was before
// the restore is kept in a run of its own.
TEST_P(BrowserQuarantineTest, ForcedThePreviousBytesComeBackAndTheCurrentFileIsKept) {
    const std::string run = Remove();
    ASSERT_FALSE(run.empty());
    const std::string current = ReadFile(profile_ / L"Preferences") + " ";
    WriteFile(profile_ / L"Preferences", current);
    std::set<std::string> before;
    for (const auto& listing : Quarantine::ListRuns()) before.insert(listing.runId);

    const Quarantine::RestoreReport report = Quarantine::RestoreRun(run, {}, true);
    EXPECT_TRUE(report.ok);
    EXPECT_EQ(ReadFile(profile_ / L"Preferences"), preferences_);
    EXPECT_EQ(ReadFile(profile_ / L"Secure Preferences"), secure_);
    EXPECT_EQ(Tree(folder_), files_);
    std::vector<std::string> made;
    for (const auto& listing : Quarantine::ListRuns()) {
        if (!before.contains(listing.runId)) made.push_back(listing.runId);
    }
    ASSERT_EQ(made.size(), 1u) << "one run keeps every file a forced restore writes over";
    const std::string kept = made.front();
    // The kept run puts the file back as it was before the forced restore.
    EXPECT_TRUE(Quarantine::RestoreRun(kept, {}, true).ok);
    EXPECT_EQ(ReadFile(profile_ / L"Preferences"), current);
    Quarantine::PurgeRun(kept);
    Quarantine::PurgeRun(run);
}

// A manifest of the machine's quarantine that names the browser's files
// restores nothing of them.
TEST_P(BrowserQuarantineTest, TheMachinesQuarantineRestoresNoBrowserFile) {
    const std::string run = Remove();
    ASSERT_FALSE(run.empty());
    const Quarantine::Folder user = Quarantine::QuarantineFolder(Quarantine::Place::user);
    const Quarantine::Folder machine = Quarantine::QuarantineFolder(Quarantine::Place::machine);
    ASSERT_TRUE(user.refusal.empty() && machine.refusal.empty());
    const fs::path from = fs::path(user.path) / run, to = fs::path(machine.path) / run;
    fs::create_directories(to);
    for (const auto& item : fs::directory_iterator(from)) fs::copy_file(item.path(), to / item.path().filename());
    fs::remove_all(from);

    const std::string edited = ReadFile(profile_ / L"Preferences");
    const Quarantine::RestoreReport report = Quarantine::RestoreRun(run, {}, false);
    EXPECT_FALSE(report.ok);
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_EQ(ReadFile(profile_ / L"Preferences"), edited);
    Quarantine::PurgeRun(run);
}

INSTANTIATE_TEST_SUITE_P(Browsers, BrowserQuarantineTest, ::testing::ValuesIn(kBrowsers),
                         [](const auto& info) { return std::string(info.param.name); });

// A Firefox profile as Firefox 153 wrote it: a WebExtension's packed file and
// its element of extensions.json come back, and what Firefox wrote since stays.
TEST(FirefoxQuarantine, TheAddonComesBackIntoExtensionsJsonAsFirefoxLeftIt) {
    ShellStandIn shell;
    MachineSeed seed;
    TestFiles::CreatedFolders made;
    const fs::path firefox = fs::path(XSystem::GetAppDataFolder()) / L"Mozilla" / L"Firefox";
    ASSERT_FALSE(fs::exists(firefox / L"profiles.ini")) << "this machine has a Firefox profile of its own";
    const fs::path written = fs::path(QUILLMERE_TEST_FIXTURES) / L"firefox" / L"153";
    const fs::path profile = firefox / L"Profiles" / L"quillmere.default-esr";
    made.Make(profile.wstring());
    fs::copy(written / L"Profiles" / L"quillmere.default-esr", profile, fs::copy_options::recursive);
    fs::copy_file(written / L"profiles.ini", firefox / L"profiles.ini");
    const std::wstring id = L"toolbar-button@quillmere.test";
    const fs::path xpi = profile / L"extensions" / (id + L".xpi");
    const std::string packed = ReadFile(xpi), json = ReadFile(profile / L"extensions.json");

    std::string run;
    {
        TExtensionList list;
        GetFirefoxExtensions(list, true);
        Quarantine::RunScope scope;
        for (auto& entry : list) {
            if (entry->Id() == id) EXPECT_TRUE(entry->Remove()) << XString::ToUtf8(entry->RemovalReason());
        }
        run = scope.Get().Id();
    }
    ASSERT_FALSE(fs::exists(xpi));
    // Firefox writes its list again after the removal.
    std::string changed = ReadFile(profile / L"extensions.json");
    changed.replace(changed.find("\"schemaVersion\":37"), 18, "\"schemaVersion\":38");
    WriteFile(profile / L"extensions.json", changed);

    const Quarantine::RestoreReport report = Quarantine::RestoreRun(run, {}, false);
    EXPECT_TRUE(report.ok) << XString::ToUtf8(report.lines.empty() ? L"" : report.lines.front());
    EXPECT_EQ(ReadFile(xpi), packed);
    std::string expected = json;
    expected.replace(expected.find("\"schemaVersion\":37"), 18, "\"schemaVersion\":38");
    EXPECT_EQ(ReadFile(profile / L"extensions.json"), expected) << "the element is back where it was";
    Quarantine::PurgeRun(run);
    fs::remove(firefox / L"profiles.ini");
}

}  // namespace
