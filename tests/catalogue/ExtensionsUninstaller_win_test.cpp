#include "catalogue/ExtensionsUninstaller_win.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ChildProcess_win.h"
#include "support/Links_win.h"
#include "support/MachineSeed_win.h"
#include "support/TempFolder_win.h"
#include "system/XString.h"

using RawRegistry::View;
namespace fs = std::filesystem;

namespace {

const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TUninstallerExtension* Find(const TExtensionList& list, const std::wstring& subkey) {
    for (const auto& entry : list) {
        auto* program = dynamic_cast<TUninstallerExtension*>(entry.get());
        if (program && program->SaveKey() == kUninstall + subkey) return program;
    }
    return nullptr;
}

std::vector<std::wstring> SeededKeys(const TExtensionList& list) {
    std::vector<std::wstring> keys;
    for (const auto& entry : list) {
        auto* program = dynamic_cast<TUninstallerExtension*>(entry.get());
        if (program && program->SaveKey().find(L"QMTest") != std::wstring::npos) {
            keys.push_back(program->SaveKey().substr(kUninstall.size()));
        }
    }
    return keys;
}

TEST(UninstallerSource, FiltersInTheirOrder) {
    MachineSeed seed;
    struct Case {
        const wchar_t* subkey;
        MachineSeed::Values values;
        bool listed;
    } cases[] = {
        {L"QMTest Plain", {{L"DisplayName", L"Plain Toolbar"}, {L"UninstallString", L"u.exe"}}, true},
        {L"QMTest Braces", {{L"DisplayName", L"{1234} Toolbar"}, {L"UninstallString", L"u.exe"}}, false},
        {L"QMTest OneBrace", {{L"DisplayName", L"Toolbar {beta"}, {L"UninstallString", L"u.exe"}}, true},
        {L"QMTest NoRem1", {{L"DisplayName", L"A Toolbar"}, {L"UninstallString", L"u.exe"}, {L"NoRemove", DWORD{1}}}, false},
        {L"QMTest NoRem2", {{L"DisplayName", L"A Toolbar"}, {L"UninstallString", L"u.exe"}, {L"NoRemove", DWORD{2}}}, true},
        {L"QMTest NoRemText", {{L"DisplayName", L"A Toolbar"}, {L"UninstallString", L"u.exe"}, {L"NoRemove", L"1"}}, true},
        {L"QMTest System1", {{L"DisplayName", L"A Toolbar"}, {L"UninstallString", L"u.exe"}, {L"SystemComponent", DWORD{1}}}, false},
        {L"QMTest System2", {{L"DisplayName", L"A Toolbar"}, {L"UninstallString", L"u.exe"}, {L"SystemComponent", DWORD{2}}}, true},
        {L"QMTest SystemText", {{L"DisplayName", L"A Toolbar"}, {L"UninstallString", L"u.exe"}, {L"SystemComponent", L"1"}}, true},
        {L"QMTest NoCommand", {{L"DisplayName", L"A Toolbar"}}, false},
        {L"QMTest NoName", {{L"UninstallString", L"toolbar.exe"}}, false},
        {L"QMTest NameNotText", {{L"DisplayName", DWORD{7}}, {L"UninstallString", L"toolbar.exe"}}, false},
        {L"QMTest ToolbarKey", {{L"DisplayName", L"Search Helper"}, {L"UninstallString", L"u.exe"}}, true},
        {L"QMTest InCommand", {{L"DisplayName", L"Search Helper"}, {L"UninstallString", L"c:\\SearchToolbar\\u.exe"}}, true},
        {L"QMTest Unrelated", {{L"DisplayName", L"Text Editor"}, {L"UninstallString", L"c:\\editor\\u.exe"}}, false},
        {L"QMTest Funmoods Remove", {{L"DisplayName", L"FunMoods"}, {L"UninstallString", L"u.exe"}}, true},
        {L"QMTest RK", {{L"DisplayName", L"RelevantKnowledge"}, {L"UninstallString", L"rk.exe"}}, true},
        {L"QMTest Toolbar REMOVE", {{L"DisplayName", L"A Toolbar"}, {L"UninstallString", L"u.exe"}}, false},
        {L"QMTest Remover", {{L"DisplayName", L"Best Toolbar Remover"}, {L"UninstallString", L"u.exe"}}, false},
    };
    for (const auto& c : cases) seed.Key(HKEY_CURRENT_USER, kUninstall + c.subkey, View::Default32, c.values);

    TExtensionList list;
    ScanUninstallKey(HKEY_CURRENT_USER, false, list, true);
    const auto listed = SeededKeys(list);
    for (const auto& c : cases) {
        const bool found = std::find(listed.begin(), listed.end(), c.subkey) != listed.end();
        EXPECT_EQ(found, c.listed) << XString::ToUtf8(c.subkey);
    }

    // Without the toolbar tests every program that passes the other filters is listed.
    TExtensionList all;
    ScanUninstallKey(HKEY_CURRENT_USER, false, all, false);
    EXPECT_TRUE(Find(all, L"QMTest Unrelated"));
    EXPECT_TRUE(Find(all, L"QMTest Remover"));
    EXPECT_FALSE(Find(all, L"QMTest NoCommand"));
}

TEST(UninstallerSource, EntryFields) {
    MachineSeed seed;
    seed.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest Fields", View::Default32,
             {{L"DisplayName", L"  Fields Toolbar "},
              {L"QuietUninstallString", L"c:\\fields\\u.exe /quiet"},
              {L"UninstallString", L"c:\\fields\\u.exe"},
              {L"Publisher", L"Line one\r\nline two"},
              {L"InstallLocation", L"C:\\Program Files\\Fields"},
              {L"DisplayIcon", L"\"" + BesideTestProgram(L"quillmere.exe") + L"\",0"}});
    seed.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest Inno", View::Default32,
             {{L"DisplayName", L"Inno Toolbar"}, {L"UninstallString", L"u.exe"},
              {L"Inno Setup: App Path", L"C:\\Inno\\"}, {L"DisplayIcon", L"c:\\missing\\icon.ico"}});
    seed.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest Nowhere", View::Default32,
             {{L"DisplayName", L"Nowhere Toolbar"}, {L"UninstallString", L"u.exe"}});

    TExtensionList list;
    ScanUninstallKey(HKEY_CURRENT_USER, false, list, true);
    auto* fields = Find(list, L"QMTest Fields");
    ASSERT_TRUE(fields);
    EXPECT_EQ(fields->Name, L"Fields Toolbar");
    EXPECT_EQ(fields->Path, L"c:\\fields\\u.exe /quiet");
    EXPECT_EQ(fields->Description(), L"Line one line two");
    EXPECT_EQ(fields->InstallPath(), L"c:\\program files\\fields\\");
    EXPECT_EQ(fields->Id(), L"HKEY_CURRENT_USER\\" + kUninstall + L"QMTest Fields");
    EXPECT_EQ(fields->ExtensionType, ttUninstaller);
    EXPECT_TRUE(fields->IsToolbar);
    EXPECT_FALSE(fields->x64());
    if (GetSystemMetrics(SM_CXICON) == 32) EXPECT_TRUE(fields->Icon);

    auto* inno = Find(list, L"QMTest Inno");
    ASSERT_TRUE(inno);
    EXPECT_EQ(inno->InstallPath(), L"c:\\inno\\");
    EXPECT_FALSE(inno->Icon);
    auto* nowhere = Find(list, L"QMTest Nowhere");
    ASSERT_TRUE(nowhere);
    EXPECT_EQ(nowhere->InstallPath(), L"\\");
}

