// Removal of programs registered for uninstall: the command that is started,
// with whose rights, and what is cleaned up after it.

#include "catalogue/ExtensionsUninstaller_win.h"

#include <gtest/gtest.h>

#include <sddl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalogue/QuarantineRestore_win.h"
#include "catalogue/QuarantineRun_win.h"
#include "catalogue/UninstallCleanup_win.h"
#include "catalogue/UninstallerRun_win.h"
#include "support/ChildProcess_win.h"
#include "support/KeySecurity_win.h"
#include "support/Links_win.h"
#include "support/LogCapture.h"
#include "support/MachineSeed_win.h"
#include "support/RecordTarget_win.h"
#include "support/ShellStandIn_win.h"
#include "support/TempFolder_win.h"
#include "support/TestFiles_win.h"
#include "system/XString.h"

using RawRegistry::View;
namespace fs = std::filesystem;

namespace {

const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// --- Removal ----------------------------------------------------------------------

std::wstring ShellFolder(int csidl) {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}
std::wstring ProgramFiles() { return ShellFolder(CSIDL_PROGRAM_FILES); }
std::wstring AppData() { return ShellFolder(CSIDL_APPDATA); }

std::vector<std::string> Lines(const std::wstring& file) {
    std::ifstream in{fs::path(file)};
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Content(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Where an entry is registered.
enum class Place { User, Machine, Machine64 };

// The user's SID as text, for the machine's profile list.
std::wstring UserSid() {
    HANDLE raw = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw);
    UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

class UninstallerRemoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 64-bit Windows keeps both program-files folders in the 32-bit view
        // too; a Wine prefix made without its 32-bit half lacks them.
        const std::wstring version = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
        if (RawRegistry::ViewsDiffer() &&
            !RawRegistry::GetValue(HKEY_LOCAL_MACHINE, version, L"ProgramW6432Dir", View::Default32)) {
            seed_.ForeignValue(HKEY_LOCAL_MACHINE, version, L"ProgramW6432Dir", ShellFolder(CSIDL_PROGRAM_FILES),
                               View::Default32);
            seed_.ForeignValue(HKEY_LOCAL_MACHINE, version, L"ProgramFilesDir", ShellFolder(CSIDL_PROGRAM_FILESX86),
                               View::Default32);
        }
        // Windows records every user's profile folder; a Wine prefix may not.
        const std::wstring profile =
            L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\" + UserSid();
        if (!RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, profile, View::View64)) {
            seed_.Key(HKEY_LOCAL_MACHINE, profile, View::View64, {{L"ProfileImagePath", ShellFolder(CSIDL_PROFILE)}});
        } else if (!RawRegistry::GetValue(HKEY_LOCAL_MACHINE, profile, L"ProfileImagePath", View::View64)) {
            seed_.ForeignValue(HKEY_LOCAL_MACHINE, profile, L"ProfileImagePath", ShellFolder(CSIDL_PROFILE),
                               View::View64);
        }
        record_ = (temp_.Path() / L"record.txt").wstring();
        RecordInto(seed_, record_);
    }
    void TearDown() override {
        links_.RemoveAll();  // before any folder goes: a folder is never cleared through a link
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", nullptr);
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_SLEEP_MS", nullptr);
    }
    // The recording uninstaller as a program's own, in a folder that may be
    // in a place the test does not own (only what the test made is removed).
    std::wstring InstallUninstaller(const fs::path& folder, const wchar_t* name = L"uninst.exe") {
        made_.Make(folder.wstring());
        const std::wstring program = (folder / name).wstring();
        CopyFileW(BesideTestProgram(L"recording_uninstaller.exe").c_str(), program.c_str(), FALSE);
        return program;
    }
    // An uninstaller that runs and ends, kept outside every folder under test.
    std::wstring OutsideUninstaller() { return InstallUninstaller(temp_.Path() / L"runner"); }
    // A folder with one file in it, made where the test says.
    fs::path Folder(const fs::path& folder) {
        made_.Make((folder / L"bin").wstring());
        std::ofstream(folder / L"bin" / L"toolbar.dll", std::ios::binary) << "toolbar bytes";
        return folder;
    }
    std::unique_ptr<TUninstallerExtension> Program(const std::wstring& command, const std::wstring& installPath,
                                                   const std::wstring& subkey, Place place = Place::Machine) {
        seed_.Key(Root(place), kUninstall + subkey, ViewOf(place),
                  {{L"DisplayName", L"Remove Toolbar"}, {L"UninstallString", command},
                   {L"InstallLocation", installPath}});
        return std::make_unique<TUninstallerExtension>(L"Remove Toolbar", command, L"", L"", installPath,
                                                       kUninstall + subkey, Root(place), place == Place::Machine64);
    }
    static HKEY Root(Place place) { return place == Place::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }
    static View ViewOf(Place place) { return place == Place::Machine64 ? View::View64 : View::Default32; }
    bool KeyLeft(const std::wstring& subkey, Place place = Place::Machine) {
        return RawRegistry::KeyExists(Root(place), kUninstall + subkey, ViewOf(place));
    }

