// quillmere-cli end to end, on a machine the test seeds.

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <map>
#include <utility>

#include "support/ChildProcess_win.h"
#include "support/HugePng.h"
#include "support/KeySecurity_win.h"
#include "support/MachineSeed_win.h"
#include "support/QuarantineTestRoots_win.h"
#include "support/ShellStandIn_win.h"
#include "support/TestFiles_win.h"
#include "support/TempFolder_win.h"
#include "system/UserRights_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

using RawRegistry::View;
namespace fs = std::filesystem;

namespace {

// Ends with a backslash because key names are appended to it directly. The toolbar path below is
// used whole and has none.
const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::wstring kToolbar = L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
// Serves as the class's key name, as the name of the toolbar value and as the ID given on the
// command line.
const std::wstring kClsid = L"{5C000000-0000-0000-0000-000000000001}";
// A program's ID is the root key's full name followed by the key's path. The last part must stay
// equal to the key name that SetUp seeds, or the tests look for an entry that is not there.
const std::string kProgramId =
    "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QMTest CLI Toolbar";

class ScanCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        uninstaller_ = (temp_.Path() / L"uninst.exe").wstring();
        CopyFileW(BesideTestProgram(L"recording_uninstaller.exe").c_str(), uninstaller_.c_str(), FALSE);
        record_ = (temp_.Path() / L"record.txt").wstring();
        // Set in the test's own process so that the console program, and the uninstaller it
        // starts, inherit it. A record file that does not exist later means that no uninstaller
        // ran.
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", record_.c_str());
        // The values are awkward on purpose: quotes and non-ASCII letters in the name must survive
        // the JSON, and the line break in the publisher must come out as one space.
        seed_.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest CLI Toolbar", View::Default32,
                  {{L"DisplayName", L"CLI \"Quoted\" Toolbar \u00fc\u65e5"},
                   {L"Publisher", L"Maker\r\nSecond line"},
                   {L"UninstallString", L"\"" + uninstaller_ + L"\" /S"},
                   {L"DisplayIcon", BesideTestProgram(L"quillmere.exe")}});
        // The toolbar's name comes from the default value of its class key, and its path from the
        // default value of InprocServer32 below.
        seed_.Key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\" + kClsid, View::Default32, {{L"", L"CLI IE Bar"}});
        seed_.Key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\" + kClsid + L"\\InprocServer32", View::Default32,
                  {{L"", BesideTestProgram(L"fixtures\\version_match.dll")}});
        // This value is what registers the toolbar. Its name carries the class ID and its data is
        // empty; IeRegistered looks for the same value.
        seed_.ForeignValue(HKEY_CURRENT_USER, kToolbar, kClsid, std::wstring(), View::Default32);
    }
    // A null value deletes the variable, so a later test does not hand it on to its child
    // processes.
    void TearDown() override { SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", nullptr); }

    // The test copy: what it removes is saved in the test program's own quarantine.
    CapturedRun Cli(const std::wstring& arguments) {
        return RunCaptured(BesideTestProgram(L"quillmere-cli-test.exe"), arguments);
    }
    // Asks whether the value exists, not what it holds, because the seeded data is an empty
    // string.
    bool IeRegistered() { return RawRegistry::GetValue(HKEY_CURRENT_USER, kToolbar, kClsid, View::Default32).has_value(); }

    ShellStandIn shell_;
    TempFolder temp_;
    MachineSeed seed_;
    std::wstring uninstaller_, record_;
};

