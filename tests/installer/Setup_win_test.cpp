// quillmere-setup.exe end to end: a silent install into the machine's 32-bit
// program-files folder, what it leaves there, the installed program, and the
// silent uninstall. On a machine where Quillmere is installed already the tests
// change nothing and are skipped.

#include <windows.h>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

#include "catalogue/ExtensionsUninstaller_win.h"
#include "installer/SetupRuns_win.h"
#include "support/ChildProcess_win.h"
#include "support/RawRegistry_win.h"
#include "support/TestFiles_win.h"
#include "support/TempFolder_win.h"
#include "support/TestHttpServer_win.h"
#include "system/XString.h"

using RawRegistry::View;
using namespace SetupRuns;
namespace fs = std::filesystem;

namespace {

// Setup's entry is expected in the registry's 32-bit view, so code that reads below this path
// passes View::Default32 or KEY_WOW64_32KEY. The install test also checks that the 64-bit view
// holds no such entry where the two views differ.
const std::wstring kUninstallKeys = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const std::wstring kEntry = kUninstallKeys + L"\\Quillmere";
const std::wstring kLanguageKey = L"SOFTWARE\\Tessaline";
const std::wstring kFlagsKey = L"SOFTWARE\\Quillmere";
const std::wstring kLayersKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
// UninstallReports compares the whole request line, so a changed partner, build number or HTTP
// version shows up as a count of 0 reports.
const std::string kUninstallLine = "GET /rpc/sendspmuninstall?partner=Quillmere&build=2.2 HTTP/1.1";
// Does duty as the list to compare with the build, to copy elsewhere and to expect gone after an
// uninstall. uninstall.exe is not in it and has to be named separately, and the upper bound on
// EstimatedSize depends on the number of names here.
const std::vector<std::wstring> kProgramFiles = {L"quillmere.exe", L"quillmere-cli.exe", L"English.ini",
                                                 L"German.ini",    L"French.ini",        L"Spanish.ini",
                                                 L"Italian.ini",   L"Animation.gif"};

// Accounts are compared by the text form of their SIDs, as SidText returns it, because account
// names change with the system's language.
const std::wstring kSystem = L"S-1-5-18";
const std::wstring kAdministrators = L"S-1-5-32-544";
const std::wstring kUsers = L"S-1-5-32-545";
constexpr DWORD kFullControl = 0x1f01ff;
// Holds none of the bits for writing, appending, deleting or changing rights and owner that
// ExpectProgramFilesRights looks for in the program's entries.
constexpr DWORD kReadAndExecute = 0x1200a9;
// Hands an entry down to files and subfolders. INHERITED_ACE is not part of it, so an entry that
// matches these flags exactly was set on the folder itself and did not come from above.
constexpr BYTE kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
constexpr DWORD kFolderRefused = 3;

std::wstring SetupProgram() { return BesideTestProgram(L"quillmere-setup.exe"); }

// An installation folder outside the program-files folder has that folder's own
// rights, set on it and handed down to what is inside.
void ExpectProgramFilesRights(const std::wstring& folder) {
    // SystemKeepsFileRights replaces the rights of the folder it is given, so it gets a folder of
    // its own and the installation is only read.
    TempFolder scratch;
    if (!SystemKeepsFileRights(scratch.Str())) {
        // Nothing to read back: said in the test's output rather than passed.
        ::testing::Test::RecordProperty("folder_rights", "not kept by this file system (Wine): not checked");
        // The property goes into gtest's report file and this line to the console. Returning here
        // is no failure, and the calling test goes on with its other checks.
        std::cout << "note: this system keeps no file rights (Wine); the folder's rights are not checked\n";
        return;
    }
    const Rights rights = ReadRights(folder);
    // An ASSERT in a helper leaves the helper alone: the test is marked as failed but its
    // remaining steps still run, the uninstall among them.
    ASSERT_TRUE(rights.read);
    EXPECT_TRUE(rights.isProtected) << "the folder inherits the rights of the folders above";
    EXPECT_EQ(rights.owner, kAdministrators);
    // The comparison covers order and number as well, so a fourth entry, or the same three in
    // another order, fails.
    const std::vector<Rights::Entry> expected = {{ACCESS_ALLOWED_ACE_TYPE, kInherited, kFullControl, kSystem},
                                                 {ACCESS_ALLOWED_ACE_TYPE, kInherited, kFullControl, kAdministrators},
                                                 {ACCESS_ALLOWED_ACE_TYPE, kInherited, kReadAndExecute, kUsers}};
    EXPECT_EQ(rights.entries, expected);
    // The program in it: nothing of its own, and no user may change it.
    const Rights program = ReadRights(folder + L"\\quillmere.exe");
    ASSERT_TRUE(program.read);
    EXPECT_FALSE(program.isProtected);
    // ReadRights gives no entries for an empty list and also for a file with no list at all, which
    // Windows treats as open to everyone. Without this line the loop below would pass in both
    // cases.
    ASSERT_FALSE(program.entries.empty());
    for (const auto& [type, flags, mask, sid] : program.entries) {
        SCOPED_TRACE(XString::ToUtf8(sid));
        EXPECT_TRUE(flags & INHERITED_ACE);
        if (sid != kSystem && sid != kAdministrators) {
            EXPECT_EQ(mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC | WRITE_OWNER), 0u);
        }
    }
}