    ShellStandIn shell_;
    TempFolder temp_;
    MachineSeed seed_;
    TestFiles::CreatedFolders made_;
    std::wstring record_;
    TestLinks::Made links_;
};

TEST_F(UninstallerRemoveTest, QuotesTheProgramWaitsAndCleansUp) {
    SetEverywhere(seed_, L"QUILLMERE_RECORD_SLEEP_MS", L"1500");
    const fs::path folder = fs::path(ProgramFiles()) / L"QMTest Bar Toolbar";
    const std::wstring program = InstallUninstaller(folder);
    auto entry = Program(program + L" /S  ", folder.wstring(), L"QMTest Remove Quoted");

    EXPECT_TRUE(entry->Remove());
    EXPECT_EQ(entry->RemovalError(), 0u);
    const auto lines = Lines(record_);
    ASSERT_EQ(lines.size(), 2u) << "the uninstaller did not finish before Remove returned";
    EXPECT_EQ(lines[0], "\"" + XString::ToUtf8(program) + "\" /S");
    EXPECT_EQ(lines[1], "done");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(KeyLeft(L"QMTest Remove Quoted"));
}

// The uninstaller's own work is not saved; what it left, and what goes after
// it, is, and comes back byte for byte with its key.
TEST_F(UninstallerRemoveTest, WhatIsLeftAfterTheUninstallerComesBackFromTheQuarantine) {
    const fs::path folder = Folder(fs::path(ProgramFiles()) / L"QMTest Quarantined Toolbar");
    std::ofstream(folder / L"bin" / L"settings.dat", std::ios::binary) << std::string("\0\x01\xff binary", 10);
    const std::wstring subkey = L"QMTest Remove Quarantined";
    auto entry = Program(OutsideUninstaller(), folder.wstring(), subkey);
    const std::wstring key = kUninstall + subkey;
    const std::wstring names[] = {L"DisplayName", L"UninstallString", L"InstallLocation"};
    std::vector<std::optional<RawRegistry::Value>> values;
    for (const std::wstring& name : names) values.push_back(RawRegistry::GetValue(HKEY_LOCAL_MACHINE, key, name, View::Default32));
    const std::string dll = Content(folder / L"bin" / L"toolbar.dll"), data = Content(folder / L"bin" / L"settings.dat");

    Quarantine::RunScope run;
    EXPECT_TRUE(entry->Remove());
    EXPECT_EQ(entry->RemovalError(), 0u) << XString::ToUtf8(entry->RemovalReason());
    ASSERT_FALSE(fs::exists(folder));
    ASSERT_FALSE(KeyLeft(subkey));

    const Quarantine::RestoreReport report = Quarantine::RestoreRun(run.Get().Id(), {}, false);
    std::string lines;
    for (const auto& line : report.lines) lines += XString::ToUtf8(line) + "\n";
    EXPECT_TRUE(report.ok) << lines;
    EXPECT_NE(lines.find("must be installed again"), std::string::npos) << lines;
    EXPECT_EQ(Content(folder / L"bin" / L"toolbar.dll"), dll);
    EXPECT_EQ(Content(folder / L"bin" / L"settings.dat"), data);
    ASSERT_TRUE(KeyLeft(subkey));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto now = RawRegistry::GetValue(HKEY_LOCAL_MACHINE, key, names[i], View::Default32);
        ASSERT_TRUE(values[i] && now) << XString::ToUtf8(names[i]);
        EXPECT_EQ(now->type, values[i]->type);
        EXPECT_EQ(now->data, values[i]->data);
    }
    Quarantine::PurgeRun(run.Get().Id());
}

