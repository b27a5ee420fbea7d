// The toolbar list and the removal flow of the real quillmere.exe, on a
// machine the test seeds with toolbars of every kind: what the list shows,
// its links, the Uninstall button and the double click, driven with the
// real mouse and keyboard, and what each removal leaves behind.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/Unit1_win.h"
#include "support/KeySecurity_win.h"
#include "support/Links_win.h"
#include "support/QuarantineTestRoots_win.h"
#include "support/ToolbarWindow_win.h"
#include "system/XString.h"
#include "ui/Unit2a_win.h"
#include "ui/Unit2b_win.h"

using namespace ToolbarWindowTesting;

namespace {

TEST_F(ToolbarListWindowTest, ListsEveryKindInItsGroupWithItsPicture) {
    machine_.Program(L"QMTest Iconic Toolbar", true);
    machine_.Program(L"QMTest Plain Toolbar", false);
    machine_.IeToolbar();
    ASSERT_TRUE(machine_.ChromeToolbar()) << "this machine has a Chrome of its own";
    ASSERT_TRUE(machine_.EdgeToolbar()) << "this machine has an Edge profile of its own";
    ASSERT_TRUE(machine_.FirefoxToolbar()) << "this machine has a Firefox profile of its own";
    const std::vector<Listed> expected = CatalogueOfThisMachine();
    ASSERT_GE(expected.size(), 6u);
    Start();

    EXPECT_EQ(Run().Text(TForm1::kInfoLabel2), L"Total: " + std::to_wstring(expected.size()) + L" toolbars found");
    EXPECT_TRUE(IsWindowEnabled(Run().Control(TForm1::kButton1)));
    ASSERT_EQ(List().Count(), static_cast<int>(expected.size()));
    ExpectItems(expected);
    const int iconic = IndexOf(expected, "QMTest Iconic Toolbar");
    const int plain = IndexOf(expected, "QMTest Plain Toolbar");
    EXPECT_EQ(expected[static_cast<size_t>(iconic)].icon, GetSystemMetrics(SM_CXICON) == 32);
    EXPECT_FALSE(expected[static_cast<size_t>(plain)].icon);
    EXPECT_LT(plain, IndexOf(expected, "QMTest IE Bar"));
    EXPECT_LT(IndexOf(expected, "QMTest IE Bar"), IndexOf(expected, "QMTest Chrome Bar"));
    EXPECT_LT(IndexOf(expected, "QMTest Chrome Bar"), IndexOf(expected, "QMTest Edge Bar"));
    EXPECT_LT(IndexOf(expected, "QMTest Edge Bar"), IndexOf(expected, "QMTest Firefox Toolbar"));
    // Every kind's own default picture, the five side by side.
    std::string why;
    EXPECT_TRUE(Screenshots::Save(Run().Window(), L"toolbar-list-filled", &why)) << why;

    // Select all, then select none: every check box ends cleared.
    Click(Run().Control(TForm1::kLabel1));
    EXPECT_TRUE(WaitUntil([&] { for (int i = 0; i < List().Count(); ++i) if (!List().Checked(i)) return false; return true; }, 5000));
    Click(Run().Control(TForm1::kLabel2));
    EXPECT_TRUE(WaitUntil([&] { for (int i = 0; i < List().Count(); ++i) if (List().Checked(i)) return false; return true; }, 5000));

    // Nothing checked, nothing selected: Uninstall does nothing.
    PressUninstall();
    EXPECT_TRUE(NoOtherWindowFor(1500));

    // Nothing checked, one selected: it is checked and the confirmation asks;
    // No and Esc remove nothing and it stays checked.
    SelectItem(plain);
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "No");
        PressUninstall();
        HWND confirmation = NextWindow();
        ASSERT_TRUE(confirmation);
        EXPECT_EQ(MessageOf(confirmation, TForm2b::kInfoLabel), L"Are you sure you want to uninstall the toolbar(s)?");
        EXPECT_TRUE(List().Checked(plain));
        if (!escape) {
            EXPECT_TRUE(Screenshots::Save(Run().Window(), L"toolbar-list-confirmation", &why)) << why;
            Click(GetDlgItem(confirmation, TForm2b::kButton2));
        } else {
            SetForegroundWindow(confirmation);
            SendKey(VK_ESCAPE);
        }
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(confirmation); }, kWaitMs));
        EXPECT_TRUE(NoOtherWindowFor(1500)) << "nothing follows the refusal";
        EXPECT_TRUE(List().Checked(plain));
        EXPECT_TRUE(machine_.Recorded().empty()) << "nothing may be removed";
    }
}