TEST_F(ScanCommandLineTest, JsonListsTheSeededEntriesInCatalogueOrder) {
    const CapturedRun run = Cli(L"scan --json");
    // The exit code is an optional, so a run that delivered none differs from 0 and fails here
    // too.
    ASSERT_EQ(run.exitCode, std::optional<DWORD>(0)) << run.err;
    rapidjson::Document json;
    json.Parse(run.out.c_str());
    ASSERT_FALSE(json.HasParseError()) << run.out;
    ASSERT_TRUE(json.IsArray());

    // Maps each ID to its place in the array. The machine may have entries of its own, so the
    // seeded ones are found by ID and not by a fixed index.
    std::map<std::string, size_t> at;
    for (rapidjson::SizeType i = 0; i < json.Size(); ++i) {
        const auto& entry = json[i];
        ASSERT_TRUE(entry.IsObject());
        EXPECT_EQ(entry.MemberCount(), 6u);
        const char* members[] = {"kind", "name", "description", "path", "id", "icon"};
        int m = 0;
        // RapidJSON keeps members in the order of the text, so walking them side by side with the
        // list checks their order as well as their names.
        for (auto it = entry.MemberBegin(); it != entry.MemberEnd(); ++it, ++m) EXPECT_STREQ(it->name.GetString(), members[m]);
        at[entry["id"].GetString()] = i;
    }
    // Checked before the map is indexed: operator[] would add a missing ID with place 0 and the
    // checks below would then read another entry.
    ASSERT_TRUE(at.count(kProgramId)) << run.out;
    ASSERT_TRUE(at.count(XString::ToUtf8(kClsid))) << run.out;
    EXPECT_LT(at[kProgramId], at[XString::ToUtf8(kClsid)]);

    const auto& program = json[static_cast<rapidjson::SizeType>(at[kProgramId])];
    EXPECT_STREQ(program["kind"].GetString(), "uninstaller");
    EXPECT_EQ(std::string(program["name"].GetString()), XString::ToUtf8(L"CLI \"Quoted\" Toolbar \u00fc\u65e5"));
    // The carriage return and line feed in the seeded publisher become a single space.
    EXPECT_STREQ(program["description"].GetString(), "Maker Second line");
    EXPECT_EQ(std::string(program["path"].GetString()), XString::ToUtf8(L"\"" + uninstaller_ + L"\" /S"));
    // An icon is expected only where the system's large icons are 32 pixels wide. With another
    // size the same entry must report false.
    EXPECT_EQ(program["icon"].GetBool(), GetSystemMetrics(SM_CXICON) == 32);

    const auto& ie = json[static_cast<rapidjson::SizeType>(at[XString::ToUtf8(kClsid)])];
    EXPECT_STREQ(ie["kind"].GetString(), "ie");
    EXPECT_STREQ(ie["name"].GetString(), "CLI IE Bar");
    // This text is not among the seeded registry values; it belongs to the fixture DLL that the
    // class key points to.
    EXPECT_STREQ(ie["description"].GetString(), "Match Toolbar");
    EXPECT_EQ(std::string(ie["path"].GetString()), XString::ToUtf8(BesideTestProgram(L"fixtures\\version_match.dll")));
    EXPECT_FALSE(ie["icon"].GetBool());
}

// One program whose DisplayIcon names a real 32767 x 32767 picture: the scan
// ends normally and lists that program and the ones after it.
TEST_F(ScanCommandLineTest, AHugeIconEndsNoScan) {
    // At four bytes a pixel this picture would take 32767 x 32767 x 4 = 4,294,705,156 bytes, just
    // below 4 GiB, while the blank PNG itself can be a small file.
    const std::wstring huge = temp_.Write(L"huge.png", HugeBlankPng(32767, 32767));
    // The key name sorts before "QMTest CLI Toolbar", B before C, so finding the program from
    // SetUp in the output shows that the scan went on past the huge icon.
    seed_.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest Big Icon Toolbar", View::Default32,
              {{L"DisplayName", L"Big Icon Toolbar"}, {L"UninstallString", L"u.exe"}, {L"DisplayIcon", huge}});
    const CapturedRun run = Cli(L"scan --json");
    ASSERT_EQ(run.exitCode, std::optional<DWORD>(0)) << run.err;
    EXPECT_NE(run.out.find("Big Icon Toolbar"), std::string::npos) << run.out;
    // Listed after it in the registry's order.
    EXPECT_NE(run.out.find("QMTest CLI Toolbar"), std::string::npos) << run.out;
}

TEST_F(ScanCommandLineTest, TextForPeopleHelpAndUsageErrors) {
    const CapturedRun text = Cli(L"scan");
    EXPECT_EQ(text.exitCode, std::optional<DWORD>(0));
    EXPECT_NE(text.out.find("Programs registered for uninstall"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("CLI IE Bar"), std::string::npos);

    const CapturedRun help = Cli(L"--help");
    EXPECT_EQ(help.exitCode, std::optional<DWORD>(0));
    EXPECT_NE(help.out.find("remove ID"), std::string::npos);

    // A usage error has its own exit code, 2, one line on standard error and nothing on standard
    // output. The empty string runs the program without arguments.
    for (const wchar_t* wrong : {L"", L"frobnicate", L"scan --xml", L"remove"}) {
        const CapturedRun run = Cli(wrong);
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(2)) << XString::ToUtf8(wrong);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty());
    }

    // An option remove does not have, as a new user may try one: a usage
    // error, and the entries named beside it stay.
    for (const std::wstring& wrong : {L"remove --force " + std::wstring(kClsid), L"remove " + std::wstring(kClsid) + L" -n",
                                      L"remove --json " + std::wstring(kClsid)}) {
        // The ID on these lines is a real one, so an option that was ignored or taken for an ID
        // would let the removal happen.
        const CapturedRun run = Cli(wrong);
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(2)) << XString::ToUtf8(wrong);
        EXPECT_NE(run.err.find("nothing was removed"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
        // Asked after each call and not once at the end, so a failure belongs to the command line
        // that caused it.
        EXPECT_TRUE(IeRegistered());
    }
}