// A folder whose name holds blanks and ".exe" pieces, as some installers make.
TEST_F(UninstallerRemoveTest, CommandLinesAreSplitAtTheProgramThatExists) {
    const fs::path folder = temp_.Path() / L"My.Executables and.exe tools";
    const std::wstring program = InstallUninstaller(folder, L"un.exe");
    const std::string quoted = "\"" + XString::ToUtf8(program) + "\"";
    const std::wstring longArguments = L"/D=" + std::wstring(150, L'x');
    const std::wstring commands[] = {
        program + L" /S",                  // split after the file that exists
        program,                           // blanks and nothing after: quoted all the same
        program + L" " + longArguments,    // never cut
        L"\"" + program + L"\" /a  /b",    // quoted already: as it is
    };
    int n = 0;
    for (const auto& command : commands) {
        auto entry = Program(command, L"", L"QMTest Remove Line " + std::to_wstring(n++));
        EXPECT_TRUE(entry->Remove()) << XString::ToUtf8(command);
    }
    const auto lines = Lines(record_);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], quoted + " /S");
    EXPECT_EQ(lines[2], quoted);
    EXPECT_EQ(lines[4], quoted + " " + XString::ToUtf8(longArguments));
    EXPECT_EQ(lines[6], quoted + " /a  /b");
}

// An entry under HKEY_CURRENT_USER is one the user (or a toolbar running as
// the user) can write: it never reaches into the program-files folders.
TEST_F(UninstallerRemoveTest, APerUserEntryLeavesProgramFilesAlone) {
    std::vector<std::wstring> bases = {ShellFolder(CSIDL_PROGRAM_FILES), ShellFolder(CSIDL_PROGRAM_FILESX86)};
    const std::wstring runner = OutsideUninstaller();
    int n = 0;
    for (const std::wstring& base : bases) {
        if (base.empty()) continue;
        SCOPED_TRACE(XString::ToUtf8(base));
        const fs::path vendor = Folder(fs::path(base) / L"QMTest Other Vendor");
        const std::wstring subkey = L"QMTest Remove Foreign " + std::to_wstring(n++);
        auto entry = Program(L"\"" + runner + L"\"", vendor.wstring(), subkey, Place::User);
        EXPECT_TRUE(entry->Remove());
        EXPECT_EQ(Content(vendor / L"bin" / L"toolbar.dll"), "toolbar bytes");
        EXPECT_TRUE(KeyLeft(subkey, Place::User));  // its folder is still there
    }
}

TEST_F(UninstallerRemoveTest, APerUserEntryCleansUpInItsApplicationData) {
    const fs::path folder = Folder(fs::path(AppData()) / L"QMTest User Toolbar");
    const std::wstring program = InstallUninstaller(folder);
    auto entry = Program(L"\"" + program + L"\" /S", folder.wstring(), L"QMTest Remove AppData", Place::User);
    EXPECT_TRUE(entry->Remove());
    EXPECT_EQ(Lines(record_).size(), 2u);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(KeyLeft(L"QMTest Remove AppData", Place::User));
}

TEST_F(UninstallerRemoveTest, ALinkOutOfTheApplicationDataIsNotFollowed) {
    const fs::path target = Folder(fs::path(ProgramFiles()) / L"QMTest Link Target");
    const fs::path link = fs::path(AppData()) / L"QMTest Link Toolbar";
    ASSERT_FALSE(fs::exists(link));
    ASSERT_TRUE(links_.Make(link.wstring(), target.wstring()));
    ASSERT_TRUE(TestLinks::LooksLikeLink(link.wstring()));
    // The system sees through the link to its target, or gives no real path
    // at all. Never is it taken at its word.
    const std::wstring seen = RealFolderPath(link.wstring());
    EXPECT_TRUE(seen.empty() || seen == RealFolderPath(target.wstring())) << XString::ToUtf8(seen);
    auto entry = Program(L"\"" + OutsideUninstaller() + L"\"", link.wstring(), L"QMTest Remove Link", Place::User);
    EXPECT_TRUE(entry->Remove());
    EXPECT_EQ(Content(target / L"bin" / L"toolbar.dll"), "toolbar bytes");
}