TEST_F(ToolbarListWindowTest, TheCaptionCountsAndAnEmptyScanTurnsUninstallOff) {
    if (!CatalogueOfThisMachine().empty()) GTEST_SKIP() << "this machine has toolbars of its own";
    Start();
    EXPECT_EQ(Run().Text(TForm1::kInfoLabel2), L"Total: 0 toolbars found");
    EXPECT_EQ(List().Count(), 0);
    EXPECT_FALSE(IsWindowEnabled(Run().Control(TForm1::kButton1)));
    PressUninstall();
    EXPECT_TRUE(NoOtherWindowFor(1000));
    run_.reset();

    machine_.Program(L"QMTest Single Toolbar", false);
    Start();
    EXPECT_EQ(Run().Text(TForm1::kInfoLabel2), L"Total: 1 toolbars found");
    EXPECT_EQ(List().Count(), 1);
    EXPECT_TRUE(IsWindowEnabled(Run().Control(TForm1::kButton1)));
}

TEST_F(RemovalWindowTest, RemovesEveryKindAskingForTheBrowsersInTurn) {
    const std::wstring programA = machine_.Program(L"QMTest Alpha Toolbar", false);
    const std::wstring programB = machine_.Program(L"QMTest Beta Toolbar", true);
    machine_.IeToolbar();
    ASSERT_TRUE(machine_.ChromeToolbar()) << "this machine has a Chrome of its own";
    ASSERT_TRUE(machine_.EdgeToolbar()) << "this machine has an Edge profile of its own";
    ASSERT_TRUE(machine_.FirefoxToolbar()) << "this machine has a Firefox profile of its own";
    FakeBrowser firefox(temp_.Path(), L"firefox.exe"), chrome(temp_.Path(), L"chrome.exe"),
        edge(temp_.Path(), L"msedge.exe"), explorer(temp_.Path(), L"iexplore.exe");
    ASSERT_TRUE(firefox.Ready() && chrome.Ready() && edge.Ready() && explorer.Ready());
    std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    ASSERT_EQ(List().Count(), static_cast<int>(entries.size()));

    // A program alone: no browser is asked about, although all three are open.
    CheckItem(IndexOf(entries, "QMTest Alpha Toolbar"));
    UninstallConfirmed();
    EXPECT_EQ(CompletionAnswered(), L"The operation was completed." + kRestoreLine);
    EXPECT_FALSE(machine_.ProgramLeft(programA));
    entries = CatalogueOfThisMachine();
    ASSERT_TRUE(RescanShows(entries));
    EXPECT_FALSE(InCatalogue("QMTest Alpha Toolbar"));

    // Firefox, Chrome and Edge: Firefox is asked about after every Ok until
    // it is closed, then Chrome, then Edge.
    CheckItem(IndexOf(entries, "QMTest Chrome Bar"));
    CheckItem(IndexOf(entries, "QMTest Edge Bar"));
    CheckItem(IndexOf(entries, "QMTest Firefox Toolbar"));
    UninstallConfirmed();
    for (int ask = 0; ask < 2; ++ask) {
        HWND information = Information();
        ASSERT_TRUE(information);
        EXPECT_EQ(MessageOf(information, TForm2a::kInfoLabel), L"Close Mozilla Firefox before the uninstalling.");
        if (ask == 1) {
            std::string why;
            EXPECT_TRUE(Screenshots::Save(Run().Window(), L"toolbar-list-close-browser", &why)) << why;
            firefox.Close();
        }
        Ok(information);
    }
    HWND information = Information();
    ASSERT_TRUE(information);
    EXPECT_EQ(MessageOf(information, TForm2a::kInfoLabel), L"Close Google Chrome before the uninstalling.");
    EXPECT_TRUE(machine_.ChromeLeft() && machine_.FirefoxLeft()) << "nothing goes while a browser is open";
    chrome.Close();
    Ok(information);
    information = Information();
    ASSERT_TRUE(information);
    EXPECT_EQ(MessageOf(information, TForm2a::kInfoLabel), L"Close Microsoft Edge before the uninstalling.");
    EXPECT_TRUE(machine_.ChromeLeft() && machine_.EdgeLeft()) << "nothing goes while a browser is open";
    edge.Close();
    Ok(information);
    EXPECT_EQ(CompletionAnswered(), L"The operation was completed." + kRestoreLine);
    EXPECT_FALSE(machine_.ChromeLeft());
    EXPECT_FALSE(machine_.EdgeLeft());
    EXPECT_FALSE(machine_.FirefoxLeft());
    entries = CatalogueOfThisMachine();
    ASSERT_TRUE(RescanShows(entries));

    // Internet Explorer and the other program, with Internet Explorer closed.
    explorer.Close();
    CheckItem(IndexOf(entries, "QMTest IE Bar"));
    CheckItem(IndexOf(entries, "QMTest Beta Toolbar"));
    UninstallConfirmed();
    EXPECT_EQ(CompletionAnswered(), L"The operation was completed." + kRestoreLine);
    EXPECT_FALSE(machine_.IeLeft());
    EXPECT_FALSE(machine_.ProgramLeft(programB));
    entries = CatalogueOfThisMachine();
    ASSERT_TRUE(RescanShows(entries));
    EXPECT_EQ(machine_.Recorded().size(), 4u) << "each program's uninstaller ran once, to its end";
    if (entries.empty()) {
        EXPECT_FALSE(IsWindowEnabled(Run().Control(TForm1::kButton1)));
        std::string why;
        EXPECT_TRUE(Screenshots::Save(Run().Window(), L"toolbar-list-emptied", &why)) << why;
    }
}

