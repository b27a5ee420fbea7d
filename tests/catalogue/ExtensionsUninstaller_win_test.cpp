/*
 * Seeds uninstall entries and checks which of them the scan lists, in what order, and how their
 * registry values become entry fields. Most tests run ScanUninstallKey on the user's key alone;
 * the last one runs GetUninstallerExtensions to see the passes joined. Seeded subkeys contain
 * QMTest, which lets SeededKeys and Find separate them from programs really installed on the
 * machine. Lists own their entries, and the helpers only lend pointers or copy names.
 */
#include "catalogue/ExtensionsUninstaller_win.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/ChildProcess_win.h"
#include "support/HugePng.h"
#include "support/LogCapture.h"
#include "support/TempFolder_win.h"
#include "support/MachineSeed_win.h"
#include "system/XString.h"

using RawRegistry::View;

namespace {

const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Compares the whole key path but neither root nor view, so the first match wins if one subkey
// exists in several places. The list keeps ownership, and nullptr means not listed.
TUninstallerExtension* Find(const TExtensionList& list, const std::wstring& subkey) {
    for (const auto& entry : list) {
        auto* program = dynamic_cast<TUninstallerExtension*>(entry.get());
        if (program && program->SaveKey() == kUninstall + subkey) return program;
    }
    return nullptr;
}

// Keeps the list's order, which the order test relies on. Cutting kUninstall.size() characters
// leaves the bare subkey, as each path starts with that prefix.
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
    // Many rows differ from a listed one in a single value. NoRemove and SystemComponent hide a
    // program only as the number 1: DWORD 2 and the text "1" leave it listed. A name with both
    // braces, "{1234} Toolbar", is dropped, while "Toolbar {beta" with one brace stays.
    struct Case {
        // The subkey is part of the test as well: "QMTest ToolbarKey" is listed although neither
        // its name nor its command mentions a toolbar.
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
    // The last argument turns the toolbar tests on; the second scan below passes false to turn
    // them off.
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
    // The missing uninstall command still excludes the program, so that filter does not depend on
    // the toolbar tests.
    EXPECT_FALSE(Find(all, L"QMTest NoCommand"));
}

// A DisplayIcon naming a real 32767 x 32767 picture costs no entry: the
// picture is refused by its header, and the programs after it are listed.
TEST(UninstallerSource, AHugeIconCostsNoEntry) {
    TempFolder temp;
    // At four bytes a pixel this picture would need 32767 * 32767 * 4 = 4294705156 bytes, just
    // under 4 GiB, if it were decoded.
    const std::wstring huge = temp.Write(L"huge.png", HugeBlankPng(32767, 32767));
    MachineSeed seed;
    seed.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest Huge1 Toolbar", View::Default32,
             {{L"DisplayName", L"Huge Icon Toolbar"}, {L"UninstallString", L"u.exe"}, {L"DisplayIcon", huge}});
    // Named to sort after Huge1, so it would be missing if the scan ended at the entry with the
    // huge icon.
    seed.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest Huge2 After", View::Default32,
             {{L"DisplayName", L"After Toolbar"}, {L"UninstallString", L"u.exe"}});

    LogCapture log;
    TExtensionList list;
    ScanUninstallKey(HKEY_CURRENT_USER, false, list, true);
    EXPECT_TRUE(Find(list, L"QMTest Huge1 Toolbar"));
    EXPECT_TRUE(Find(list, L"QMTest Huge2 After"));
    // The log line shows that the picture was reached and refused for its size. Without it, an
    // icon that was never opened would pass too.
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const std::wstring& line) {
        return line.find(L"32767 x 32767 pixels is not decoded") != std::wstring::npos;
    }));
}

TEST(UninstallerSource, EntryFields) {
    MachineSeed seed;
    // Holds both uninstall commands, a padded name and a two-line publisher, so one entry shows
    // which value wins and how text is tidied.
    seed.Key(HKEY_CURRENT_USER, kUninstall + L"QMTest Fields", View::Default32,
             {{L"DisplayName", L"  Fields Toolbar "},
              {L"QuietUninstallString", L"c:\\fields\\u.exe /quiet"},
              {L"UninstallString", L"c:\\fields\\u.exe"},
              {L"Publisher", L"Line one\r\nline two"},
              {L"InstallLocation", L"C:\\Program Files\\Fields"},
              {L"DisplayIcon", L"\"" + BesideTestProgram(L"quillmere.exe") + L"\",0"}});
    // Has no InstallLocation, so the folder has to come from the Inno Setup value, which already
    // ends in a backslash.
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
    // The quiet command is preferred when both commands are present.
    EXPECT_EQ(fields->Path, L"c:\\fields\\u.exe /quiet");
    EXPECT_EQ(fields->Description(), L"Line one line two");
    EXPECT_EQ(fields->InstallPath(), L"c:\\program files\\fields\\");
    EXPECT_EQ(fields->Id(), L"HKEY_CURRENT_USER\\" + kUninstall + L"QMTest Fields");
    EXPECT_EQ(fields->ExtensionType, ttUninstaller);
    EXPECT_TRUE(fields->IsToolbar);
    EXPECT_FALSE(fields->x64());
    // The icon is expected only where the system's large icon is 32 pixels wide; at other sizes
    // the test says nothing about it.
    if (GetSystemMetrics(SM_CXICON) == 32) EXPECT_TRUE(fields->Icon);

    auto* inno = Find(list, L"QMTest Inno");
    ASSERT_TRUE(inno);
    EXPECT_EQ(inno->InstallPath(), L"c:\\inno\\");
    // An icon file that does not exist leaves Icon empty but does not cost the entry.
    EXPECT_FALSE(inno->Icon);
    auto* nowhere = Find(list, L"QMTest Nowhere");
    ASSERT_TRUE(nowhere);
    // With no folder known, the closing backslash is still added, so callers cannot recognise this
    // case by an empty string.
    EXPECT_EQ(nowhere->InstallPath(), L"\\");
}

TEST(UninstallerSource, CatalogueOrderAcrossThePasses) {
    MachineSeed seed;
    const MachineSeed::Values values = {{L"DisplayName", L"Order Toolbar"}, {L"UninstallString", L"u.exe"}};
    // Seeded in the order C, A, B, so the expected A, B, C can only come from the scan: machine
    // default view, machine 64-bit view, then user.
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
        // With a single view A and B lie in the same key, so only the user's entry coming last is
        // checked.
        EXPECT_EQ(order.back(), L"QMTest Order C");
    }
}

}  // namespace