// Makes a second, runnable Quillmere that is no installation: it has no uninstall.exe, shortcut or
// registry entry. A failed copy ends only this helper, so the caller goes on with an incomplete
// folder.
void CopyBuiltProgram(const std::wstring& folder) {
    for (const auto& name : kProgramFiles) {
        ASSERT_TRUE(CopyFileW(BesideTestProgram(name).c_str(), (folder + L"\\" + name).c_str(), FALSE))
            << XString::ToUtf8(name);
    }
}

// EnumResourceNamesW calls this once for each icon picture. The raw bytes go into the set behind
// `pictures`, so two files can be compared by content whatever their resource names are, and equal
// pictures count once. A picture that cannot be loaded is passed over, and TRUE keeps the
// enumeration going.
BOOL CALLBACK AddIconPicture(HMODULE from, LPCWSTR, LPWSTR name, LONG_PTR pictures) {
    HRSRC found = FindResourceW(from, name, RT_ICON);
    const auto* data = static_cast<const char*>(LockResource(LoadResource(from, found)));
    if (data) reinterpret_cast<std::set<std::string>*>(pictures)->emplace(data, SizeofResource(from, found));
    return TRUE;
}

// Each test gets a fresh fixture. The registry backups are members, so they are taken before SetUp
// changes anything and are released only after TearDown. SetUp decides whether the machine may be
// touched, and `ours_` carries that decision to TearDown.
class SetupProgramTest : public ::testing::Test {
protected:
    // What the setup program and the installed program write for the user, put
    // back as it was whatever the test does.
    RawRegistry::KeyBackup language_{HKEY_CURRENT_USER, kLanguageKey, View::View64};
    RawRegistry::KeyBackup flags_{HKEY_CURRENT_USER, kFlagsKey, View::View64};
    RawRegistry::KeyBackup layers_{HKEY_CURRENT_USER, kLayersKey, View::View64};
    // TearDown removes the folder and the shortcut but no registry entry; an entry left by a
    // failed test is covered by this backup.
    RawRegistry::KeyBackup entry_{HKEY_LOCAL_MACHINE, kEntry, View::Default32};