TEST_F(RemovalWindowTest, ARemovalThatFailsIsNamedAndListedAgain) {
    machine_.Program(L"QMTest Broken Toolbar", false, false);
    const std::wstring working = machine_.Program(L"QMTest Working Toolbar", false);
    std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    CheckItem(IndexOf(entries, "QMTest Broken Toolbar"));
    CheckItem(IndexOf(entries, "QMTest Working Toolbar"));
    UninstallConfirmed();
    EXPECT_EQ(CompletionAnswered("toolbar-list-not-removed"),
              L"The operation was completed.\nNot removed: QMTest Broken Toolbar" + kRestoreLine);
    EXPECT_FALSE(machine_.ProgramLeft(working));
    entries = CatalogueOfThisMachine();
    ASSERT_TRUE(RescanShows(entries));
    EXPECT_TRUE(InCatalogue("QMTest Broken Toolbar"));
    EXPECT_FALSE(InCatalogue("QMTest Working Toolbar"));
}

TEST_F(RemovalWindowTest, ARemovalThatFailsOnRightsAsksForThem) {
    const std::wstring locked = machine_.Program(L"QMTest Locked Toolbar", false);
    // The user may read the entry but not delete it, as with a machine-wide
    // entry for a standard user; its subkey makes the deletion take full access.
    RawRegistry::CreateKey(HKEY_CURRENT_USER, kUninstall + locked + L"\\Child", View::Default32);
    RestrictedKey restricted(HKEY_CURRENT_USER, kUninstall + locked, KEY_WOW64_32KEY, KEY_READ);
    ASSERT_TRUE(restricted.Applied());
    if (!RestrictedKey::Enforced(HKEY_CURRENT_USER, kUninstall + locked, KEY_WOW64_32KEY)) {
        GTEST_SKIP() << "this system does not enforce the key's security descriptor";
    }
    const std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    CheckItem(IndexOf(entries, "QMTest Locked Toolbar"));
    UninstallConfirmed();
    EXPECT_EQ(CompletionAnswered("toolbar-list-needs-rights"),
              L"The operation was completed.\nNot removed: QMTest Locked Toolbar\n"
              // What was saved before the deletion failed stays in the quarantine.
              L"Quillmere needs administrator rights to remove them." + kRestoreLine);
    EXPECT_TRUE(machine_.ProgramLeft(locked));
    EXPECT_TRUE(RescanShows(CatalogueOfThisMachine()));
    EXPECT_TRUE(InCatalogue("QMTest Locked Toolbar"));
}