TEST(UninstallerSource, CatalogueOrderAcrossThePasses) {
    MachineSeed seed;
    const MachineSeed::Values values = {{L"DisplayName", L"Order Toolbar"}, {L"UninstallString", L"u.exe"}};
    seed.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest Order C", View::Default32, values);
    seed.Key(HKEY_LOCAL_MACHINE, kUninstall + L"QMTest Order A", View::Default32, values);
    seed.Key(HKEY_LOCAL_MACHINE, kUninstall + L"QMTest Order B", View::View64, values);

    TExtensionList list;
    GetUninstallerExtensions(list, true);
    const auto order = SeededKeys(list);
    if (RawRegistry::ViewsDiffer()) {
        EXPECT_EQ(order, (std::vector<std::wstring>{L"QMTest Order A", L"QMTest Order B", L"QMTest Order C"}));
        ASSERT_TRUE(Find(list, L"QMTest Order B"));
        EXPECT_TRUE(Find(list, L"QMTest Order B")->x64());
        EXPECT_EQ(Find(list, L"QMTest Order B")->RootKey(), HKEY_LOCAL_MACHINE);
        EXPECT_FALSE(Find(list, L"QMTest Order A")->x64());
    } else {
        EXPECT_EQ(order.back(), L"QMTest Order C");
    }
}