// The last run's header in restore --list: runs are listed oldest first.
std::string LastRunLine(const std::string& list) {
    // A header starts with the run's id and so with a digit, while the entries under it are
    // indented. The last such line wins; without any run the result is an empty string.
    std::istringstream lines(list);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        // The test for an empty line comes first because line[0] of one is no digit to compare.
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') last = line;
    }
    return last;
}

TEST_F(ScanCommandLineTest, WhatARemovalSavedComesBackWithRestore) {
    // The fixture's test copy of the program saves what it removes, so this run becomes the newest
    // one in the quarantine and the one that "--last" means below.
    const CapturedRun removed = Cli(L"remove " + kClsid);
    ASSERT_EQ(removed.exitCode, std::optional<DWORD>(0)) << removed.out << removed.err;
    ASSERT_FALSE(IeRegistered());

    const CapturedRun list = Cli(L"restore --list");
    EXPECT_EQ(list.exitCode, std::optional<DWORD>(0)) << list.err;
    const std::string header = LastRunLine(list.out);
    EXPECT_NE(header.find("1 entry  "), std::string::npos) << list.out;
    EXPECT_NE(header.find(" KB  (user)  not restored"), std::string::npos) << "with its size: " << list.out;
    // The entry's name must stand directly under its header, indented by two spaces, which ties it
    // to this run and not to an older one in the list.
    EXPECT_NE(list.out.find(header + "\n  CLI IE Bar\n"), std::string::npos) << list.out;
    // The id is the part before the first space. With a header that starts
    // "20261218-072435-123-00001f3c  1 entry" it is the first 28 characters.
    const std::string runId = header.substr(0, header.find(' '));

    const CapturedRun restored = Cli(L"restore --last");
    EXPECT_EQ(restored.exitCode, std::optional<DWORD>(0)) << restored.out << restored.err;
    EXPECT_EQ(restored.out, "restored ie: CLI IE Bar\n");
    EXPECT_TRUE(IeRegistered());
    const std::string after = LastRunLine(Cli(L"restore --list").out);
    // A prefix test: rfind from position 0 can match only at the start. The restored run keeps its
    // id and stays in the list.
    EXPECT_EQ(after.rfind(runId, 0), 0u) << after;
    // The last ten characters are two spaces and "restored". A run still marked "not restored"
    // would end in "t restored" and fail. The minimum keeps the subtraction from wrapping around
    // when the line is shorter than ten.
    EXPECT_EQ(after.substr(after.size() - std::min<std::size_t>(after.size(), 10)), "  restored") << after;

    const CapturedRun purged = Cli(L"restore --purge " + XString::FromUtf8(runId));
    EXPECT_EQ(purged.exitCode, std::optional<DWORD>(0)) << purged.out << purged.err;
    EXPECT_EQ(Cli(L"restore --list").out.find(runId), std::string::npos);
    // The id is still well formed, so this is not a usage error with code 2 but a failed run with
    // code 1 that names the missing id.
    const CapturedRun gone = Cli(L"restore " + XString::FromUtf8(runId));
    EXPECT_EQ(gone.exitCode, std::optional<DWORD>(1));
    EXPECT_NE(gone.err.find("no run " + runId), std::string::npos) << gone.err;
}

// Too little free space where the quarantine lies: the removal stops before
// its first entry, names the folder with the bytes needed and free, and
// nothing is removed (no uninstaller runs either).
TEST_F(ScanCommandLineTest, AQuarantineWithoutRoomRemovesNothing) {
    // Sets the free space the child process is told of and clears it in the destructor, so the
    // setting cannot outlast the block below. The last run of this test needs it gone.
    struct LittleFree {
        LittleFree() { SetEnvironmentVariableW(QuarantineTestRoots::kFreeVariable, L"1000"); }
        ~LittleFree() { SetEnvironmentVariableW(QuarantineTestRoots::kFreeVariable, nullptr); }
    };
    // Declared outside the block so that the result can be checked after the variable is cleared.
    CapturedRun run;
    {
        const LittleFree little;
        // The program's ID contains spaces and is quoted to arrive as one argument; the class ID
        // needs no quotes.
        run = Cli(L"remove \"" + XString::FromUtf8(kProgramId) + L"\" " + kClsid);
    }
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(1)) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    // Only the end of the folder's path is fixed here, since its beginning depends on the machine.
    const std::string folderEnd = "\\user\\Quillmere\\Quarantine: the removal would save about ";
    EXPECT_EQ(run.err.rfind("not enough free space in the quarantine ", 0), 0u) << run.err;
    const std::size_t about = run.err.find(folderEnd);
    ASSERT_NE(about, std::string::npos) << run.err;
    const std::string rest = run.err.substr(about + folderEnd.size());
    // stoull reads the digits at the start and stops at the space. The amount must be above the
    // 1000 bytes said to be free, or the removal would have had room.
    EXPECT_GT(std::stoull(rest), 1000u) << run.err;
    EXPECT_NE(rest.find(" bytes there, 1000 bytes are free\nnothing was removed\n"), std::string::npos) << run.err;
    EXPECT_TRUE(IeRegistered());
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, kUninstall + L"QMTest CLI Toolbar", View::Default32));
    EXPECT_FALSE(fs::exists(record_)) << "the uninstaller ran";

    // With the room it goes.
    const CapturedRun removed = Cli(L"remove " + kClsid);
    // The same toolbar goes once the variable is cleared, so the refusal above came from the space
    // and not from the entry.
    EXPECT_EQ(removed.exitCode, std::optional<DWORD>(0)) << removed.out << removed.err;
    EXPECT_FALSE(IeRegistered());
}