// Links in or as the install folder: the folder's own files go, what a link
// points at never does.
TEST_F(UninstallerRemoveTest, LinksInOrAsTheInstallFolderAreNeverFollowed) {
    const std::wstring victim = (temp_.Path() / L"victim").wstring();
    temp_.Write(L"victim\\precious.txt", "precious bytes");
    const auto before = TestLinks::Snapshot(victim);

    const fs::path folder = Folder(fs::path(ProgramFiles()) / L"QMTest Linking Toolbar");
    ASSERT_TRUE(links_.Make((folder / L"data").wstring(), victim));
    ASSERT_TRUE(TestLinks::LooksLikeLink((folder / L"data").wstring()));
    const fs::path linked = fs::path(ProgramFiles()) / L"QMTest Linked Toolbar";
    ASSERT_TRUE(links_.Make(linked.wstring(), victim));
    ASSERT_TRUE(TestLinks::LooksLikeLink(linked.wstring()));

    const std::wstring runner = L"\"" + OutsideUninstaller() + L"\"";
    EXPECT_TRUE(Program(runner, folder.wstring(), L"QMTest Remove Linking")->Remove());
    EXPECT_TRUE(Program(runner, linked.wstring(), L"QMTest Remove Linked")->Remove());
    EXPECT_EQ(TestLinks::Snapshot(victim), before);
    EXPECT_FALSE(fs::exists(folder / L"bin" / L"toolbar.dll"));
    EXPECT_TRUE(TestLinks::LooksLikeLink(linked.wstring()));
    EXPECT_TRUE(KeyLeft(L"QMTest Remove Linked"));
}

// The application-data folder that an entry of the user's may clean up in is
// swapped for a link to another folder between the scan and the removal: the
// cleanup, bounded by that folder as the scan resolved it, deletes nothing
// there, and the entry's key stays with the folder. Folders of the test's own
// stand in for the application data and the profile it lies in; the same
// entry without the swap shows that the stand-ins are cleaned up in.
TEST_F(UninstallerRemoveTest, AnApplicationDataFolderSwappedAfterTheScanDeletesNothingElsewhere) {
    const std::wstring runner = L"\"" + OutsideUninstaller() + L"\"";
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "in place");
        const fs::path base = temp_.Path() / (swap ? L"swapped" : L"kept");
        const fs::path appData = base / L"AppData";
        const fs::path folder = Folder(appData / L"QMTest Swapped Toolbar");
        const std::wstring victim = (base / L"victim").wstring();
        Folder(fs::path(victim) / L"QMTest Swapped Toolbar");
        const auto victimBefore = TestLinks::Snapshot(victim);
        const std::wstring subkey = swap ? L"QMTest Remove Swapped" : L"QMTest Remove Unswapped";
        auto entry = Program(runner, folder.wstring(), subkey, Place::User);
        CleanupRoots roots = entry->KeptRoots();
        roots.appData = XFile::KeepRoot(appData.wstring());
        roots.profile = RealFolderPath(base.wstring());
        entry->KeepRoots(roots);

        const fs::path moved = base / L"AppData.moved";
        if (swap) {
            ASSERT_TRUE(TestLinks::MoveAside(appData.wstring(), moved.wstring()));
            ASSERT_TRUE(links_.Make(appData.wstring(), victim));
            ASSERT_TRUE(TestLinks::LooksLikeLink(appData.wstring()));
        }
        EXPECT_TRUE(entry->Remove());
        EXPECT_EQ(TestLinks::Snapshot(victim), victimBefore);
        if (swap) {
            EXPECT_EQ(Content(moved / L"QMTest Swapped Toolbar" / L"bin" / L"toolbar.dll"), "toolbar bytes");
        } else {
            EXPECT_FALSE(fs::exists(folder));
        }
        EXPECT_EQ(KeyLeft(subkey, Place::User), swap);
    }
}