// The list is shown; then the add-on's "extensions" folder is swapped for a
// link to a place that holds a folder of the add-on's name (as a "Config.Msi"
// under a drive would) before Uninstall is pressed. The root the entry kept at
// the scan no longer matches: nothing there goes, and the entry is named.
TEST_F(RemovalWindowTest, AFolderSwappedForALinkAfterTheListShowsDeletesNothingElsewhere) {
    if (!machine_.FirefoxToolbar()) GTEST_SKIP() << "this machine has a Firefox profile of its own";
    TempFolder victim;
    const fs::path target = victim.Path() / machine_.FirefoxAddOn().filename();
    ASSERT_TRUE(fs::create_directories(target));
    std::ofstream(target / L"keep.txt", std::ios::binary) << "the victim's own bytes";
    const auto before = TestLinks::Snapshot(victim.Path().wstring());
    const std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    CheckItem(IndexOf(entries, "QMTest Firefox Toolbar"));

    const fs::path extensions = machine_.FirefoxAddOn().parent_path();
    const fs::path moved = extensions.wstring() + L".moved";
    ASSERT_TRUE(MoveFileW(extensions.c_str(), moved.c_str()));
    TestLinks::Made links;
    const bool linked = links.Make(extensions.wstring(), victim.Path().wstring());
    if (linked) {
        UninstallConfirmed();
        const std::wstring message = CompletionAnswered("toolbar-list-swapped-folder");
        EXPECT_EQ(message.rfind(L"The operation was completed.\nNot removed: QMTest Firefox Toolbar", 0), 0u)
            << XString::ToUtf8(message);
        EXPECT_EQ(TestLinks::Snapshot(victim.Path().wstring()), before) << "the folder the link leads to changed";
        EXPECT_TRUE(fs::exists(moved / machine_.FirefoxAddOn().filename() / L"install.rdf"));
    }
    links.RemoveAll();
    ASSERT_TRUE(MoveFileW(moved.c_str(), extensions.c_str()));
    ASSERT_TRUE(linked) << "no link could be made";
}

TEST_F(RemovalWindowTest, ADoubleClickRemovesItWithTheCheckedOnes) {
    const std::wstring programs[] = {machine_.Program(L"QMTest One Toolbar", false),
                                     machine_.Program(L"QMTest Two Toolbar", false),
                                     machine_.Program(L"QMTest Three Toolbar", false)};
    const std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    CheckItem(IndexOf(entries, "QMTest One Toolbar"));
    CheckItem(IndexOf(entries, "QMTest Two Toolbar"));
    const RECT row = List().ScreenRect(IndexOf(entries, "QMTest Three Toolbar"));
    ClickAt({row.left + 300, (row.top + row.bottom) / 2}, 2);
    HWND confirmation = NextWindow();
    ASSERT_TRUE(confirmation);
    ASSERT_TRUE(GetDlgItem(confirmation, TForm2b::kButton1));
    EXPECT_TRUE(List().Checked(IndexOf(entries, "QMTest Three Toolbar")));
    Click(GetDlgItem(confirmation, TForm2b::kButton1));
    EXPECT_EQ(CompletionAnswered(), L"The operation was completed." + kRestoreLine);
    for (const std::wstring& program : programs) EXPECT_FALSE(machine_.ProgramLeft(program));
    EXPECT_TRUE(RescanShows(CatalogueOfThisMachine()));
}