// --- Removal ----------------------------------------------------------------------

std::wstring ShellFolder(int csidl) {
    wchar_t folder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}
std::wstring ProgramFiles() { return ShellFolder(CSIDL_PROGRAM_FILES); }

std::vector<std::string> Lines(const std::wstring& file) {
    std::ifstream in{fs::path(file)};
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class UninstallerRemoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A 64-bit Windows keeps both program-files folders in the 32-bit view
        // too; a Wine prefix made without its 32-bit half lacks them.
        const std::wstring version = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
        if (RawRegistry::ViewsDiffer() &&
            !RawRegistry::GetValue(HKEY_LOCAL_MACHINE, version, L"ProgramW6432Dir", View::Default32)) {
            RawRegistry::CreateKey(HKEY_LOCAL_MACHINE, version, View::Default32);
            seed_.ForeignValue(HKEY_LOCAL_MACHINE, version, L"ProgramW6432Dir", ShellFolder(CSIDL_PROGRAM_FILES),
                               View::Default32);
            seed_.ForeignValue(HKEY_LOCAL_MACHINE, version, L"ProgramFilesDir", ShellFolder(CSIDL_PROGRAM_FILESX86),
                               View::Default32);
        }
        record_ = (temp_.Path() / L"record.txt").wstring();
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", record_.c_str());
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_SLEEP_MS", L"1500");
    }
    void TearDown() override {
        links_.RemoveAll();  // before any folder goes: a folder is never cleared through a link
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", nullptr);
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_SLEEP_MS", nullptr);
        for (const auto& folder : folders_) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
    // A folder of the test's own (removed at the end) with the recording uninstaller in it.
    std::wstring InstallUninstaller(const fs::path& folder) {
        fs::create_directories(folder);
        folders_.push_back(folder);
        const std::wstring program = (folder / L"uninst.exe").wstring();
        CopyFileW(BesideTestProgram(L"recording_uninstaller.exe").c_str(), program.c_str(), FALSE);
        return program;
    }
    std::unique_ptr<TUninstallerExtension> Program(const std::wstring& command, const std::wstring& installPath,
                                                   const std::wstring& subkey, bool x64 = false) {
        HKEY root = x64 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        seed_.Key(root, kUninstall + subkey, x64 ? View::View64 : View::Default32,
                  {{L"DisplayName", L"Remove Toolbar"}, {L"UninstallString", command}});
        return std::make_unique<TUninstallerExtension>(L"Remove Toolbar", command, L"", L"", installPath,
                                                       kUninstall + subkey, root, x64);
    }
    bool KeyLeft(const std::wstring& subkey, bool x64 = false) {
        return RawRegistry::KeyExists(x64 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kUninstall + subkey,
                                      x64 ? View::View64 : View::Default32);
    }

    TempFolder temp_;
    MachineSeed seed_;
    std::wstring record_;
    std::vector<fs::path> folders_;
    TestLinks::Made links_;
};