// A machine's uninstaller never gets this process's environment (whose TEMP
// and PATH are the user's) nor its current folder: it starts with the
// system's own variables in the system folder. A per-user one keeps ours.
TEST_F(UninstallerRemoveTest, AMachineUninstallerStartsWithTheSystemsEnvironment) {
    SetEverywhere(seed_, L"QUILLMERE_RECORD_VARIABLE", L"QMTEST_OURS_ONLY");
    SetEnvironmentVariableW(L"QMTEST_OURS_ONLY", L"ours");
    wchar_t system[MAX_PATH + 1] = {};
    GetSystemDirectoryW(system, MAX_PATH + 1);
    wchar_t ours[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, ours);
    const std::string systemFolder = "folder=" + XString::ToUtf8(system);
    // Outside the user's profile folder: a program there would be the user's.
    const std::wstring program = InstallUninstaller(fs::path(ProgramFiles()) / L"QMTest Environment Toolbar");

    auto machine = Program(L"\"" + program + L"\" /S", L"", L"QMTest Remove Environment");
    EXPECT_TRUE(machine->Remove());
    auto user = Program(L"\"" + program + L"\" /S", L"", L"QMTest Remove Environment", Place::User);
    EXPECT_TRUE(user->Remove());
    SetEnvironmentVariableW(L"QMTEST_OURS_ONLY", nullptr);
    SetEnvironmentVariableW(L"QUILLMERE_RECORD_VARIABLE", nullptr);

    const auto lines = Lines(record_);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "QMTEST_OURS_ONLY=");
    // The folder as the system names it, whatever its letters' case.
    EXPECT_EQ(XString::AsciiLower(XString::FromUtf8(lines[2])), XString::AsciiLower(XString::FromUtf8(systemFolder)));
    EXPECT_EQ(lines[5], "QMTEST_OURS_ONLY=ours");
    EXPECT_EQ(lines[6], "folder=" + XString::ToUtf8(ours));
}

TEST_F(UninstallerRemoveTest, NothingIsCleanedWhenTheUninstallerDidNotStart) {
    const fs::path folder = Folder(fs::path(ProgramFiles()) / L"QMTest Never Started");
    auto entry = Program(L"c:\\qmtest\\missing-uninstaller.exe /S", folder.wstring(), L"QMTest Remove Missing");
    EXPECT_FALSE(entry->Remove());
    EXPECT_NE(entry->RemovalError(), 0u);
    EXPECT_EQ(Content(folder / L"bin" / L"toolbar.dll"), "toolbar bytes");
    EXPECT_TRUE(KeyLeft(L"QMTest Remove Missing"));

    // Without any install folder the key stays too.
    auto rootless = Program(L"c:\\qmtest\\missing-uninstaller.exe", L"", L"QMTest Remove Rootless");
    EXPECT_FALSE(rootless->Remove());
    EXPECT_TRUE(KeyLeft(L"QMTest Remove Rootless"));
}

// The uninstaller this test process started, found among its children.
DWORD ChildNamed(const wchar_t* exeName) {
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, exeName) == 0) {
            return entry.th32ProcessID;
        }
    }
    return 0;
}

TEST_F(UninstallerRemoveTest, NothingIsCleanedWhileTheUninstallerStillRuns) {
    SetEverywhere(seed_, L"QUILLMERE_RECORD_SLEEP_MS", L"120000");
    const fs::path folder = Folder(fs::path(ProgramFiles()) / L"QMTest Still Running");
    const std::wstring program = InstallUninstaller(folder, L"qmtest-slow-uninst.exe");
    auto entry = Program(L"\"" + program + L"\"", folder.wstring(), L"QMTest Remove Slow");
    entry->SetWaitLimit(300);
    EXPECT_TRUE(entry->Remove());

    const DWORD child = ChildNamed(L"qmtest-slow-uninst.exe");
    ASSERT_NE(child, 0u);
    UniqueHandle running(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, child));
    ASSERT_TRUE(running);
    EXPECT_EQ(WaitForSingleObject(running.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(Content(folder / L"bin" / L"toolbar.dll"), "toolbar bytes");
    EXPECT_TRUE(KeyLeft(L"QMTest Remove Slow"));
    TerminateProcess(running.Get(), 1);
    WaitForSingleObject(running.Get(), INFINITE);
}

TEST_F(UninstallerRemoveTest, AFolderHoldingAnotherRegisteredProgramIsKept) {
    const fs::path suite = Folder(fs::path(ProgramFiles()) / L"QMTest Suite");
    const fs::path other = Folder(suite / L"Other Program");
    seed_.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest Remove Other", View::Default32,
              {{L"DisplayName", L"Other Program"}, {L"InstallLocation", other.wstring()}});
    const std::wstring runner = OutsideUninstaller();

    auto holding = Program(L"\"" + runner + L"\"", suite.wstring(), L"QMTest Remove Suite");
    EXPECT_TRUE(holding->Remove());
    auto same = Program(L"\"" + runner + L"\"", other.wstring() + L"\\", L"QMTest Remove Same");
    EXPECT_TRUE(same->Remove());
    EXPECT_EQ(Content(other / L"bin" / L"toolbar.dll"), "toolbar bytes");
    EXPECT_TRUE(KeyLeft(L"QMTest Remove Suite"));
    EXPECT_TRUE(KeyLeft(L"QMTest Remove Same"));
}