    void SetUp() override {
        ASSERT_TRUE(fs::exists(SetupProgram())) << "quillmere-setup.exe was not built";
        const std::wstring programFiles = ProgramFiles32();
        ASSERT_FALSE(programFiles.empty());
        folder_ = programFiles + L"\\Quillmere";
        link_ = CommonPrograms() + L"\\Quillmere.lnk";
        // Any one of the three traces is enough to skip, so a half-removed installation is left
        // alone too.
        if (RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kEntry, View::Default32) || fs::exists(folder_) ||
            fs::exists(link_)) {
            GTEST_SKIP() << "Quillmere is installed on this machine; the tests leave it alone";
        }
        // gtest runs TearDown even after a skip or a failed ASSERT in SetUp. Setting this before
        // the checks above would let TearDown delete an installation that was there before the
        // test.
        ours_ = true;
        // With the key gone, an UnInstallStat value read later can only come from this test's own
        // run. `flags_` took its copy before this point.
        RawRegistry::DeleteTree(HKEY_CURRENT_USER, kFlagsKey, View::View64);
        // Has to be set before the first program is started, since a child process gets its
        // environment at its start. The server keeps the request lines that UninstallReports
        // counts.
        SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", server_.Url().c_str());
    }

    void TearDown() override {
        // A null value removes the variable, so nothing started later is pointed at this test's
        // server, which ends with the fixture.
        SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", nullptr);
        // Whatever of the installation a failed test left behind.
        if (ours_) {
            TestFiles::RemoveTree(folder_);
            DeleteFileW(link_.c_str());
        }
    }

    // Empty when setup does not end within kRunTimeoutMs. Comparing with std::optional<DWORD>(0)
    // therefore fails for a timeout as well as for any other exit code.
    std::optional<DWORD> Install() const {
        ChildProcess setup(SetupProgram(), L"/S");
        return setup.WaitForExit(kRunTimeoutMs);
    }

    std::wstring Installed(const std::wstring& name) const { return folder_ + L"\\" + name; }

    // Must be read while the entry exists, as the uninstall removes it. A missing value gives an
    // empty string, for which RunUninstaller starts nothing and leaves `work` empty, so the
    // caller's comparison with 0 fails.
    std::wstring QuietUninstallString() const {
        return ReadText(HKEY_LOCAL_MACHINE, kEntry, L"QuietUninstallString", View::Default32).value_or(L"");
    }

    // The server belongs to the fixture, so the count starts at zero in each test and adds up over
    // all uninstalls within one test.
    size_t UninstallReports() const {
        auto lines = server_.RequestLines();
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), kUninstallLine));
    }

    // Every entry of the list of installed programs that is Quillmere.
    static size_t Entries() {
        size_t count = 0;
        HKEY raw = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKeys.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &raw) !=
            ERROR_SUCCESS) {
            return 0;
        }
        UniqueHKey keys(raw);
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            // RegEnumKeyExW takes the buffer size here and overwrites it with the length of the
            // name, so it is set again in each round. Key names have at most 255 characters, which
            // leaves room for the closing null.
            DWORD chars = 256;
            if (RegEnumKeyExW(keys.Get(), i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            auto display = ReadText(HKEY_LOCAL_MACHINE, kUninstallKeys + L"\\" + name, L"DisplayName", View::Default32);
            // Counting by display name finds a second entry even under another key name. A key
            // without a DisplayName yields an empty optional, which is unequal to the text.
            if (display == L"Quillmere") ++count;
        }
        return count;
    }

    // Looks for the program's files in the default folder only and does not ask whether the folder
    // itself is gone, because a user's file may rightly keep it. Tests that use another folder, or
    // expect the folder removed, check that themselves.
    void ExpectNothingInstalled() const {
        for (const auto& name : kProgramFiles) EXPECT_FALSE(fs::exists(Installed(name))) << XString::ToUtf8(name);
        EXPECT_FALSE(fs::exists(Installed(L"uninstall.exe")));
        EXPECT_FALSE(fs::exists(link_));
        EXPECT_FALSE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kEntry, View::Default32));
    }

    TestHttpServer server_{200};
    std::wstring folder_;
    std::wstring link_;
    bool ours_ = false;
};