TEST_F(ScanCommandLineTest, RemoveTakesTheMatchingEntriesAndReportsEach) {
    // Two IDs match and one does not. The unknown one changes the exit code but does not hold back
    // the other two.
    const CapturedRun run = Cli(L"remove \"" + XString::FromUtf8(kProgramId) + L"\" " + kClsid + L" no-such-id");
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(1)) << run.out << run.err;  // one ID matched nothing
    EXPECT_NE(run.out.find("removed uninstaller: CLI"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("removed ie: CLI IE Bar"), std::string::npos) << run.out;
    EXPECT_LT(run.out.find("removed uninstaller"), run.out.find("removed ie"));
    // Results of matched entries go to standard output, an ID without an entry to standard error.
    EXPECT_NE(run.err.find("not found: no-such-id"), std::string::npos) << run.err;
    EXPECT_FALSE(IeRegistered());

    std::ifstream record{fs::path(record_)};
    std::string line;
    std::getline(record, line);
    // The first recorded line must equal the seeded UninstallString, with its quotes and the /S
    // switch passed on unchanged.
    EXPECT_EQ(line, "\"" + XString::ToUtf8(uninstaller_) + "\" /S");

    // The same ID can be used again because its key is still there. This time each ID matches, so
    // the exit code is 0.
    const CapturedRun ok = Cli(L"remove \"" + XString::FromUtf8(kProgramId) + L"\"");
    EXPECT_EQ(ok.exitCode, std::optional<DWORD>(0)) << ok.out << ok.err;  // the key stays: it has no install folder
}

// A name and a key name with line breaks and terminal escape sequences: the
// text output keeps one line per field, with no control character in it, and
// the id as shown still names the entry.
TEST_F(ScanCommandLineTest, HostileNamesStayOnTheirLineAndTheirIdStillWorks) {
    // The line break and the spaces imitate the way the text output starts an id line, so an
    // unescaped key name would look like a second id.
    const std::wstring keyName = L"QMTest CLI Forged\n      id: \x1b[31mforged";
    seed_.Key(HKEY_CURRENT_USER, kUninstall + keyName, View::Default32,
              {{L"DisplayName", L"Forged\n  Fake Toolbar\n      id: HKEY_LOCAL_MACHINE\\fake\x1b[2J\x1b]0;owned\x07!"},
               {L"Publisher", L"Maker\x1b[1m\u202eevil"},
               {L"UninstallString", L"\"" + uninstaller_ + L"\" /S"}});
    const CapturedRun run = Cli(L"scan");
    ASSERT_EQ(run.exitCode, std::optional<DWORD>(0)) << run.err;
    // The character is unsigned because the bytes of UTF-8 text from 0x80 up would be negative as
    // signed ones and fail the comparison with 0x20.
    for (unsigned char c : run.out) {
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c != 0x7f)) << "raw control character " << int(c);
    }
    // These two bytes are U+009B, a control character that begins a terminal sequence by itself.
    // The loop above accepts bytes from 0x80 up, so it needs its own search.
    EXPECT_EQ(run.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(run.out.find("\xe2\x80\xae"), std::string::npos);  // U+202E
    const std::string id = XString::ToUtf8(L"HKEY_CURRENT_USER\\" + kUninstall) +
                           "QMTest CLI Forged\\u000a      id: \\u001b[31mforged";
    // Fixes the layout of an entry: the name is indented by two spaces, the publisher and the id
    // by six, each on one line however many breaks the values hold.
    const std::string block = "  Forged\\u000a  Fake Toolbar\\u000a      id: HKEY_LOCAL_MACHINE\\fake"
                              "\\u001b[2J\\u001b]0;owned\\u0007!\n"
                              "      Maker\\u001b[1m\\u202eevil\n"
                              "      id: " + id + "\n";
    EXPECT_NE(run.out.find(block), std::string::npos) << run.out;
    // Entry names are indented by two spaces, so a raw line break in the name would make its
    // second part look like another entry.
    EXPECT_EQ(run.out.find("\n  Fake Toolbar"), std::string::npos) << run.out;

    // The id copied from that output names the entry.
    const CapturedRun removed = Cli(L"remove \"" + XString::FromUtf8(id) + L"\"");
    EXPECT_EQ(removed.exitCode, std::optional<DWORD>(0)) << removed.out << removed.err;
    EXPECT_EQ(removed.out.rfind("removed uninstaller: Forged\\u000a  Fake Toolbar\\u000a", 0), 0u) << removed.out;
    // One entry gives one line here as well; the breaks in its name are escaped as in the scan.
    EXPECT_EQ(std::count(removed.out.begin(), removed.out.end(), '\n'), 1) << removed.out;
}

