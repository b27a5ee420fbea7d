// quillmere-cli remove --dry-run on a machine seeded with an entry of every
// kind: it shows what a removal would do and changes nothing at all.

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/ChildProcess_win.h"
#include "support/MachineSeed_win.h"
#include "support/ShellStandIn_win.h"
#include "support/TempFolder_win.h"
#include "support/TestFiles_win.h"
#include "system/Handles_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

using RawRegistry::View;
namespace fs = std::filesystem;

namespace {

// Ends in a backslash so that the name of an entry can be appended directly; Record() cuts it off
// again.
const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::wstring kToolbar = L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
// Serves both as the name of the value that lists the toolbar and as the id the command line is
// given for it.
const std::wstring kClsid = L"{5C000000-0000-0000-0000-0000000000D1}";
const std::wstring kClass = L"SOFTWARE\\Classes\\CLSID\\" + kClsid;
const std::wstring kMachineKey = kUninstall + L"QMTest DryRun Machine Toolbar";
const std::wstring kUserKey = kUninstall + L"QMTest DryRun User Toolbar";

// One argument as the C runtime splits a command line: quoted, with its
// quotes escaped and the backslashes before them doubled.
std::wstring Quoted(const std::wstring& argument) {
    // Ids hold spaces and backslashes, so each has to reach the child process as exactly one
    // argument.
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
        } else {
            // The backslashes before the quote are already in the output once. Adding as many
            // again plus one escapes the quote itself: for a\" one is copied and two are added,
            // giving a\\\", which is read back as a\".
            if (c == L'"') out.append(backslashes + 1, L'\\');
            // Backslashes that no quote follows stand for themselves and must stay single.
            backslashes = 0;
        }
        out += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled too; otherwise the last
    // one would escape that quote and the argument would run on into the next.
    out.append(backslashes, L'\\');
    return out + L"\"";
}