TEST_F(SetupProgramTest, SilentInstallPlacesTheProgramTheShortcutAndTheEntry) {
    ASSERT_EQ(Install(), std::optional<DWORD>(0));

    std::set<std::wstring> expected(kProgramFiles.begin(), kProgramFiles.end());
    expected.insert(L"uninstall.exe");
    EXPECT_EQ(Listing(folder_), expected);
    ULONGLONG bytes = 0;
    for (const auto& name : kProgramFiles) {
        SCOPED_TRACE(XString::ToUtf8(name));
        const std::string built = Bytes(BesideTestProgram(name));
        // Bytes returns an empty string for a file it cannot open, so a file missing on both sides
        // would otherwise compare as equal.
        EXPECT_FALSE(built.empty());
        // EXPECT_TRUE on the comparison keeps the contents of whole binaries out of the failure
        // message.
        EXPECT_TRUE(Bytes(Installed(name)) == built);
        bytes += built.size();
    }
    EXPECT_EQ(LinkTarget(link_), Installed(L"quillmere.exe"));
    // Below the program-files folder the installation takes that folder's rights.
    const Rights rights = ReadRights(folder_);
    ASSERT_TRUE(rights.read);
    EXPECT_FALSE(rights.isProtected);

    const std::wstring uninstaller = L"\"" + Installed(L"uninstall.exe") + L"\"";
    const std::vector<std::pair<std::wstring, std::wstring>> texts = {
        {L"DisplayName", L"Quillmere"},
        {L"DisplayVersion", L"2.2"},
        {L"Publisher", L"Tessaline"},
        {L"DisplayIcon", Installed(L"quillmere.exe")},
        {L"InstallLocation", folder_},
        {L"UninstallString", uninstaller},
        {L"QuietUninstallString", uninstaller + L" /S"},
    };
    for (const auto& [name, text] : texts) {
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kEntry, name, View::Default32), std::optional<std::wstring>(text))
            << XString::ToUtf8(name);
    }
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kEntry, L"NoModify", View::Default32), std::optional<DWORD>(1));
    EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, kEntry, L"NoRepair", View::Default32), std::optional<DWORD>(1));
    const auto size = ReadDword(HKEY_LOCAL_MACHINE, kEntry, L"EstimatedSize", View::Default32);
    ASSERT_TRUE(size);
    // Kilobytes of the installed files, each rounded up.
    EXPECT_GE(*size, bytes / 1024);
    // Rounding up adds less than one kilobyte for each file. Files of 1500 and 600 bytes count as
    // 2 + 1 = 3 KB, while 2100 / 1024 is 2, so for two files the allowed range would be 2 to 4.
    EXPECT_LE(*size, bytes / 1024 + kProgramFiles.size());
    // On a 32-bit system both views are the same key, and the entry would be found here as well.
    if (RawRegistry::ViewsDiffer()) EXPECT_FALSE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kEntry, View::View64));
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kLanguageKey, L"Language", View::View64),
              std::optional<DWORD>(PreselectedLanguage()));

    const UninstallRun run = RunUninstaller(QuietUninstallString());
    EXPECT_EQ(run.handOver, std::optional<DWORD>(0));
    EXPECT_EQ(run.work, std::optional<DWORD>(0));
    ExpectNothingInstalled();
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_EQ(UninstallReports(), 1u);
}

// The user's temporary folder stands for any place outside the program-files
// folder whose rights let users change what is in it.
TEST_F(SetupProgramTest, SilentInstallGoesIntoTheChosenFolderWithProgramFilesRights) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "an empty folder that is there" : "a new folder");
        TempFolder temp;
        // Neither of the two folder levels exists in the first round, so setup has to create both.
        // The space in the unquoted path shows that everything after /D= is taken as the folder.
        const std::wstring chosen = temp.Str() + L"\\Chosen Place\\Quillmere";
        if (existing) fs::create_directories(chosen);
        ChildProcess setup(SetupProgram(), L"/S /D=" + chosen);
        ASSERT_EQ(setup.WaitForExit(kRunTimeoutMs), std::optional<DWORD>(0));
        for (const auto& name : kProgramFiles) EXPECT_TRUE(fs::exists(chosen + L"\\" + name)) << XString::ToUtf8(name);
        EXPECT_FALSE(fs::exists(folder_));
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, kEntry, L"InstallLocation", View::Default32),
                  std::optional<std::wstring>(chosen));
        EXPECT_EQ(LinkTarget(link_), chosen + L"\\quillmere.exe");
        ExpectProgramFilesRights(chosen);

        // Installing again over it keeps them.
        ChildProcess again(SetupProgram(), L"/S /D=" + chosen);
        // The folder is no longer empty now, but what is in it is the installation's own, so the
        // refusal that the next test expects for foreign files must not apply.
        ASSERT_EQ(again.WaitForExit(kRunTimeoutMs), std::optional<DWORD>(0));
        ExpectProgramFilesRights(chosen);

        EXPECT_EQ(RunUninstaller(QuietUninstallString()).work, std::optional<DWORD>(0));
        ExpectNothingInstalled();
        EXPECT_FALSE(fs::exists(chosen));
    }
}