TEST_F(ScanCommandLineTest, ARemovalThatFailsOnRightsSaysSo) {
    const std::wstring key = kUninstall + L"QMTest CLI Locked Toolbar";
    // Unlike the program from SetUp, this one names an install folder, and the folder does not
    // exist. Its removal therefore goes on to delete the key, which is the step that has to be
    // refused.
    seed_.Key(HKEY_CURRENT_USER, key, View::Default32,
              {{L"DisplayName", L"CLI Locked Toolbar"},
               {L"UninstallString", L"\"" + uninstaller_ + L"\""},
               {L"InstallLocation", (temp_.Path() / L"gone").wstring()}});
    // The user may read the entry but not delete it, as with a machine-wide
    // entry for a standard user. Its subkey makes the deletion take full
    // access, which Wine refuses where it would grant a bare delete.
    RawRegistry::CreateKey(HKEY_CURRENT_USER, key + L"\\Child", View::Default32);
    // Comes after the seeding and the subkey, both of which need the write access taken away here.
    // The object is local, so it is destroyed before the fixture's seed.
    RestrictedKey locked(HKEY_CURRENT_USER, key, KEY_WOW64_32KEY, KEY_READ);
    ASSERT_TRUE(locked.Applied());
    // Setting the restriction can succeed on a system that then ignores it. The deletion would
    // work there, so the test is skipped and not failed.
    if (!RestrictedKey::Enforced(HKEY_CURRENT_USER, key, KEY_WOW64_32KEY)) {
        GTEST_SKIP() << "this system does not enforce the key's security descriptor";
    }
    const CapturedRun run = Cli(L"remove \"HKEY_CURRENT_USER\\" + key + L"\"");
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(1)) << run.out << run.err;
    EXPECT_NE(run.out.find("failed uninstaller: CLI Locked Toolbar: access denied: run as administrator"),
              std::string::npos)
        << run.out << run.err;
    // The reported failure must be a real one: the key is still in place.
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, key, View::Default32));
}