std::wstring ShellFolder(int csidl) {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

// Every key, value (type and bytes) and file below the places recorded, as
// they are: two records are equal only when nothing in them changed.
class MachineRecord {
public:
    void Key(HKEY root, const std::wstring& rootName, const std::wstring& path) {
        // The view becomes part of the place, so the same path read through both views gives two
        // entries and a change in just one of them shows.
        for (View view : {View::Default32, View::View64}) {
            ReadKey(root, rootName + (view == View::View64 ? L"(64)\\" : L"(32)\\"), path, view);
        }
    }
    void Folder(const fs::path& folder) {
        std::error_code error;
        // A missing folder adds nothing to the record. If a run creates it, it turns up as a
        // difference.
        if (!fs::exists(folder, error)) return;
        // The folder gets an entry of its own, so that even an empty one is noticed when it comes
        // or goes.
        entries_[folder.wstring()] = "folder";
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::string bytes = "folder";
            if (!it->is_directory()) {
                std::ifstream in(it->path(), std::ios::binary);
                // The whole content is kept, not a size or a time, so a rewrite of equal length
                // shows as well. The prefix keeps a file apart from a folder at the same path.
                bytes = "file " + std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            }
            entries_[it->path().wstring()] = bytes;
        }
    }
    // What differs from another record, one line per place.
    std::string Differences(const MachineRecord& other) const {
        std::string text;
        std::set<std::wstring> places;
        // Places from both records are joined first, since walking only one of them would miss
        // what was added or what was removed.
        for (const auto& [place, bytes] : entries_) places.insert(place);
        for (const auto& [place, bytes] : other.entries_) places.insert(place);
        for (const std::wstring& place : places) {
            const auto mine = entries_.find(place);
            const auto theirs = other.entries_.find(place);
            // The two end checks must come before the comparison, which reads through both
            // iterators.
            if (mine == entries_.end() || theirs == other.entries_.end() || mine->second != theirs->second) {
                text += XString::ToUtf8(place) + "\n";
            }
        }
        return text;
    }
    size_t Size() const { return entries_.size(); }

private:
    void ReadKey(HKEY root, const std::wstring& prefix, const std::wstring& path, View view) {
        HKEY raw = nullptr;
        // A key that cannot be opened is left out, just like one that does not exist.
        if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | RawRegistry::Sam(view), &raw) != ERROR_SUCCESS) return;
        UniqueHKey key(raw);
        entries_[prefix + path] = "key";
        for (DWORD i = 0;; ++i) {
            // A registry value name has at most 16,383 characters, so with its terminator every
            // name fits. The buffer takes 32 KB of stack at each level of the recursion.
            wchar_t name[16384];
            DWORD chars = 16384, type = 0, bytes = 0;
            // The first call passes no data buffer and asks only for the name, the type and the
            // size of the data.
            if (RegEnumValueW(key.Get(), i, name, &chars, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) break;
            std::string data(bytes, '\0');
            // The first call replaced the buffer size with the length of the name, without its
            // terminator. Left like that, the second call would find the buffer too small.
            chars = 16384;
            RegEnumValueW(key.Get(), i, name, &chars, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &bytes);
            data.resize(bytes);
            // The bar parts the value's name from its key; a default value has an empty name and
            // its place ends in the bar. The type is stored with the bytes, so a change of type
            // alone also counts.
            entries_[prefix + path + L"|" + std::wstring(name, chars)] = "type " + std::to_string(type) + " " + data;
        }
        std::vector<std::wstring> children;
        for (DWORD i = 0;; ++i) {
            // A key name has at most 255 characters, plus the terminator.
            wchar_t name[256];
            DWORD chars = 256;
            if (RegEnumKeyExW(key.Get(), i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            children.emplace_back(name, chars);
        }
        // The recursion starts only after the enumeration has ended, from names already copied.
        // The handle of this key stays open until its children have been read.
        for (const std::wstring& child : children) ReadKey(root, prefix, path + L"\\" + child, view);
    }

    std::map<std::wstring, std::string> entries_;
};

// Seeds one entry of each kind before a test and gives the tests a runner for the command line.
// The command line works on the real registry and profile folders, so the order of checking,
// seeding and clearing up matters.
class DryRunCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        local_ = XSystem::GetLocalAppDataFolder();
        firefox_ = fs::path(XSystem::GetAppDataFolder()) / L"Mozilla" / L"Firefox";
        // These checks come before any seeding. A failed one leaves SetUp at once, so a browser
        // profile already on the machine is neither mixed with test data nor changed.
        ASSERT_FALSE(fs::exists(local_ / L"Google")) << "this machine has a Chrome profile of its own";
        ASSERT_FALSE(fs::exists(local_ / L"Microsoft" / L"Edge")) << "this machine has an Edge profile of its own";
        ASSERT_FALSE(fs::exists(firefox_ / L"profiles.ini")) << "this machine has a Firefox profile of its own";
        // A failed assertion inside a seeding method ends just that method and the next ones still
        // run. GoogleTest then skips the test body but calls TearDown.
        SeedPrograms();
        SeedIeToolbar();
        SeedChromium();
        SeedFirefox();
    }
    void TearDown() override {
        // The path is set only once this fixture has copied the file. When SetUp stops because the
        // machine has a profiles.ini of its own, the path is empty and that file is left alone.
        if (!ini_.empty()) TestFiles::RemoveTree(ini_.wstring());
        // The variable belongs to the whole test process, so it would otherwise carry over into
        // later tests and the programs they start.
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", nullptr);
    }

    // A machine's program installed in the program-files folder, and the
    // user's own, whose uninstaller would start with the user's rights.
    void SeedPrograms() {
        // A 64-bit Windows keeps both program-files folders in the 32-bit view
        // too; a Wine prefix made without its 32-bit half lacks them.
        const std::wstring version = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
        // Where both views are one, or the value is already there, the machine's own settings are
        // left as they are.
        if (RawRegistry::ViewsDiffer() &&
            !RawRegistry::GetValue(HKEY_LOCAL_MACHINE, version, L"ProgramW6432Dir", View::Default32)) {
            seed_.ForeignValue(HKEY_LOCAL_MACHINE, version, L"ProgramW6432Dir", ShellFolder(CSIDL_PROGRAM_FILES),
                               View::Default32);
            seed_.ForeignValue(HKEY_LOCAL_MACHINE, version, L"ProgramFilesDir", ShellFolder(CSIDL_PROGRAM_FILESX86),
                               View::Default32);
        }
        installFolder_ = fs::path(ShellFolder(CSIDL_PROGRAM_FILES)) / L"QMTest DryRun Toolbar";
        // The folder must be new, because everything in it is later taken to be the test's own.
        ASSERT_FALSE(fs::exists(installFolder_));
        // The nested folder and its file give the record something below the first level to
        // compare.
        made_.Make((installFolder_ / L"bin").wstring());
        std::ofstream(installFolder_ / L"bin" / L"toolbar.dll", std::ios::binary) << "toolbar bytes";
        machineUninstaller_ = (installFolder_ / L"uninst.exe").wstring();
        ASSERT_TRUE(CopyFileW(BesideTestProgram(L"recording_uninstaller.exe").c_str(), machineUninstaller_.c_str(), TRUE));
        // InstallLocation is given here but not for the user's program below. The expected plans
        // differ accordingly: this one deletes a folder and a key, the other only a key.
        seed_.Key(HKEY_LOCAL_MACHINE, kMachineKey, View::Default32,
                  {{L"DisplayName", L"DryRun Machine Toolbar"},
                   {L"UninstallString", L"\"" + machineUninstaller_ + L"\" /S"},
                   {L"InstallLocation", installFolder_.wstring()}});

        userUninstaller_ = (temp_.Path() / L"uninst.exe").wstring();
        ASSERT_TRUE(CopyFileW(BesideTestProgram(L"recording_uninstaller.exe").c_str(), userUninstaller_.c_str(), FALSE));
        seed_.Key(HKEY_CURRENT_USER, kUserKey, View::Default32,
                  {{L"DisplayName", L"DryRun \"User\" Toolbar\x1b[2J"},
                   {L"UninstallString", L"\"" + userUninstaller_ + L"\" /S"}});
        // Were an uninstaller started after all, it would say so here.
        record_ = (temp_.Path() / L"record.txt").wstring();
        // A child process inherits the environment, so the path reaches the command line and,
        // through it, an uninstaller it might start. It must be set before the first run.
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", record_.c_str());
    }

    // Listed for the machine (in both views where they differ) and for the user.
    void SeedIeToolbar() {
        // The default value of the class carries the name the plans are expected to show; the
        // toolbar key itself holds only the class id.
        seed_.Key(HKEY_LOCAL_MACHINE, kClass, View::Default32, {{L"", L"DryRun IE Bar"}});
        seed_.Key(HKEY_LOCAL_MACHINE, kClass + L"\\InprocServer32", View::Default32,
                  {{L"", BesideTestProgram(L"fixtures\\version_match.dll")}});
        seed_.ForeignValue(HKEY_LOCAL_MACHINE, kToolbar, kClsid, std::wstring(), View::Default32);
        // With a single view this second write would hit the value just written. The number of
        // places is therefore three where the views differ and two elsewhere, and the expected
        // results below branch in the same way.
        if (RawRegistry::ViewsDiffer()) {
            seed_.ForeignValue(HKEY_LOCAL_MACHINE, kToolbar, kClsid, std::wstring(), View::View64);
        }
        seed_.ForeignValue(HKEY_CURRENT_USER, kToolbar, kClsid, std::wstring(), View::Default32);
    }

    // Chrome and Edge keep the same files; each gets an extension of its own.
    void SeedChromium() {
        for (const auto& [browser, id, name] :
             {std::tuple{local_ / L"Google" / L"Chrome", "dryrunchromeaaaaaaaaaaaaaaaaaaaa", "DryRun Chrome Bar"},
              std::tuple{local_ / L"Microsoft" / L"Edge", "dryrunedgeaaaaaaaaaaaaaaaaaaaaaa", "DryRun Edge Bar"}}) {
            const fs::path profile = browser / L"User Data" / L"Default";
            made_.Make((profile / L"Extensions" / XString::FromUtf8(id) / L"1.0_0").wstring());
            // The version folder 1.0_0 has to agree with the path written to Preferences below.
            std::ofstream(profile / L"Extensions" / XString::FromUtf8(id) / L"1.0_0" / L"manifest.json",
                          std::ios::binary)
                << "{\"name\": \"" << name << "\", \"version\": \"1.0\", \"manifest_version\": 3}";
            // The extension appears twice, under settings with its manifest and path, and in the
            // toolbar list. The four backslashes before 1.0_0 become two in the file, which JSON
            // reads as one path separator.
            std::ofstream(profile / L"Preferences", std::ios::binary)
                << "{\n   \"extensions\": {\n      \"settings\": {\n         \"" << id << "\": {\n"
                << "            \"manifest\": {\n               \"name\": \"" << name << "\"\n            },\n"
                << "            \"path\": \"" << id << "\\\\1.0_0\"\n         }\n      },\n"
                << "      \"toolbar\": [ \"" << id << "\" ]\n   }\n}\n";
        }
    }

    // The profile Debian's firefox-esr wrote, with its WebExtensions, and an
    // older add-on unpacked beside them.
    void SeedFirefox() {
        const fs::path written = fs::path(QUILLMERE_TEST_FIXTURES) / L"firefox" / L"153";
        ASSERT_TRUE(fs::exists(written / L"profiles.ini")) << written;
        const fs::path profile = firefox_ / L"Profiles" / L"quillmere.default-esr";
        ASSERT_FALSE(fs::exists(profile));
        made_.Make(profile.wstring());
        // The target folder already exists, so the contents of the source are copied into it
        // rather than a folder of that name.
        fs::copy(written / L"Profiles" / L"quillmere.default-esr", profile, fs::copy_options::recursive);
        fs::copy_file(written / L"profiles.ini", firefox_ / L"profiles.ini");
        // Set only after the copy: if copying throws, the path stays empty and TearDown deletes
        // nothing.
        ini_ = firefox_ / L"profiles.ini";
        const fs::path addOn = profile / L"extensions" / L"dryrun@example.org";
        made_.Make(addOn.wstring());
        // The id inside the file is the same as the name of the folder that holds it.
        std::ofstream(addOn / L"install.rdf")
            << "<RDF><Description><em:id>dryrun@example.org</em:id><em:name>DryRun Firefox Toolbar</em:name>"
               "</Description></RDF>";
    }

    MachineRecord Record() const {
        MachineRecord record;
        // The last backslash is dropped because ReadKey puts one of its own before each child.
        record.Key(HKEY_LOCAL_MACHINE, L"HKLM", kUninstall.substr(0, kUninstall.size() - 1));
        record.Key(HKEY_CURRENT_USER, L"HKCU", kUninstall.substr(0, kUninstall.size() - 1));
        record.Key(HKEY_LOCAL_MACHINE, L"HKLM", kToolbar);
        record.Key(HKEY_CURRENT_USER, L"HKCU", kToolbar);
        record.Key(HKEY_LOCAL_MACHINE, L"HKLM", kClass);
        // Nothing is seeded under the three Extensions keys. They are recorded so that a key or
        // value created there by a run would show.
        record.Key(HKEY_CURRENT_USER, L"HKCU", L"SOFTWARE\\Google\\Chrome\\Extensions");
        record.Key(HKEY_CURRENT_USER, L"HKCU", L"SOFTWARE\\Microsoft\\Edge\\Extensions");
        record.Key(HKEY_CURRENT_USER, L"HKCU", L"SOFTWARE\\Mozilla\\Firefox\\Extensions");
        record.Folder(local_ / L"Google");
        record.Folder(local_ / L"Microsoft" / L"Edge");
        record.Folder(firefox_);
        record.Folder(installFolder_);
        // The temporary folder holds the user's uninstaller and would also hold the file that a
        // started uninstaller writes.
        record.Folder(temp_.Path());
        return record;
    }

    CapturedRun Cli(const std::wstring& arguments) {
        return RunCaptured(BesideTestProgram(L"quillmere-cli.exe"), arguments);
    }

    ShellStandIn shell_;
    TempFolder temp_;
    MachineSeed seed_;
    TestFiles::CreatedFolders made_;
    fs::path local_, firefox_, ini_, installFolder_;
    std::wstring machineUninstaller_, userUninstaller_, record_;
};