// The rights would replace those of everything in the folder: a folder of the
// user's own files is refused, and left as it was.
TEST_F(SetupProgramTest, SilentInstallRefusesAFolderOfOtherFilesOutsideProgramFiles) {
    TempFolder temp;
    const std::wstring theirs = temp.Str() + L"\\Documents";
    fs::create_directories(theirs);
    // The stream is a temporary, closed at the end of this statement, so the file is complete and
    // not held open when setup looks at the folder.
    std::ofstream(fs::path(theirs + L"\\notes.txt")) << "mine";
    const Rights before = ReadRights(theirs);
    const Rights notesBefore = ReadRights(theirs + L"\\notes.txt");
    // Two failed reads compare as equal, and the check of the folder's rights after the refusal
    // would then prove nothing.
    ASSERT_TRUE(before.read);

    ChildProcess setup(SetupProgram(), L"/S /D=" + theirs);
    EXPECT_EQ(setup.WaitForExit(kRunTimeoutMs), std::optional<DWORD>(kFolderRefused));
    EXPECT_EQ(Listing(theirs), std::set<std::wstring>{L"notes.txt"});
    EXPECT_EQ(Bytes(theirs + L"\\notes.txt"), "mine");
    EXPECT_TRUE(ReadRights(theirs) == before);
    EXPECT_TRUE(ReadRights(theirs + L"\\notes.txt") == notesBefore);
    ExpectNothingInstalled();
}

TEST_F(SetupProgramTest, InteractiveUninstallAsksBeforeClosingTheRunningProgram) {
    ASSERT_EQ(Install(), std::optional<DWORD>(0));
    ChildProcess program(Installed(L"quillmere.exe"), L"");
    // The window has to be up before the uninstall starts; otherwise there might be nothing yet
    // for it to ask about or close.
    ASSERT_TRUE(program.WaitForWindow(L"Quillmere", 20000));
    const std::wstring command =
        ReadText(HKEY_LOCAL_MACHINE, kEntry, L"UninstallString", View::Default32).value_or(L"");

    ClickThrough person{L"uninstall"};
    // RunUninstaller calls this between its waits with the id of the working copy, and each call
    // answers at most one dialog. `person` is captured by reference and gathers the texts of all
    // dialogs for the check below.
    const UninstallRun run = RunUninstaller(command, [&](DWORD process) { person.Step(process); });
    EXPECT_EQ(run.work, std::optional<DWORD>(0));
    // A timeout of 0 does not wait: the program must already have ended by the time the
    // uninstaller did.
    EXPECT_EQ(program.WaitForExit(0), std::optional<DWORD>(0));
    // The wording depends on the language, so it is checked only where the silent install took
    // English.
    if (PreselectedLanguage() == 1) EXPECT_TRUE(person.seen.count(L"Quillmere is running. Choose OK to close it and go on."));
    ExpectNothingInstalled();
    EXPECT_FALSE(fs::exists(folder_));
    EXPECT_EQ(UninstallReports(), 1u);
}

// The language value goes with the installation; the maker's key goes only
// when nothing else is in it.
TEST_F(SetupProgramTest, UninstallRemovesTheLanguageValueOnly) {
    for (const bool othersThere : {false, true}) {
        SCOPED_TRACE(othersThere ? "a value of its own in the maker's key" : "nothing else in the maker's key");
        // Starts each round without the key, so neither a value of the user's nor one from the
        // round before decides whether it survives. `language_` holds the user's own.
        RawRegistry::DeleteTree(HKEY_CURRENT_USER, kLanguageKey, View::View64);
        if (othersThere) RawRegistry::SetDword(HKEY_CURRENT_USER, kLanguageKey, L"Other", 7, View::View64);
        ASSERT_EQ(Install(), std::optional<DWORD>(0));
        // Without this the check that the uninstall removed the value would pass even if the
        // install had never written it.
        ASSERT_TRUE(ReadDword(HKEY_CURRENT_USER, kLanguageKey, L"Language", View::View64));
        EXPECT_EQ(RunUninstaller(QuietUninstallString()).work, std::optional<DWORD>(0));
        EXPECT_FALSE(RawRegistry::GetValue(HKEY_CURRENT_USER, kLanguageKey, L"Language", View::View64));
        EXPECT_EQ(RawRegistry::KeyExists(HKEY_CURRENT_USER, kLanguageKey, View::View64), othersThere);
        if (othersThere) {
            EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kLanguageKey, L"Other", View::View64), std::optional<DWORD>(7));
        }
    }
}