// Too little free space where the quarantine lies: before anything is
// removed the window asks; No removes nothing, Yes removes them, and the end
// message says how to put back what was saved.
TEST_F(RemovalWindowTest, AQuarantineWithoutRoomIsAskedAboutFirst) {
    const std::wstring program = machine_.Program(L"QMTest Roomy Toolbar", false);
    machine_.IeToolbar();
    const std::vector<Listed> entries = CatalogueOfThisMachine();
    struct LittleFree {
        LittleFree() { SetEnvironmentVariableW(QuarantineTestRoots::kFreeVariable, L"1000"); }
        ~LittleFree() { SetEnvironmentVariableW(QuarantineTestRoots::kFreeVariable, nullptr); }
    } little;
    Start();
    CheckItem(IndexOf(entries, "QMTest Roomy Toolbar"));
    CheckItem(IndexOf(entries, "QMTest IE Bar"));
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        PressUninstall();
        HWND question = NextWindow();
        ASSERT_TRUE(question);
        ASSERT_TRUE(GetDlgItem(question, TForm2b::kButton2)) << "not a question";
        Click(GetDlgItem(question, TForm2b::kButton1));
        // The same confirmation window asks again, now about the room.
        std::wstring text;
        ASSERT_TRUE(WaitUntil(
            [&] {
                text = MessageOf(question, TForm2b::kInfoLabel);
                return IsWindowVisible(question) && text.rfind(L"Not enough free space", 0) == 0;
            },
            kWaitMs))
            << XString::ToUtf8(text);
        EXPECT_EQ(text.rfind(L"Not enough free space to save the entries before removing them: ", 0), 0u)
            << XString::ToUtf8(text);
        EXPECT_NE(text.find(L" MB needed, 0 MB free. Remove them anyway?"), std::wstring::npos) << XString::ToUtf8(text);
        EXPECT_TRUE(machine_.Recorded().empty()) << "nothing goes before the answer";
        if (!yes) {
            std::string why;
            EXPECT_TRUE(Screenshots::Save(Run().Window(), L"toolbar-list-quarantine-full", &why)) << why;
            Click(GetDlgItem(question, TForm2b::kButton2));
            ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(question); }, kWaitMs));
            EXPECT_TRUE(NoOtherWindowFor(1500)) << "nothing follows No";
            EXPECT_TRUE(machine_.Recorded().empty());
            EXPECT_TRUE(machine_.ProgramLeft(program));
            EXPECT_TRUE(machine_.IeLeft());
            continue;
        }
        Click(GetDlgItem(question, TForm2b::kButton1));
        EXPECT_EQ(CompletionAnswered("toolbar-list-restore-english"), L"The operation was completed." + kRestoreLine);
        EXPECT_FALSE(machine_.ProgramLeft(program));
        EXPECT_FALSE(machine_.IeLeft());
    }
}

// The end message in German, its longest lines together: the completion,
// the entry not removed and the restore line, the command as it is typed.
TEST_F(RemovalWindowTest, TheEndMessageSaysHowToRestoreInGerman) {
    places_.Seed().ForeignValue(HKEY_CURRENT_USER, kCompanyKey, L"Language", DWORD{2}, View::Default32);
    machine_.Program(L"QMTest Broken Toolbar", false, false);
    const std::wstring working = machine_.Program(L"QMTest Working Toolbar", false);
    const std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    CheckItem(IndexOf(entries, "QMTest Broken Toolbar"));
    CheckItem(IndexOf(entries, "QMTest Working Toolbar"));
    UninstallConfirmed();
    EXPECT_EQ(CompletionAnswered("toolbar-list-restore-german"),
              L"Der Vorgang wurde abgeschlossen.\nNicht entfernt: QMTest Broken Toolbar\n"
              L"Zum Wiederherstellen der entfernten Einträge:\nquillmere-cli restore --last");
    EXPECT_FALSE(machine_.ProgramLeft(working));
}