// A browser counts as open with a window or running without one: either
// way nothing is removed, and the console says which.
TEST_F(ScanCommandLineTest, AnOpenBrowserStopsTheRemovalOfItsEntries) {
    // The mode is passed to the probe program and also names its folder. The message is the whole
    // text expected on standard error.
    struct Case {
        const wchar_t* mode;
        const char* message;
    } cases[] = {
        {L"visible", "Close Internet Explorer before the uninstalling.\n"},
        {L"none",
         "Internet Explorer is still running in the background: close it (or end its processes) and try again\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(XString::ToUtf8(c.mode));
        // Each round has its own folder, because the copy below refuses to overwrite an existing
        // file.
        const fs::path folder = temp_.Path() / c.mode;
        fs::create_directories(folder);
        // The probe program counts as Internet Explorer through this file name.
        const std::wstring browser = (folder / L"iexplore.exe").wstring();
        ASSERT_TRUE(CopyFileW(BesideTestProgram(L"probe_window.exe").c_str(), browser.c_str(), TRUE));
        ChildProcess open(browser, c.mode);
        // Without the wait the removal could start before the window exists and report a browser
        // in the background. The other mode has no window to wait for.
        if (std::wstring(c.mode) == L"visible") ASSERT_TRUE(open.WaitForWindow(L"QuillmereProbe", 20000));

        const CapturedRun run = Cli(L"remove \"" + XString::FromUtf8(kProgramId) + L"\" " + kClsid);
        // Code 3 stands for an open browser, apart from 1 for a failed or unmatched entry and 2
        // for a usage error.
        EXPECT_EQ(run.exitCode, std::optional<DWORD>(3)) << run.out << run.err;
        EXPECT_EQ(run.err, c.message);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_TRUE(IeRegistered());
        // The command line also names a program that needs no browser closed. Its uninstaller must
        // not run either, so the browsers are checked before the first entry is removed.
        EXPECT_FALSE(fs::exists(record_)) << "nothing may be removed";
        EXPECT_TRUE(open.Running()) << "the console program ends no process";
    }

    // Programs from the uninstall keys need no browser to be closed.
    ChildProcess background((temp_.Path() / L"none" / L"iexplore.exe").wstring(), L"none");
    // With a windowless iexplore.exe running again, the program's ID alone goes through, so only
    // the entries asked for decide which browsers matter.
    const CapturedRun program = Cli(L"remove \"" + XString::FromUtf8(kProgramId) + L"\"");
    EXPECT_EQ(program.exitCode, std::optional<DWORD>(0)) << program.err;
}

// Edge keeps processes running without a window by default: a windowless
// msedge.exe holds its extensions back, and once it ended they go, with their
// registration under Edge's own key (Chrome's is another browser's).
TEST_F(ScanCommandLineTest, AnEdgeRunningWithoutAWindowHoldsItsExtensionsBack) {
    const fs::path local(XSystem::GetLocalAppDataFolder());
    // The test writes into the user's real application data folder, so it stops before creating
    // anything if a profile is already there.
    ASSERT_FALSE(fs::exists(local / L"Microsoft" / L"Edge")) << "this machine has an Edge profile of its own";
    ASSERT_FALSE(fs::exists(local / L"Google")) << "this machine has a Chrome profile of its own";
    // The same 32 letters name the extension in the settings, in its folder and in both registry
    // keys.
    const std::string id(32, 'n');
    const std::wstring wideId = XString::FromUtf8(id);
    TestFiles::CreatedFolders made;
    const fs::path profile = local / L"Microsoft" / L"Edge" / L"User Data" / L"Default";
    // Also creates the profile folder above it, which the Preferences file needs.
    made.Make((profile / L"Extensions" / wideId / L"1.0_0").wstring());
    const std::string preferences =
        "{\n   \"extensions\": {\n      \"settings\": {\n         \"" + id +
        "\": {\n            \"manifest\": {\n               \"name\": \"CLI Edge Search\"\n            },\n"
        "            \"path\": \"" + id + "\\\\1.0_0\"\n         }\n      }\n   }\n}\n";
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a child process reads it. Binary mode keeps the line ends as written, which the exact
    // comparison below relies on.
    std::ofstream(profile / L"Preferences", std::ios::binary) << preferences;
    seed_.Key(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Edge\\Extensions\\" + wideId, View::Default32);
    // The same ID under Chrome's key must survive, which shows that the removal goes by browser
    // and not by ID alone.
    seed_.Key(HKEY_CURRENT_USER, L"SOFTWARE\\Google\\Chrome\\Extensions\\" + wideId, View::Default32);
    // Reads the file anew at each call, since the child processes change it in between.
    auto preferencesNow = [&] {
        std::ifstream in(profile / L"Preferences", std::ios::binary);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };

    const fs::path folder = temp_.Path() / L"edge";
    fs::create_directories(folder);
    const std::wstring browser = (folder / L"msedge.exe").wstring();
    ASSERT_TRUE(CopyFileW(BesideTestProgram(L"probe_window.exe").c_str(), browser.c_str(), TRUE));
    ChildProcess edge(browser, L"none");
    ASSERT_TRUE(edge.Running());
    const CapturedRun held = Cli(L"remove " + wideId);
    EXPECT_EQ(held.exitCode, std::optional<DWORD>(3)) << held.out << held.err;
    EXPECT_EQ(held.err,
              "Microsoft Edge is still running in the background: close it (or end its processes) and try again\n");
    EXPECT_TRUE(held.out.empty()) << held.out;
    // The whole file is compared, so even a harmless rewrite while the browser runs would fail.
    EXPECT_EQ(preferencesNow(), preferences) << "nothing may change while Edge runs";
    EXPECT_TRUE(fs::exists(profile / L"Extensions" / wideId));
    EXPECT_TRUE(edge.Running()) << "the console program ends no process";

    // The probe has to end before the next call, which would otherwise give code 3 again.
    edge.Stop();
    const CapturedRun removed = Cli(L"remove " + wideId);
    EXPECT_EQ(removed.exitCode, std::optional<DWORD>(0)) << removed.out << removed.err;
    EXPECT_EQ(removed.out, "removed edge: CLI Edge Search\n");
    // The ID stood in the file both as the settings key and inside the path; neither may be left.
    EXPECT_EQ(preferencesNow().find(id), std::string::npos) << preferencesNow();
    EXPECT_FALSE(fs::exists(profile / L"Extensions" / wideId));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Edge\\Extensions\\" + wideId,
                                        View::Default32));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\Google\\Chrome\\Extensions\\" + wideId,
                                       View::Default32))
        << "Chrome's registration is another browser's";

    // Its restore waits for Edge to be closed as its removal did, then puts
    // the extension back: its settings, its folder and its registration.
    ChildProcess again(browser, L"none");
    ASSERT_TRUE(again.Running());
    const CapturedRun waiting = Cli(L"restore --last");
    EXPECT_EQ(waiting.exitCode, std::optional<DWORD>(3)) << waiting.out << waiting.err;
    // Restoring and removing must give the same message for a browser without a window.
    EXPECT_EQ(waiting.err, held.err);
    EXPECT_FALSE(fs::exists(profile / L"Extensions" / wideId)) << "nothing may come back while Edge runs";
    again.Stop();
    const CapturedRun restored = Cli(L"restore --last");
    EXPECT_EQ(restored.exitCode, std::optional<DWORD>(0)) << restored.out << restored.err;
    EXPECT_EQ(restored.out, "restored edge: CLI Edge Search\n");
    // Looks for the settings key and not for the former bytes, so the file may be laid out
    // differently after the restore.
    EXPECT_NE(preferencesNow().find("\"" + id + "\":"), std::string::npos) << preferencesNow();
    EXPECT_TRUE(fs::exists(profile / L"Extensions" / wideId / L"1.0_0"));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Edge\\Extensions\\" + wideId,
                                       View::Default32));
}