TEST_F(SetupProgramTest, UninstallClosesTheRunningProgramReportsOnceAndKeepsForeignFiles) {
    ASSERT_EQ(Install(), std::optional<DWORD>(0));
    ChildProcess program(Installed(L"quillmere.exe"), L"");
    ASSERT_TRUE(program.WaitForWindow(L"Quillmere", 20000));
    const std::wstring notes = Installed(L"notes.txt");
    std::ofstream(fs::path(notes)) << "mine";

    const UninstallRun run = RunUninstaller(QuietUninstallString());
    EXPECT_EQ(run.work, std::optional<DWORD>(0));
    // Asked to close, it ended by itself rather than being stopped.
    EXPECT_EQ(program.WaitForExit(0), std::optional<DWORD>(0));
    EXPECT_EQ(UninstallReports(), 1u);
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kFlagsKey, L"UnInstallStat", View::View64), std::optional<DWORD>(1));
    ExpectNothingInstalled();
    EXPECT_EQ(Listing(folder_), std::set<std::wstring>{L"notes.txt"});
    EXPECT_EQ(Bytes(notes), "mine");
}

TEST_F(SetupProgramTest, UninstallChangesNothingWhileQuillmereDoesNotEnd) {
    ASSERT_EQ(Install(), std::optional<DWORD>(0));
    // The installed program, stuck: a process of the installation's
    // quillmere.exe with no window to ask, which never ends while the
    // uninstaller waits. It is started under another spelling of the path, as
    // Windows allows.
    ASSERT_TRUE(CopyFileW(BesideTestProgram(L"probe_window.exe").c_str(), Installed(L"quillmere.exe").c_str(), FALSE));
    {
        // The block ends the life of `stuck` before the real program is copied back, because
        // Windows refuses to overwrite the file of a running program.
        ChildProcess stuck(folder_ + L"\\QUILLMERE.EXE", L"none");
        ASSERT_TRUE(stuck.Running());
        const UninstallRun run = RunUninstaller(QuietUninstallString());
        ASSERT_TRUE(run.work);
        EXPECT_NE(*run.work, 0u);
        for (const auto& name : kProgramFiles) EXPECT_TRUE(fs::exists(Installed(name))) << XString::ToUtf8(name);
        EXPECT_TRUE(fs::exists(Installed(L"uninstall.exe")));
        EXPECT_TRUE(fs::exists(link_));
        EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kEntry, View::Default32));
        EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, kLanguageKey, L"Language", View::View64));
        EXPECT_EQ(UninstallReports(), 0u);
        // The uninstaller gave up without stopping the process by force.
        EXPECT_TRUE(stuck.Running());
    }
    ASSERT_TRUE(CopyFileW(BesideTestProgram(L"quillmere.exe").c_str(), Installed(L"quillmere.exe").c_str(), FALSE));
    EXPECT_EQ(RunUninstaller(QuietUninstallString()).work, std::optional<DWORD>(0));
    ExpectNothingInstalled();
}