// Takes the ids from a real scan, runs the dry run once as text and once as JSON between two
// records of the machine, and only then looks at what was printed.
TEST_F(DryRunCommandLineTest, ShowsEveryKindsPlanAndChangesNothing) {
    const CapturedRun scan = Cli(L"scan --json");
    ASSERT_EQ(scan.exitCode, std::optional<DWORD>(0)) << scan.err;
    rapidjson::Document listed;
    listed.Parse(scan.out.c_str());
    ASSERT_TRUE(listed.IsArray()) << scan.out;
    std::wstring ids;
    std::set<std::string> kinds;
    for (const auto& entry : listed.GetArray()) {
        // Each id brings its own leading space, so the list can be put straight behind the
        // options.
        ids += L" " + Quoted(XString::FromUtf8(entry["id"].GetString()));
        kinds.insert(entry["kind"].GetString());
    }
    // A kind missing from the scan would get no plan, and the checks for unchanged state would
    // then pass without having covered it.
    ASSERT_EQ(kinds, (std::set<std::string>{"uninstaller", "ie", "chrome", "edge", "firefox"})) << scan.out;

    // Recorded after the scan, so that only the two dry runs lie between the records.
    const MachineRecord before = Record();
    ASSERT_GT(before.Size(), 0u);
    // The text run puts a bare -- before the ids and the JSON run does not, so both ways of
    // passing them are used.
    const CapturedRun text = Cli(L"remove --dry-run --" + ids);
    const CapturedRun json = Cli(L"remove --dry-run --json" + ids);
    EXPECT_EQ(Record().Differences(before), "") << "a dry run changed these";
    EXPECT_FALSE(fs::exists(record_)) << "an uninstaller was started";

    ASSERT_EQ(text.exitCode, std::optional<DWORD>(0)) << text.out << text.err;
    const std::string toolbarValue = "\\SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar\\" + XString::ToUtf8(kClsid);
    const std::string after = " (after the uninstaller, if it left it)\n";
    // Each string is looked for on its own, so the order of the entries is left open. The line
    // break at the end of a delete line matters: without it the plain HKLM line would also be
    // found inside the one marked as the 64-bit view.
    std::vector<std::string> lines = {
        "ie: DryRun IE Bar\n  id: " + XString::ToUtf8(kClsid) + "\n  delete value HKLM" + toolbarValue + "\n",
        "  delete value HKCU" + toolbarValue + " (with your rights)\n",
        "uninstaller: DryRun Machine Toolbar\n  id: HKEY_LOCAL_MACHINE\\" + XString::ToUtf8(kMachineKey) +
            "\n  run uninstaller: \"" + XString::ToUtf8(machineUninstaller_) + "\" /S\n" +
            // The folder as the entry keeps it: lower case, with its "\\".
            "  delete folder " + XString::ToUtf8(XSystem::LowerCase(installFolder_.wstring())) + "\\" + after +
            "  delete key HKLM\\" +
            XString::ToUtf8(kMachineKey) + after,
        "uninstaller: DryRun \"User\" Toolbar\\u001b[2J\n  id: HKEY_CURRENT_USER\\" + XString::ToUtf8(kUserKey) +
            "\n  run uninstaller: \"" + XString::ToUtf8(userUninstaller_) + "\" /S (with your rights)\n" +
            "  delete key HKCU\\" + XString::ToUtf8(kUserKey) + " (with your rights; after the uninstaller, if it left it)\n",
        "chrome: DryRun Chrome Bar\n",
        "edge: DryRun Edge Bar\n",
        "firefox: DryRun Firefox Toolbar\n",
    };
    if (RawRegistry::ViewsDiffer()) lines.push_back("  delete value HKLM" + toolbarValue + " (64-bit view)\n");
    for (const std::string& line : lines) EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;

    ASSERT_EQ(json.exitCode, std::optional<DWORD>(0)) << json.err;
    rapidjson::Document plans;
    plans.Parse(json.out.c_str());
    ASSERT_FALSE(plans.HasParseError()) << json.out;
    ASSERT_TRUE(plans.IsArray());
    // The toolbar's id is passed once per listed place, and each time it names all of those
    // entries. The count must still equal the listing, so repeated ids may not repeat plans.
    ASSERT_EQ(plans.Size(), listed.Size()) << json.out;
    // The pointers lead into the parsed document, which must stay alive and unchanged while they
    // are used.
    std::map<std::string, const rapidjson::Value*> byId;
    for (const auto& plan : plans.GetArray()) {
        const char* members[] = {"id", "kind", "name", "actions", "uninstaller", "refusal"};
        int m = 0;
        // The members are compared by position, so their order in the output is part of what is
        // tested, not just their presence.
        for (auto it = plan.MemberBegin(); it != plan.MemberEnd() && m < 6; ++it, ++m) {
            EXPECT_STREQ(it->name.GetString(), members[m]);
        }
        // Entries that share an id overwrite each other here; for the toolbar the last plan
        // remains.
        byId[plan["id"].GetString()] = &plan;
    }

    // Checked first because the map's index operator would add a null pointer for an unknown id,
    // and the next line follows that pointer.
    ASSERT_TRUE(byId.count(XString::ToUtf8(kClsid))) << json.out;
    const auto& ie = *byId[XString::ToUtf8(kClsid)];
    EXPECT_STREQ(ie["kind"].GetString(), "ie");
    EXPECT_STREQ(ie["refusal"].GetString(), "");
    EXPECT_TRUE(ie["uninstaller"].IsNull());
    std::vector<std::string> places;
    for (const auto& action : ie["actions"].GetArray()) {
        EXPECT_STREQ(action["type"].GetString(), "deleteValue");
        EXPECT_EQ(XString::FromUtf8(action["path"].GetString()), kToolbar);
        EXPECT_EQ(XString::FromUtf8(action["name"].GetString()), kClsid);
        // The right to use follows the root: a value under HKCU is deleted with the user's rights,
        // one under HKLM is not.
        EXPECT_EQ(action["userRights"].GetBool(), std::string(action["root"].GetString()) == "HKCU");
        places.push_back(std::string(action["root"].GetString()) + " " + action["view"].GetString());
    }
    std::vector<std::string> expected = {"HKLM default", "HKCU default"};
    // Inserted at the second position, giving HKLM default, HKLM 64, HKCU default. The single plan
    // must name all places of the toolbar, in this order.
    if (RawRegistry::ViewsDiffer()) expected.insert(expected.begin() + 1, "HKLM 64");
    EXPECT_EQ(places, expected);

    ASSERT_TRUE(byId.count("HKEY_LOCAL_MACHINE\\" + XString::ToUtf8(kMachineKey))) << json.out;
    const auto& machine = *byId["HKEY_LOCAL_MACHINE\\" + XString::ToUtf8(kMachineKey)];
    EXPECT_EQ(std::string(machine["uninstaller"]["command"].GetString()),
              "\"" + XString::ToUtf8(machineUninstaller_) + "\" /S");
    EXPECT_FALSE(machine["uninstaller"]["userRights"].GetBool());
    EXPECT_STREQ(machine["refusal"].GetString(), "");
    // The order counts: the folder comes first and the uninstall key last, both only after the
    // uninstaller has run.
    ASSERT_EQ(machine["actions"].Size(), 2u);
    EXPECT_STREQ(machine["actions"][0]["type"].GetString(), "deleteFolder");
    EXPECT_STREQ(machine["actions"][1]["type"].GetString(), "deleteKey");
    EXPECT_STREQ(machine["actions"][1]["root"].GetString(), "HKLM");
    for (const auto& action : machine["actions"].GetArray()) EXPECT_TRUE(action["afterUninstaller"].GetBool());

    ASSERT_TRUE(byId.count("HKEY_CURRENT_USER\\" + XString::ToUtf8(kUserKey))) << json.out;
    const auto& user = *byId["HKEY_CURRENT_USER\\" + XString::ToUtf8(kUserKey)];
    EXPECT_EQ(std::string(user["name"].GetString()), "DryRun \"User\" Toolbar\x1b[2J");
    EXPECT_TRUE(user["uninstaller"]["userRights"].GetBool());
    EXPECT_STREQ(user["refusal"].GetString(), "");
}