// A Chrome extension whose settings cannot be written is not removed: the
// end message names it and says why, and the entries after it still go.
TEST_F(RemovalWindowTest, AChromeRemovalThatCannotWriteItsSettingsIsNamedAndTheRestGo) {
    ASSERT_TRUE(machine_.ChromeToolbar()) << "this machine has a Chrome of its own";
    ASSERT_TRUE(machine_.FirefoxToolbar()) << "this machine has a Firefox profile of its own";
    SetFileAttributesW(machine_.ChromePreferences().c_str(), FILE_ATTRIBUTE_READONLY);
    struct Writable {
        std::wstring file;
        ~Writable() { SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL); }
    } writable{machine_.ChromePreferences()};
    const std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    CheckItem(IndexOf(entries, "QMTest Chrome Bar"));
    CheckItem(IndexOf(entries, "QMTest Firefox Toolbar"));
    UninstallConfirmed();
    const std::wstring message = CompletionAnswered("toolbar-list-settings-not-written");
    EXPECT_EQ(message.rfind(L"The operation was completed.\nNot removed: QMTest Chrome Bar\ncannot write ", 0), 0u)
        << XString::ToUtf8(message);
    EXPECT_NE(message.find(L"Preferences"), std::wstring::npos);
    EXPECT_TRUE(machine_.ChromeLeft());
    EXPECT_FALSE(machine_.FirefoxLeft());
    EXPECT_TRUE(RescanShows(CatalogueOfThisMachine()));
    EXPECT_TRUE(InCatalogue("QMTest Chrome Bar"));
}