// The base folders are asked about without running Remove: a mistake here
// must not cost a machine its program files or application data.
TEST_F(UninstallerRemoveTest, BaseFoldersThemselvesAreNeverChosen) {
    const std::wstring key = kUninstall + L"QMTest Remove Base";
    const std::wstring bases[] = {ShellFolder(CSIDL_PROGRAM_FILES), ShellFolder(CSIDL_PROGRAM_FILESX86), AppData()};
    for (const std::wstring& base : bases) {
        if (base.empty()) continue;
        SCOPED_TRACE(XString::ToUtf8(base));
        for (const std::wstring& spelling : {base, base + L"\\", base + L"\\.\\"}) {
            EXPECT_FALSE(CleanupRules::FolderToDelete(GatherCleanupFacts(spelling, HKEY_LOCAL_MACHINE, false, key, true)));
        }
        // A folder inside it is chosen, with the base as its root.
        const fs::path inside = Folder(fs::path(base) / L"QMTest Base Inside");
        const auto chosen = CleanupRules::FolderToDelete(GatherCleanupFacts(inside.wstring(), HKEY_LOCAL_MACHINE, false, key, true));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->folder, RealFolderPath(inside.wstring()) + L"\\");
        EXPECT_EQ(chosen->allowedRoot, RealFolderPath(base) + L"\\");
    }
    EXPECT_FALSE(CleanupRules::FolderToDelete(GatherCleanupFacts(AppData(), HKEY_CURRENT_USER, false, key, true)));
    EXPECT_FALSE(CleanupRules::FolderToDelete(GatherCleanupFacts(ShellFolder(CSIDL_PROFILE), HKEY_LOCAL_MACHINE, false, key, true)));
}

TEST_F(UninstallerRemoveTest, FoldersOutsideTheBaseFoldersAreNeverDeleted) {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const fs::path outside = Folder(fs::path(windows).root_path() / L"QMTestOutside");
    const std::wstring programFiles = ProgramFiles();
    const std::wstring runner = OutsideUninstaller();

    const std::wstring spellings[] = {
        programFiles + L"\\..\\QMTestOutside\\",
        programFiles + L"\\\\..\\QMTestOutside",
        programFiles + L"/../QMTestOutside/",
        outside.wstring(),
    };
    int n = 0;
    for (const auto& spelling : spellings) {
        const std::wstring subkey = L"QMTest Remove Outside " + std::to_wstring(n++);
        auto entry = Program(L"\"" + runner + L"\"", spelling, subkey);
        EXPECT_TRUE(entry->Remove());
        EXPECT_TRUE(fs::exists(outside / L"bin" / L"toolbar.dll")) << XString::ToUtf8(spelling);
        EXPECT_TRUE(KeyLeft(subkey)) << XString::ToUtf8(spelling);
    }
}

TEST_F(UninstallerRemoveTest, AMachineEntryCleansUpInEachBaseFolder) {
    const std::wstring bases[] = {ShellFolder(CSIDL_PROGRAM_FILES), ShellFolder(CSIDL_PROGRAM_FILESX86), AppData()};
    const std::wstring runner = OutsideUninstaller();
    int n = 0;
    for (const std::wstring& base : bases) {
        if (base.empty()) continue;
        SCOPED_TRACE(XString::ToUtf8(base));
        const fs::path folder = Folder(fs::path(base) / L"QMTest Gone Toolbar");
        wchar_t shortName[MAX_PATH] = {};
        std::wstring spelling = folder.wstring();
        if (GetShortPathNameW(folder.c_str(), shortName, MAX_PATH) > 0) spelling = shortName;  // 8.3 where there is one

        const std::wstring subkey = L"QMTest Gone " + std::to_wstring(n++);
        auto entry = Program(L"\"" + runner + L"\"", spelling, subkey);
        EXPECT_TRUE(entry->Remove());
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_TRUE(fs::exists(base));
        EXPECT_FALSE(KeyLeft(subkey));
    }
}