// Ids that name nothing are told as a removal tells them; the dry run of the
// others still prints.
TEST_F(DryRunCommandLineTest, AnIdThatNamesNothingIsToldAndTheOthersShown) {
    // Neither argument contains a space or a quote, so they can go in unquoted. The unknown id
    // comes first, which shows that it does not stop the one after it.
    const CapturedRun run = Cli(L"remove --dry-run --json no-such-id " + kClsid);
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(1)) << run.out << run.err;
    // The message must arrive on the error stream alone, since the standard output is parsed as
    // JSON right after.
    EXPECT_EQ(run.err, "not found: no-such-id\n");
    rapidjson::Document plans;
    plans.Parse(run.out.c_str());
    ASSERT_TRUE(plans.IsArray()) << run.out;
    // One plan per entry the id names: the toolbar is listed once for each
    // place that lists it.
    ASSERT_EQ(plans.Size(), RawRegistry::ViewsDiffer() ? 3u : 2u) << run.out;
    for (const auto& plan : plans.GetArray()) EXPECT_EQ(XString::FromUtf8(plan["id"].GetString()), kClsid);
    // The seeded value holds an empty string, so its presence is tested rather than its content.
    EXPECT_TRUE(RawRegistry::GetValue(HKEY_CURRENT_USER, kToolbar, kClsid, View::Default32).has_value());
}

}  // namespace