// A close while the flow waits for a browser, before anything is removed,
// ends the flow and then the program: whether it comes to the main window
// while the browser message shows, or as the setup program sends it (the
// message window first, then the main window once that is enabled).
TEST_F(RemovalWindowTest, ACloseDuringTheBrowserWaitRemovesNothingAndEndsTheProgram) {
    ASSERT_TRUE(machine_.ChromeToolbar()) << "this machine has a Chrome of its own";
    const std::wstring program = machine_.Program(L"QMTest Waiting Toolbar", false);
    FakeBrowser chrome(temp_.Path(), L"chrome.exe");
    ASSERT_TRUE(chrome.Ready());
    const std::string preferences = [&] {
        std::ifstream in(machine_.ChromePreferences(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    struct Case {
        const char* what;
        bool likeTheSetupProgram;
    } cases[] = {{"WM_CLOSE to the main window", false}, {"the setup program's close requests", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Listed> entries = CatalogueOfThisMachine();
        Start();
        CheckItem(IndexOf(entries, "QMTest Chrome Bar"));
        CheckItem(IndexOf(entries, "QMTest Waiting Toolbar"));
        UninstallConfirmed();
        HWND information = Information();
        ASSERT_TRUE(information);
        ASSERT_EQ(MessageOf(information, TForm2a::kInfoLabel), L"Close Google Chrome before the uninstalling.");
        if (!c.likeTheSetupProgram) {
            std::string why;
            EXPECT_TRUE(Screenshots::Save(Run().Window(), L"toolbar-list-close-in-browser-wait", &why)) << why;
            PostMessageW(Run().Window(), WM_CLOSE, 0, 0);
        } else {
            // As assets/installer/quillmere.nsi does every 100 ms until the program is gone.
            WaitUntil([&] {
                if (HWND dialog = FindWindowW(L"QuillmereInformationWindow", nullptr); dialog && IsWindowVisible(dialog))
                    PostMessageW(dialog, WM_CLOSE, 0, 0);
                if (IsWindowEnabled(Run().Window())) PostMessageW(Run().Window(), WM_CLOSE, 0, 0);
                return !Run().Process().Running();
            }, kWaitMs, 100);
        }
        EXPECT_EQ(Run().Process().WaitForExit(kWaitMs), std::optional<DWORD>(0)) << "the program ended cleanly";
        // Nothing was removed, not even the entry that needs no browser.
        EXPECT_TRUE(machine_.ChromeLeft());
        EXPECT_TRUE(machine_.ProgramLeft(program));
        EXPECT_TRUE(machine_.Recorded().empty()) << "no uninstaller ran";
        std::ifstream in(machine_.ChromePreferences(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), preferences);
    }
}

// A press of Uninstall that reaches the window while the flow waits for a
// browser (between two showings of the message the window takes input)
// starts no second flow: no second confirmation, one removal, one end.
TEST_F(RemovalWindowTest, ASecondUninstallInTheBrowserWaitStartsNothing) {
    ASSERT_TRUE(machine_.ChromeToolbar()) << "this machine has a Chrome of its own";
    FakeBrowser chrome(temp_.Path(), L"chrome.exe");
    ASSERT_TRUE(chrome.Ready());
    const std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    CheckItem(IndexOf(entries, "QMTest Chrome Bar"));
    UninstallConfirmed();
    HWND information = Information();
    ASSERT_TRUE(information);
    PostMessageW(Run().Window(), WM_COMMAND, MAKEWPARAM(TForm1::kButton1, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Run().Control(TForm1::kButton1)));
    Ok(information);
    // The flow goes on asking about Chrome, never asking to confirm again.
    information = Information();
    ASSERT_TRUE(information);
    EXPECT_FALSE(GetDlgItem(information, TForm2b::kButton1)) << "a second confirmation";
    EXPECT_EQ(MessageOf(information, TForm2a::kInfoLabel), L"Close Google Chrome before the uninstalling.");
    chrome.Close();
    Ok(information);
    EXPECT_EQ(CompletionAnswered(), L"The operation was completed." + kRestoreLine);
    EXPECT_FALSE(machine_.ChromeLeft());
    EXPECT_TRUE(RescanShows(CatalogueOfThisMachine()));
    EXPECT_TRUE(NoOtherWindowFor(2000)) << "a second flow followed";
}

// WM_CLOSE while an uninstaller runs (the setup program sends it whenever
// the main window takes input; here it comes at once) is held: the
// uninstaller runs to its end, its entry is cleaned up, the end is reported,
// and then the program ends.
TEST_F(RemovalWindowTest, ACloseWhileAnUninstallerRunsIsCarriedOutAfterIt) {
    const std::wstring program = machine_.Program(L"QMTest Slow Toolbar", false);
    SetEnvironmentVariableW(L"QUILLMERE_RECORD_SLEEP_MS", L"3000");
    const std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    SetEnvironmentVariableW(L"QUILLMERE_RECORD_SLEEP_MS", nullptr);
    CheckItem(IndexOf(entries, "QMTest Slow Toolbar"));
    UninstallConfirmed();
    ASSERT_TRUE(WaitUntil([&] { return !machine_.Recorded().empty(); }, kWaitMs)) << "the uninstaller did not start";
    PostMessageW(Run().Window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(CompletionAnswered("toolbar-list-close-held"), L"The operation was completed." + kRestoreLine);
    EXPECT_EQ(Run().Process().WaitForExit(kWaitMs), std::optional<DWORD>(0)) << "the held close was not carried out";
    const std::vector<std::string> recorded = machine_.Recorded();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1], "done") << "the uninstaller ran to its end";
    EXPECT_FALSE(machine_.ProgramLeft(program)) << "the clean-up after it ran";
}

}  // namespace