TEST_F(UninstallerRemoveTest, KeysAreDeletedInTheirOwnView) {
    if (!RawRegistry::ViewsDiffer()) GTEST_SKIP() << "one registry view on 32-bit Windows";
    const std::wstring runner = L"\"" + OutsideUninstaller() + L"\"";
    const std::wstring subkey = L"QMTest Remove View";
    seed_.Key(HKEY_LOCAL_MACHINE, kUninstall + subkey, View::Default32, {{L"DisplayName", L"Twin"}});
    auto entry = Program(runner, (temp_.Path() / L"gone").wstring(), subkey, Place::Machine64);
    entry->Remove();
    EXPECT_FALSE(KeyLeft(subkey, Place::Machine64));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kUninstall + subkey, View::Default32));

    // In the 64-bit view a key with subkeys stays.
    const std::wstring parent = L"QMTest Remove View Parent";
    auto withChild = Program(runner, (temp_.Path() / L"gone").wstring(), parent, Place::Machine64);
    RawRegistry::CreateKey(HKEY_LOCAL_MACHINE, kUninstall + parent + L"\\Child", View::View64);
    withChild->Remove();
    EXPECT_TRUE(KeyLeft(parent, Place::Machine64));
    EXPECT_EQ(withChild->RemovalError(), 0u);  // kept by design, not for want of rights
}

// The entry's key holds a subkey, so that deleting it takes full access to
// walk the tree (Wine grants a bare delete whatever the key's rights say).
TEST_F(UninstallerRemoveTest, AKeyThatMayNotBeDeletedIsAFailureOnRights) {
    const std::wstring subkey = L"QMTest Remove Locked";
    auto entry = Program(L"\"" + OutsideUninstaller() + L"\"", (temp_.Path() / L"gone").wstring(), subkey, Place::User);
    RawRegistry::CreateKey(HKEY_CURRENT_USER, kUninstall + subkey + L"\\Child", View::Default32);
    RestrictedKey locked(HKEY_CURRENT_USER, kUninstall + subkey, KEY_WOW64_32KEY, KEY_READ);
    ASSERT_TRUE(locked.Applied());
    if (!RestrictedKey::Enforced(HKEY_CURRENT_USER, kUninstall + subkey, KEY_WOW64_32KEY)) {
        GTEST_SKIP() << "this system does not enforce the key's security descriptor";
    }
    EXPECT_TRUE(entry->Remove());
    EXPECT_TRUE(KeyLeft(subkey, Place::User));
    EXPECT_EQ(entry->RemovalError(), static_cast<unsigned long>(ERROR_ACCESS_DENIED));
}

// Elevated, a per-user entry's command is started only with the user's own
// rights; where those cannot be had (no shell runs) it is not started at all.
TEST(UninstallerElevated, APerUserUninstallerNeverStartsWithOurRights) {
    if (!IsProcessElevated() || GetShellWindow()) GTEST_SKIP() << "needs an elevated process without a shell";
    TempFolder temp;
    MachineSeed seed;
    const std::wstring record = (temp.Path() / L"record.txt").wstring();
    SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", record.c_str());
    const std::wstring program = (temp.Path() / L"uninst.exe").wstring();
    CopyFileW(BesideTestProgram(L"recording_uninstaller.exe").c_str(), program.c_str(), FALSE);
    const std::wstring subkey = kUninstall + L"QMTest Remove Unelevated";
    const std::wstring folder = temp.Write(L"Toolbar\\bin\\toolbar.dll", "toolbar bytes");
    seed.Key(HKEY_CURRENT_USER, subkey, View::Default32, {{L"DisplayName", L"Unelevated Toolbar"}});
    TUninstallerExtension entry(L"Unelevated Toolbar", L"\"" + program + L"\"", L"", L"",
                                (temp.Path() / L"Toolbar").wstring(), subkey, HKEY_CURRENT_USER, false);

    LogCapture log;
    EXPECT_FALSE(entry.Remove());
    SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", nullptr);
    EXPECT_EQ(entry.RemovalError(), static_cast<unsigned long>(ERROR_NO_TOKEN));
    // Not a bare failure: the user is told what to do.
    EXPECT_EQ(entry.RemovalReason(), L"start Quillmere from your desktop");
    EXPECT_FALSE(fs::exists(record)) << "the uninstaller ran";
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, subkey, View::Default32));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(L"no user's rights to start: \"" + program + L"\""), std::wstring::npos);
}

}  // namespace