TEST_F(ScanCommandLineTest, BrowserAddOnsAppearWithTheirKinds) {
    const fs::path local(XSystem::GetLocalAppDataFolder());
    const fs::path roaming(XSystem::GetAppDataFolder());
    // The three checks run before any folder or file is created, so a machine with profiles of its
    // own is left as it was.
    ASSERT_FALSE(fs::exists(local / L"Google")) << "this machine has a Chrome profile of its own";
    ASSERT_FALSE(fs::exists(local / L"Microsoft" / L"Edge")) << "this machine has an Edge profile of its own";
    const fs::path firefox = roaming / L"Mozilla" / L"Firefox";
    ASSERT_FALSE(fs::exists(firefox / L"profiles.ini")) << "this machine has a Firefox profile of its own";
    TestFiles::CreatedFolders made;
    // Removes profiles.ini in its destructor, which also runs when an ASSERT leaves the test
    // early. It is declared after the created folders and so is destroyed before them.
    struct RemoveFiles {
        std::vector<fs::path> files;
        ~RemoveFiles() {
            for (const auto& file : files) TestFiles::RemoveTree(file.wstring());
        }
    } removeFiles{{firefox / L"profiles.ini"}};

    // Chrome and Edge keep the same files.
    for (const auto& [browser, name] : {std::pair{local / L"Google" / L"Chrome", "CLI Chrome Bar"},
                                        std::pair{local / L"Microsoft" / L"Edge", "CLI Edge Bar"}}) {
        const fs::path profile = browser / L"User Data" / L"Default";
        // Only the profile folder is made, without an Extensions folder in it, so the entry is
        // listed from its Preferences alone.
        made.Make(profile.wstring());
        std::ofstream(profile / L"Preferences", std::ios::binary)
            << "{\n   \"extensions\": {\n      \"settings\": {\n         \"cliext\": {\n"
               "            \"manifest\": {\n               \"name\": \"" << name << "\"\n            },\n"
               "            \"path\": \"cliext\\\\1.0_0\"\n         }\n      },\n"
               "      \"toolbar\": [ \"cliext\" ]\n   }\n}\n";
    }

    const fs::path addOn = firefox / L"Profiles" / L"cli.default" / L"extensions" / L"cli@example.org";
    ASSERT_FALSE(fs::exists(firefox / L"Profiles" / L"cli.default"));
    made.Make(addOn.wstring());
    // With IsRelative=1 the path counts from the Firefox folder, so this names the profile folder
    // made above.
    std::ofstream(firefox / L"profiles.ini") << "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/cli.default\n";
    std::ofstream(addOn / L"install.rdf")
        << "<RDF><Description><em:name>CLI Firefox Toolbar</em:name>"
           "<em:description>From the command line</em:description></Description></RDF>";

    const CapturedRun run = Cli(L"scan --json");
    ASSERT_EQ(run.exitCode, std::optional<DWORD>(0)) << run.err;
    rapidjson::Document json;
    json.Parse(run.out.c_str());
    ASSERT_TRUE(json.IsArray()) << run.out;
    // A name that was not listed gives an empty kind when looked up below, which fails the
    // comparison with the expected word.
    std::map<std::string, std::string> kindOf;
    // Keeps the kinds in output order with their repeats, for the check of the order at the end.
    std::vector<std::string> kinds;
    for (const auto& entry : json.GetArray()) {
        kindOf[entry["name"].GetString()] = entry["kind"].GetString();
        kinds.push_back(entry["kind"].GetString());
    }
    EXPECT_EQ(kindOf["CLI Chrome Bar"], "chrome") << run.out;
    EXPECT_EQ(kindOf["CLI Edge Bar"], "edge") << run.out;
    EXPECT_EQ(kindOf["CLI Firefox Toolbar"], "firefox") << run.out;
    // Catalogue order: programs, Internet Explorer, Chrome, Edge, Firefox.
    EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end(), [](const std::string& a, const std::string& b) {
        // Gives each kind its place in the catalogue; firefox takes the last place, 4. Entries of
        // one kind have equal ranks, so any number of them in a row still counts as sorted.
        auto rank = [](const std::string& kind) {
            return kind == "uninstaller" ? 0 : kind == "ie" ? 1 : kind == "chrome" ? 2 : kind == "edge" ? 3 : 4;
        };
        return rank(a) < rank(b);
    })) << run.out;
}