TEST_F(UninstallerRemoveTest, QuotesTheProgramWaitsAndCleansUp) {
    const fs::path folder = fs::path(ProgramFiles()) / L"QMTest Bar Toolbar";
    const std::wstring program = InstallUninstaller(folder);
    auto entry = Program(program + L" /S  ", folder.wstring(), L"QMTest Remove Quoted");

    EXPECT_TRUE(entry->Remove());
    const auto lines = Lines(record_);
    ASSERT_EQ(lines.size(), 2u) << "the uninstaller did not finish before Remove returned";
    EXPECT_EQ(lines[0], "\"" + XString::ToUtf8(program) + "\" /S");
    EXPECT_EQ(lines[1], "done");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(KeyLeft(L"QMTest Remove Quoted"));
}

TEST_F(UninstallerRemoveTest, QuotedCommandsRunUnchangedAndLongArgumentsAreCut) {
    const fs::path folder = temp_.Path() / L"Outside Toolbar";
    const std::wstring program = InstallUninstaller(folder);
    auto quoted = Program(L"\"" + program + L"\" /a  /b", folder.wstring(), L"QMTest Remove Unchanged");
    EXPECT_TRUE(quoted->Remove());
    auto longArguments = Program(program + L" /" + std::wstring(150, L'x'), folder.wstring(), L"QMTest Remove Long");
    EXPECT_TRUE(longArguments->Remove());

    const auto lines = Lines(record_);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "\"" + XString::ToUtf8(program) + "\" /a  /b");
    EXPECT_EQ(lines[2], "\"" + XString::ToUtf8(program) + "\" /" + std::string(98, 'x'));
    // The folder is outside the program-files and application-data folders:
    // it stays, and so does the key.
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(KeyLeft(L"QMTest Remove Unchanged"));
}

TEST_F(UninstallerRemoveTest, FoldersOutsideTheBaseFoldersAreNeverDeleted) {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const fs::path drive = fs::path(windows).root_path();
    const fs::path outside = drive / L"QMTestOutside";
    fs::create_directories(outside);
    folders_.push_back(outside);
    std::ofstream(outside / L"keep.txt") << "keep";
    const std::wstring programFiles = ProgramFiles();

    const std::wstring spellings[] = {
        programFiles + L"\\..\\QMTestOutside\\",
        programFiles + L"\\\\..\\QMTestOutside",
        programFiles + L"/../QMTestOutside/",
        outside.wstring(),
        programFiles + L"\\",  // the base folder itself
    };
    int n = 0;
    for (const auto& spelling : spellings) {
        const std::wstring subkey = L"QMTest Remove Outside " + std::to_wstring(n++);
        auto entry = Program(L"c:\\qmtest\\missing-uninstaller.exe /S", spelling, subkey);
        EXPECT_FALSE(entry->Remove());  // nothing to start
        EXPECT_TRUE(fs::exists(outside / L"keep.txt")) << XString::ToUtf8(spelling);
        EXPECT_TRUE(fs::exists(programFiles));
        EXPECT_TRUE(KeyLeft(subkey)) << XString::ToUtf8(spelling);
    }
}