// Neither a mutex of the guard's name, which any program can create, nor a
// Quillmere run from another folder is the installation's program: the
// uninstall neither waits for them nor closes that other Quillmere's windows.
TEST_F(SetupProgramTest, UninstallLeavesAloneWhatIsNotTheInstalledProgram) {
    ASSERT_EQ(Install(), std::optional<DWORD>(0));
    TempFolder elsewhere;
    CopyBuiltProgram(elsewhere.Str());
    ChildProcess other(elsewhere.Str() + L"\\quillmere.exe", L"");
    HWND window = other.WaitForWindow(L"Quillmere", 20000);
    ASSERT_TRUE(window);
    // Created only after the other Quillmere shows its window, so that it cannot disturb that
    // start. CreateMutexW also returns a valid handle when the name exists already, so the check
    // below holds in either case.
    UniqueHandle squatter(CreateMutexW(nullptr, FALSE, L"Quillmere"));
    ASSERT_TRUE(squatter.Valid());

    const UninstallRun run = RunUninstaller(QuietUninstallString());
    EXPECT_EQ(run.work, std::optional<DWORD>(0));
    ExpectNothingInstalled();
    EXPECT_EQ(UninstallReports(), 1u);
    EXPECT_TRUE(other.Running());
    EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window));
    // Stopped before `elsewhere` goes out of scope, since the folder's quillmere.exe cannot be
    // deleted while it runs.
    other.Stop();
}

TEST_F(SetupProgramTest, SecondInstallReplacesTheFilesAndKeepsOneEntry) {
    ASSERT_EQ(Install(), std::optional<DWORD>(0));
    // Gives the file contents that differ from the build, so a second install that skipped
    // existing files would be noticed.
    std::ofstream(fs::path(Installed(L"English.ini")), std::ios::binary | std::ios::trunc) << "stale";
    ASSERT_EQ(Install(), std::optional<DWORD>(0));
    EXPECT_TRUE(Bytes(Installed(L"English.ini")) == Bytes(BesideTestProgram(L"English.ini")));
    EXPECT_EQ(Entries(), 1u);

    EXPECT_EQ(RunUninstaller(QuietUninstallString()).work, std::optional<DWORD>(0));
    ExpectNothingInstalled();
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(SetupProgramTest, ScanOfTheInstalledMachineDoesNotListQuillmere) {
    ASSERT_EQ(Install(), std::optional<DWORD>(0));
    auto named = [](const TExtensionList& list) {
        return std::count_if(list.begin(), list.end(), [](const auto& entry) { return entry->Name == L"Quillmere"; });
    };
    // The entry is there for the scan to read: every program is listed without the toolbar rules.
    TExtensionList everything;
    GetUninstallerExtensions(everything, false);
    EXPECT_EQ(named(everything), 1);
    TExtensionList toolbars;
    GetUninstallerExtensions(toolbars, true);
    EXPECT_EQ(named(toolbars), 0);

    // The installed console companion says the same.
    const CapturedRun scan = RunCaptured(Installed(L"quillmere-cli.exe"), L"scan --json");
    ASSERT_EQ(scan.exitCode, std::optional<DWORD>(0)) << scan.err;
    rapidjson::Document json;
    // Text that does not parse leaves the document something other than an array, so the next line
    // catches it and prints the output.
    json.Parse(scan.out.c_str());
    ASSERT_TRUE(json.IsArray()) << scan.out;
    for (const auto& entry : json.GetArray()) EXPECT_STRNE(entry["name"].GetString(), "Quillmere");

    EXPECT_EQ(RunUninstaller(QuietUninstallString()).work, std::optional<DWORD>(0));
    ExpectNothingInstalled();
}

// The language dialog of an interactive run: the five languages, the system's
// preselected; the one chosen is the one the program reads.
TEST_F(SetupProgramTest, InteractiveInstallWritesTheChosenLanguage) {
    // The order matters: a language's number is its position plus one, which the check of the
    // preselected item relies on. PreselectedLanguage() of 2 leads to languages[1], Deutsch.
    const std::vector<std::pair<std::wstring, DWORD>> languages = {
        {L"English", 1}, {L"Deutsch", 2}, {L"Fran\u00e7ais", 3}, {L"Espa\u00f1ol", 4}, {L"Italiano", 5}};
    for (const auto& [language, number] : languages) {
        SCOPED_TRACE(XString::ToUtf8(language));
        ChildProcess setup(SetupProgram(), L"");
        HWND dialog = setup.WaitForWindow(L"Installer Language", 30000);
        ASSERT_TRUE(dialog);
        HWND list = FindWindowExW(dialog, nullptr, L"ComboBox", nullptr);
        ASSERT_TRUE(list);
        std::set<std::wstring> offered;
        const auto count = SendMessageW(list, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            wchar_t item[128] = {};
            // The list belongs to another process. Windows itself carries the text across for
            // standard combo box messages like this one, so a local buffer works.
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            offered.insert(item);
        }
        std::set<std::wstring> names;
        for (const auto& entry : languages) names.insert(entry.first);
        EXPECT_EQ(offered, names);
        wchar_t selected[128] = {};
        SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(SendMessageW(list, CB_GETCURSEL, 0, 0)),
                     reinterpret_cast<LPARAM>(selected));
        EXPECT_EQ(selected, languages[PreselectedLanguage() - 1].first);
        if (number == 1) EXPECT_TRUE(Screenshots::Save(dialog, L"setup-language"));

        // Starting at -1 searches from the top, and only an exact match counts. The position is
        // looked up because the order of the list is not taken for granted.
        const auto at = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(language.c_str()));
        ASSERT_NE(at, CB_ERR);
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        // Posted rather than sent, so the test does not wait inside the click while setup closes
        // the dialog and moves on.
        PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        // ClickThrough takes any dialog of the process with an enabled default button, so it could
        // click this one again if it were still open.
        ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog); }, 20000));
        // Through the pages with their default button (Install, then Finish).
        ClickThrough person{number == 2 ? L"setup-german" : L""};
        const bool ended = WaitUntil(
            [&] {
                if (!setup.Running()) return true;
                person.Step(setup.Id());
                return false;
            },
            60000, 200);
        ASSERT_TRUE(ended) << "the interactive install did not end; " << MachineState();
        EXPECT_EQ(setup.WaitForExit(0), std::optional<DWORD>(0));
        EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, kLanguageKey, L"Language", View::View64), std::optional<DWORD>(number));
        // Each language begins without an installation, so the value read in a round was written
        // by that round's setup.
        EXPECT_EQ(RunUninstaller(QuietUninstallString()).work, std::optional<DWORD>(0));
        ExpectNothingInstalled();
    }
}