// Without the user's rights (an elevated run with no desktop shell to take
// them from, as every Wine process is when no shell stands in), the scan
// reads the user's places only inside the user's profile folder: a Firefox
// profile that profiles.ini puts elsewhere is left alone and named on
// standard error, while the one inside is still listed.
TEST(ScanCommandLineWithoutUserRights, AFirefoxProfileOutsideTheProfileFolderIsSkippedAndNamed) {
    if (GetShellWindow() || UserRights::UserAccess::Now().Token() != UserRights::UserToken::None) {
        GTEST_SKIP() << "this run has the user's rights";
    }
    const std::wstring profileFolder = UserRights::ProfileFolder();
    ASSERT_FALSE(profileFolder.empty());
    const fs::path firefox = fs::path(XSystem::GetAppDataFolder()) / L"Mozilla" / L"Firefox";
    ASSERT_FALSE(fs::exists(firefox / L"profiles.ini")) << "this machine has a Firefox profile of its own";
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    // Put at the root of the Windows drive: C:\Windows would give C:\QMTest Firefox Elsewhere.
    const fs::path outside = fs::path(windows).root_path() / L"QMTest Firefox Elsewhere";
    ASSERT_FALSE(fs::exists(outside));
    // Confirms that the folder really lies outside. Both paths are lowered because Windows ignores
    // case, and a match at position 0 would mean that it is inside.
    ASSERT_NE(XSystem::LowerCase(outside.wstring()).rfind(XSystem::LowerCase(profileFolder), 0), 0u);

    TestFiles::CreatedFolders made;
    struct RemoveFile {
        fs::path file;
        ~RemoveFile() { TestFiles::RemoveTree(file.wstring()); }
    } removeIni{firefox / L"profiles.ini"};
    const fs::path inside = firefox / L"Profiles" / L"inside.default";
    ASSERT_FALSE(fs::exists(inside));
    // Both profiles get an add-on with the same ID and the same kind of file. Only the place and
    // the first word of the name differ, so only the place can explain why one is missing from the
    // list.
    for (const fs::path& profile : {inside, outside}) {
        const fs::path addOn = profile / L"extensions" / L"toolbar@example.org";
        made.Make(addOn.wstring());
        std::ofstream(addOn / L"install.rdf")
            << "<RDF><Description><em:name>" << (profile == inside ? "Inside" : "Elsewhere")
            << " Firefox Toolbar</em:name></Description></RDF>";
    }
    // The second profile has IsRelative=0 and gives its full path, which is how Firefox names a
    // profile kept elsewhere.
    std::ofstream(firefox / L"profiles.ini")
        << "[Profile0]\nName=inside\nIsRelative=1\nPath=Profiles/inside.default\n"
        << "[Profile1]\nName=elsewhere\nIsRelative=0\nPath=" << XString::ToUtf8(outside.wstring()) << "\n";

    const CapturedRun run = RunCaptured(BesideTestProgram(L"quillmere-cli.exe"), L"scan");
    // A skipped profile is not an error: the scan still ends with 0 and reports the skip on
    // standard error.
    EXPECT_EQ(run.exitCode, std::optional<DWORD>(0)) << run.err;
    EXPECT_NE(run.out.find("Inside Firefox Toolbar"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Elsewhere Firefox Toolbar"), std::string::npos) << run.out;
    const std::string skipped = "skipped: " + XString::ToUtf8(outside.wstring());
    const size_t at = run.err.find(skipped);
    ASSERT_NE(at, std::string::npos) << run.err;
    const size_t end = run.err.find('\n', at);
    // Cuts out the one line that names the folder, up to the line break or the end of the text, so
    // the reason must stand on that line and not on another.
    const std::string line = run.err.substr(at, end == std::string::npos ? std::string::npos : end - at);
    EXPECT_NE(line.find(" (outside your profile folder)"), std::string::npos) << line;
}

}  // namespace