TEST_F(UninstallerRemoveTest, AFailedStartStillCleansAFolderInsideAndTheKey) {
    const std::wstring bases[] = {ShellFolder(CSIDL_PROGRAM_FILES), ShellFolder(CSIDL_PROGRAM_FILESX86),
                                  ShellFolder(CSIDL_APPDATA)};
    int n = 0;
    for (const std::wstring& base : bases) {
        if (base.empty()) continue;
        SCOPED_TRACE(XString::ToUtf8(base));
        const fs::path folder = fs::path(base) / L"QMTest Gone Toolbar";
        fs::create_directories(folder / L"bin");
        folders_.push_back(folder);
        std::ofstream(folder / L"bin" / L"toolbar.dll") << "x";
        wchar_t shortName[MAX_PATH] = {};
        std::wstring spelling = folder.wstring();
        if (GetShortPathNameW(folder.c_str(), shortName, MAX_PATH) > 0) spelling = shortName;  // 8.3 where there is one

        const std::wstring subkey = L"QMTest Gone " + std::to_wstring(n++);
        auto entry = Program(L"c:\\qmtest\\missing-uninstaller.exe /S", spelling, subkey);
        EXPECT_FALSE(entry->Remove());
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_TRUE(fs::exists(base));
        EXPECT_FALSE(KeyLeft(subkey));
    }
}

TEST_F(UninstallerRemoveTest, LinksInOrAsTheInstallFolderAreNeverFollowed) {
    const std::wstring victim = (temp_.Path() / L"victim").wstring();
    temp_.Write(L"victim\\precious.txt", "precious bytes");
    const auto before = TestLinks::Snapshot(victim);

    const fs::path folder = fs::path(ProgramFiles()) / L"QMTest Linking Toolbar";
    fs::create_directories(folder);
    folders_.push_back(folder);
    std::ofstream(folder / L"toolbar.dll") << "x";
    ASSERT_TRUE(links_.Make((folder / L"data").wstring(), victim));
    ASSERT_TRUE(TestLinks::LooksLikeLink((folder / L"data").wstring()));
    const fs::path linked = fs::path(ProgramFiles()) / L"QMTest Linked Toolbar";
    ASSERT_TRUE(links_.Make(linked.wstring(), victim));
    ASSERT_TRUE(TestLinks::LooksLikeLink(linked.wstring()));

    Program(L"c:\\qmtest\\missing-uninstaller.exe /S", folder.wstring(), L"QMTest Remove Linking")->Remove();
    Program(L"c:\\qmtest\\missing-uninstaller.exe /S", linked.wstring(), L"QMTest Remove Linked")->Remove();
    EXPECT_EQ(TestLinks::Snapshot(victim), before);
    EXPECT_FALSE(fs::exists(folder / L"toolbar.dll"));
    EXPECT_TRUE(TestLinks::LooksLikeLink(linked.wstring()));
    EXPECT_TRUE(KeyLeft(L"QMTest Remove Linked"));
}

TEST_F(UninstallerRemoveTest, NoInstallFolderKeepsTheKey) {
    auto entry = Program(L"c:\\qmtest\\missing-uninstaller.exe", L"", L"QMTest Remove Rootless");
    EXPECT_FALSE(entry->Remove());
    EXPECT_TRUE(KeyLeft(L"QMTest Remove Rootless"));
}

TEST_F(UninstallerRemoveTest, KeysAreDeletedInTheirOwnView) {
    if (!RawRegistry::ViewsDiffer()) GTEST_SKIP() << "one registry view on 32-bit Windows";
    const std::wstring subkey = L"QMTest Remove View";
    seed_.Key(HKEY_LOCAL_MACHINE, kUninstall + subkey, View::Default32, {{L"DisplayName", L"Twin"}});
    auto entry = Program(L"c:\\qmtest\\missing.exe", (temp_.Path() / L"gone").wstring(), subkey, true);
    entry->Remove();
    EXPECT_FALSE(KeyLeft(subkey, true));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kUninstall + subkey, View::Default32));

    // In the 64-bit view a key with subkeys stays.
    const std::wstring parent = L"QMTest Remove View Parent";
    auto withChild = Program(L"c:\\qmtest\\missing.exe", (temp_.Path() / L"gone").wstring(), parent, true);
    RawRegistry::CreateKey(HKEY_LOCAL_MACHINE, kUninstall + parent + L"\\Child", View::View64);
    withChild->Remove();
    EXPECT_TRUE(KeyLeft(parent, true));
}

}  // namespace