// A plain TEST without the fixture: it only reads files beside the test program, so it also runs
// where Quillmere is installed and the other tests are skipped.
TEST(SetupProgramFile, CarriesTheProgramsVersionAndIcon) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(SetupProgram().c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(SetupProgram().c_str(), 0, size, block.data()));
    for (const auto& [field, text] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"ProductName", L"Quillmere"}, {L"ProductVersion", L"2.2"}, {L"CompanyName", L"Tessaline"}}) {
        wchar_t* value = nullptr;
        UINT chars = 0;
        // 0409 is US English and 04B0 the Unicode code page, the table in which the version texts
        // are looked up. The pointer returned leads into `block`, which must therefore outlive it.
        const std::wstring query = L"\\StringFileInfo\\040904B0\\" + field;
        ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars))
            << XString::ToUtf8(field);
        EXPECT_EQ(std::wstring(value), text);
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(2, 2));

    // Every picture of its icon is one of the program's.
    auto icons = [](const std::wstring& file) {
        std::set<std::string> pictures;
        // Loaded as data, no code of the file runs, and its being a 32-bit program does not matter
        // to a 64-bit test.
        UniqueHModule module(LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (module) EnumResourceNamesW(module.Get(), RT_ICON, AddIconPicture, reinterpret_cast<LONG_PTR>(&pictures));
        return pictures;
    };
    const auto setupIcons = icons(SetupProgram());
    const auto programIcons = icons(BesideTestProgram(L"quillmere.exe"));
    // A file that cannot be loaded also gives an empty set, and an empty set is contained in any
    // other, so the last check would pass without it.
    ASSERT_FALSE(setupIcons.empty());
    // std::includes needs sorted ranges, which std::set provides. The check goes one way: the
    // program may have pictures that setup lacks.
    EXPECT_TRUE(std::includes(programIcons.begin(), programIcons.end(), setupIcons.begin(), setupIcons.end()));
}

}  // namespace
