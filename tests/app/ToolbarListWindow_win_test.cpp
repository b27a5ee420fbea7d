// The toolbar list and the removal flow of the real quillmere.exe, on a
// machine the test seeds with toolbars of every kind: what the list shows,
// its links, the Uninstall button and the double click, driven with the
// real mouse and keyboard, and what each removal leaves behind.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Unit1_win.h"
#include "support/KeySecurity_win.h"
#include "support/Links_win.h"
#include "support/MainWindowRun_win.h"
#include "support/RemoteListView_win.h"
#include "support/Screenshot_win.h"
#include "support/ShellStandIn_win.h"
#include "support/TempFolder_win.h"
#include "support/TestFiles_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"
#include "ui/Unit2a_win.h"
#include "ui/Unit2b_win.h"

using namespace MainWindowTesting;
using RawRegistry::View;
namespace fs = std::filesystem;

namespace {

const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::wstring kIeToolbars = L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
const std::wstring kIeClsid = L"{5C000000-0000-0000-0000-0000000012AB}";
const std::string kChromeId(32, 'l');
constexpr DWORD kWaitMs = 30000;

void SendKey(WORD key) {
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = key;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

// One or two left clicks at a screen point, with the real mouse.
void ClickAt(POINT at, int clicks = 1) {
    MoveMouseThere(at.x, at.y);
    for (int i = 0; i < clicks; ++i) {
        INPUT press[2]{};
        press[0].type = press[1].type = INPUT_MOUSE;
        press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, press, sizeof(INPUT));
    }
}

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A machine with toolbars of every kind, made for one test and taken away
// after it: programs registered for uninstall (each with the recording
// uninstaller and a folder of its own in the user's application data), an
// Internet Explorer toolbar, a Chrome extension and a Firefox add-on.
class ToolbarMachine {
public:
    ToolbarMachine(MachineSeed& seed, const fs::path& temp) : seed_(seed), temp_(temp) {
        uninstaller_ = (temp_ / L"uninst.exe").wstring();
        CopyFileW(BesideTestProgram(L"recording_uninstaller.exe").c_str(), uninstaller_.c_str(), FALSE);
        record_ = temp_ / L"record.txt";
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", record_.c_str());
        local_ = XSystem::GetLocalAppDataFolder();
        roaming_ = XSystem::GetAppDataFolder();
    }
    ~ToolbarMachine() {
        SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", nullptr);
        for (const fs::path& file : files_) TestFiles::RemoveTree(file.wstring());
    }
    ToolbarMachine(const ToolbarMachine&) = delete;
    ToolbarMachine& operator=(const ToolbarMachine&) = delete;

    // A program whose uninstaller runs and whose folder may go; `runs` false
    // names an uninstaller that is not there.
    std::wstring Program(const std::wstring& name, bool ownIcon, bool runs = true) {
        const std::wstring subkey = L"QMTest " + name;
        const fs::path folder = roaming_ / subkey;
        made_.Make((folder / L"bin").wstring());
        std::ofstream(folder / L"bin" / L"toolbar.dll", std::ios::binary) << "toolbar bytes";
        MachineSeed::Values values{{L"DisplayName", name},
                                   {L"Publisher", L"Maker of " + name},
                                   {L"UninstallString", L"\"" + (runs ? uninstaller_ : (temp_ / L"gone.exe").wstring()) + L"\" /S"},
                                   {L"InstallLocation", folder.wstring()}};
        if (ownIcon) values.push_back({L"DisplayIcon", BesideTestProgram(L"quillmere.exe")});
        seed_.Key(HKEY_CURRENT_USER, kUninstall + subkey, View::Default32, values);
        return subkey;
    }
    bool ProgramLeft(const std::wstring& subkey) const {
        return RawRegistry::KeyExists(HKEY_CURRENT_USER, kUninstall + subkey, View::Default32);
    }

    void IeToolbar() {
        seed_.Key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\" + kIeClsid, View::Default32,
                  {{L"", L"QMTest IE Bar"}});
        seed_.ForeignValue(HKEY_CURRENT_USER, kIeToolbars, kIeClsid, std::wstring(), View::Default32);
    }
    bool IeLeft() const {
        return RawRegistry::GetValue(HKEY_CURRENT_USER, kIeToolbars, kIeClsid, View::Default32).has_value();
    }

    // False when the machine has a Chrome of its own, which a test never touches.
    bool ChromeToolbar() {
        if (fs::exists(local_ / L"Google")) return false;
        const fs::path profile = local_ / L"Google" / L"Chrome" / L"User Data" / L"Default";
        made_.Make((profile / L"Extensions" / XString::FromUtf8(kChromeId) / L"1.0_0").wstring());
        chromePreferences_ = profile / L"Preferences";
        std::ofstream(chromePreferences_, std::ios::binary)
            << "{\n   \"extensions\": {\n      \"settings\": {\n         \"" << kChromeId
            << "\": {\n            \"manifest\": {\n               \"description\": \"A Chrome toolbar\",\n"
               "               \"name\": \"QMTest Chrome Bar\"\n            },\n"
               "            \"path\": \"" << kChromeId << "\\\\1.0_0\",\n            \"state\": 1\n         }\n"
               "      },\n      \"toolbar\": [ \"" << kChromeId << "\" ]\n   }\n}\n";
        return true;
    }
    const fs::path& ChromePreferences() const { return chromePreferences_; }
    bool ChromeLeft() const {
        std::ifstream in(chromePreferences_, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return text.find(kChromeId) != std::string::npos;
    }

    // False when the machine has a Firefox profile of its own.
    bool FirefoxToolbar() {
        const fs::path firefox = roaming_ / L"Mozilla" / L"Firefox";
        if (fs::exists(firefox / L"profiles.ini")) return false;
        firefoxAddOn_ = firefox / L"Profiles" / L"qmlist.default" / L"extensions" / L"qmlist@example.org";
        made_.Make(firefoxAddOn_.wstring());
        files_.push_back(firefox / L"profiles.ini");
        std::ofstream(firefox / L"profiles.ini") << "[Profile0]\nName=default\nIsRelative=1\nPath=Profiles/qmlist.default\n";
        std::ofstream(firefoxAddOn_ / L"install.rdf")
            << "<RDF><Description><em:name>QMTest Firefox Toolbar</em:name>"
               "<em:description>A Firefox toolbar</em:description></Description></RDF>";
        return true;
    }
    bool FirefoxLeft() const { return fs::exists(firefoxAddOn_); }
    const fs::path& FirefoxAddOn() const { return firefoxAddOn_; }

    std::vector<std::string> Recorded() const { return Lines(record_); }

private:
    MachineSeed& seed_;
    fs::path temp_;
    std::wstring uninstaller_;
    fs::path record_, local_, roaming_, chromePreferences_, firefoxAddOn_;
    TestFiles::CreatedFolders made_;
    std::vector<fs::path> files_;
};

// What quillmere-cli finds on this machine, in catalogue order: each entry's
// kind and name.
struct Listed {
    std::string kind, name;
    bool icon;
};
std::vector<Listed> CatalogueOfThisMachine() {
    const CapturedRun run = RunCaptured(BesideTestProgram(L"quillmere-cli.exe"), L"scan --json");
    std::vector<Listed> entries;
    rapidjson::Document json;
    json.Parse(run.out.c_str());
    if (json.HasParseError() || !json.IsArray()) return entries;
    for (const auto& entry : json.GetArray())
        entries.push_back({entry["kind"].GetString(), entry["name"].GetString(), entry["icon"].GetBool()});
    return entries;
}

int GroupOfKind(const std::string& kind) {
    if (kind == "uninstaller") return 2;
    if (kind == "ie") return 3;
    if (kind == "chrome") return 0;
    return 1;
}

class ToolbarListWindowTest : public ::testing::Test {
protected:
    ToolbarListWindowTest() : machine_(places_.Seed(), temp_.Path()) {}

    // The program up with its first scan done.
    void Start() {
        run_ = std::make_unique<MainWindowRun>(BesideTestProgram(L"quillmere.exe"));
        ASSERT_TRUE(run_->Window());
        ASSERT_TRUE(run_->WaitForScan(kWaitMs)) << "the first scan did not end";
        list_ = std::make_unique<RemoteListView>(run_->Control(TForm1::kLvToolbarList));
    }
    MainWindowRun& Run() { return *run_; }
    RemoteListView& List() { return *list_; }

    // The window the program shows next besides the main window.
    HWND NextWindow(DWORD ms = kWaitMs) {
        HWND found = nullptr;
        WaitUntil([&] { return (found = run_->OtherWindow()) != nullptr; }, ms);
        return found;
    }
    bool NoOtherWindowFor(DWORD ms) {
        return !WaitUntil([&] { return run_->OtherWindow() != nullptr; }, ms);
    }
    HWND WaitWindow() const { return FindWindowW(L"QuillmereWaitWindow", nullptr); }
    std::wstring MessageOf(HWND dialog, int labelId) { return WindowText(GetDlgItem(dialog, labelId)); }

    void CheckItem(int index) {
        const std::optional<POINT> box = list_->CheckBoxPoint(index);
        ASSERT_TRUE(box) << "no check box on item " << index;
        const bool before = list_->Checked(index);
        ClickAt(*box);
        ASSERT_TRUE(WaitUntil([&] { return list_->Checked(index) != before; }, 5000)) << "item " << index;
    }
    void SelectItem(int index) {
        const RECT row = list_->ScreenRect(index);
        ClickAt({row.left + 300, (row.top + row.bottom) / 2});
        ASSERT_TRUE(WaitUntil([&] { return list_->IsSelected(index); }, 5000));
    }
    // Each item as the catalogue has it: unchecked, pointing at its entry, no
    // text of its own, its icon or its kind's picture. Wine keeps no groups:
    // what it gives back for them is printed, and checked only where the
    // control keeps the ids.
    void ExpectItems(const std::vector<Listed>& expected) {
        ASSERT_EQ(list_->Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < list_->Count(); ++i) {
            const Listed& entry = expected[static_cast<size_t>(i)];
            SCOPED_TRACE(entry.name);
            const RemoteListView::Item item = list_->Get(i);
            EXPECT_TRUE(item.hasData);
            EXPECT_FALSE(item.hasText) << "every text on a row is drawn, none is the item's";
            EXPECT_FALSE(list_->Checked(i));
            if (entry.icon) {
                EXPECT_GE(item.image, 4) << "its own icon, after the four default pictures";
            } else {
                EXPECT_EQ(item.image, GroupOfKind(entry.kind)) << "its kind's default picture";
            }
            if (item.group != -99 && item.group != -1 && item.group != -2) {
                EXPECT_EQ(item.group, GroupOfKind(entry.kind));
            } else {
                std::printf("group id of item %d as the control gives it back: %d\n", i, item.group);
            }
        }
    }
    int IndexOf(const std::vector<Listed>& entries, const std::string& name) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].name == name) return static_cast<int>(i);
        }
        ADD_FAILURE() << "not listed: " << name;
        return -1;
    }
    // A click on Uninstall once the main window takes input again (a
    // dialog that just went gives it back a moment later).
    void PressUninstall() {
        WaitUntil([&] { return IsWindowEnabled(run_->Window()) != FALSE; }, kWaitMs);
        SetForegroundWindow(run_->Window());
        Settle(run_->Window());
        Click(run_->Control(TForm1::kButton1));
    }
    // Presses Uninstall and answers the confirmation with Yes.
    void UninstallConfirmed() {
        PressUninstall();
        HWND confirmation = NextWindow();
        ASSERT_TRUE(confirmation);
        ASSERT_TRUE(GetDlgItem(confirmation, TForm2b::kButton1)) << "not the confirmation";
        Click(GetDlgItem(confirmation, TForm2b::kButton1));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(confirmation); }, kWaitMs));
    }
    // The information window that ends a removal: its text, after Ok.
    std::wstring CompletionAnswered(const char* screenshot = nullptr) {
        HWND information = nullptr;
        WaitUntil([&] {
            information = run_->OtherWindow();
            return information && GetDlgItem(information, TForm2a::kButton1);
        }, 120000);
        if (!information) return L"(no information window)";
        const std::wstring text = MessageOf(information, TForm2a::kInfoLabel);
        if (screenshot) {
            std::string why;
            EXPECT_TRUE(Screenshots::Save(run_->Window(), XString::FromUtf8(screenshot), &why)) << why;
        }
        Click(GetDlgItem(information, TForm2a::kButton1));
        WaitUntil([&] { return !IsWindowVisible(information); }, kWaitMs);
        return text;
    }

    ProgramPlaces places_;
    TempFolder temp_;
    ShellStandIn shell_;
    ToolbarMachine machine_;
    std::unique_ptr<MainWindowRun> run_;
    std::unique_ptr<RemoteListView> list_;
};

TEST_F(ToolbarListWindowTest, ListsEveryKindInItsGroupWithItsPicture) {
    machine_.Program(L"QMTest Iconic Toolbar", true);
    machine_.Program(L"QMTest Plain Toolbar", false);
    machine_.IeToolbar();
    ASSERT_TRUE(machine_.ChromeToolbar()) << "this machine has a Chrome of its own";
    ASSERT_TRUE(machine_.FirefoxToolbar()) << "this machine has a Firefox profile of its own";
    const std::vector<Listed> expected = CatalogueOfThisMachine();
    ASSERT_GE(expected.size(), 5u);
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
    EXPECT_LT(IndexOf(expected, "QMTest Chrome Bar"), IndexOf(expected, "QMTest Firefox Toolbar"));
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

// A browser stand-in under the browser's file name, showing a window.
class FakeBrowser {
public:
    FakeBrowser(const fs::path& folder, const wchar_t* fileName) {
        const std::wstring program = (folder / fileName).wstring();
        CopyFileW(BesideTestProgram(L"probe_window.exe").c_str(), program.c_str(), FALSE);
        process_ = std::make_unique<ChildProcess>(program, L"visible");
        shown_ = process_->WaitForWindow(L"QuillmereProbe", kWaitMs) != nullptr;
    }
    bool Shown() const noexcept { return shown_; }
    void Close() { process_->Stop(); }

private:
    std::unique_ptr<ChildProcess> process_;
    bool shown_ = false;
};

class RemovalWindowTest : public ToolbarListWindowTest {
protected:
    bool InCatalogue(const std::string& name) {
        for (const auto& entry : CatalogueOfThisMachine()) {
            if (entry.name == name) return true;
        }
        return false;
    }
    // The list after the rescan that ends a removal: the catalogue's entries,
    // new and unchecked, with the right pictures although the image list grew.
    // Until the rescan the old list shows, with the removed entries checked,
    // so a list with nothing checked is the new one.
    bool RescanShows(const std::vector<Listed>& entries) {
        const std::wstring total = L"Total: " + std::to_wstring(entries.size()) + L" toolbars found";
        const bool shown = WaitUntil(
            [&] {
                for (int i = 0; i < List().Count(); ++i) {
                    if (List().Checked(i)) return false;
                }
                return List().Count() == static_cast<int>(entries.size()) && Run().WaitForScan(0) &&
                       Run().Text(TForm1::kInfoLabel2) == total;
            },
            kWaitMs);
        if (shown) {
            ExpectItems(entries);
        } else {
            HWND other = Run().OtherWindow();
            wchar_t kind[64] = {};
            if (other) GetClassNameW(other, kind, 64);
            ADD_FAILURE() << "no rescan seen: caption \"" << XString::ToUtf8(Run().Text(TForm1::kInfoLabel2)) << "\", "
                          << List().Count() << " items for " << entries.size() << ", main window "
                          << (IsWindowEnabled(Run().Window()) ? "enabled" : "disabled") << ", other window "
                          << XString::ToUtf8(kind) << " \"" << XString::ToUtf8(other ? WindowText(other) : L"") << "\"";
        }
        return shown;
    }
    // The information window asking for a browser to be closed: its text, left open.
    HWND Information() {
        HWND found = nullptr;
        WaitUntil([&] {
            found = Run().OtherWindow();
            return found && GetDlgItem(found, TForm2a::kButton1) && IsWindowVisible(found);
        }, kWaitMs);
        return found;
    }
    void Ok(HWND information) {
        Click(GetDlgItem(information, TForm2a::kButton1));
        WaitUntil([&] { return !IsWindowVisible(information); }, kWaitMs);
    }
};

TEST_F(RemovalWindowTest, RemovesEveryKindAskingForTheBrowsersInTurn) {
    const std::wstring programA = machine_.Program(L"QMTest Alpha Toolbar", false);
    const std::wstring programB = machine_.Program(L"QMTest Beta Toolbar", true);
    machine_.IeToolbar();
    ASSERT_TRUE(machine_.ChromeToolbar()) << "this machine has a Chrome of its own";
    ASSERT_TRUE(machine_.FirefoxToolbar()) << "this machine has a Firefox profile of its own";
    FakeBrowser firefox(temp_.Path(), L"firefox.exe"), chrome(temp_.Path(), L"chrome.exe"),
        explorer(temp_.Path(), L"iexplore.exe");
    ASSERT_TRUE(firefox.Shown() && chrome.Shown() && explorer.Shown());
    std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    ASSERT_EQ(List().Count(), static_cast<int>(entries.size()));

    // A program alone: no browser is asked about, although all three are open.
    CheckItem(IndexOf(entries, "QMTest Alpha Toolbar"));
    UninstallConfirmed();
    EXPECT_EQ(CompletionAnswered(), L"The operation was completed.");
    EXPECT_FALSE(machine_.ProgramLeft(programA));
    entries = CatalogueOfThisMachine();
    ASSERT_TRUE(RescanShows(entries));
    EXPECT_FALSE(InCatalogue("QMTest Alpha Toolbar"));

    // Firefox and Chrome: Firefox is asked about after every Ok until it is
    // closed, then Chrome.
    CheckItem(IndexOf(entries, "QMTest Chrome Bar"));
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
    EXPECT_EQ(CompletionAnswered(), L"The operation was completed.");
    EXPECT_FALSE(machine_.ChromeLeft());
    EXPECT_FALSE(machine_.FirefoxLeft());
    entries = CatalogueOfThisMachine();
    ASSERT_TRUE(RescanShows(entries));

    // Internet Explorer and the other program, with Internet Explorer closed.
    explorer.Close();
    CheckItem(IndexOf(entries, "QMTest IE Bar"));
    CheckItem(IndexOf(entries, "QMTest Beta Toolbar"));
    UninstallConfirmed();
    EXPECT_EQ(CompletionAnswered(), L"The operation was completed.");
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
              L"The operation was completed.\nNot removed: QMTest Broken Toolbar");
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
              L"Quillmere needs administrator rights to remove them.");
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
    EXPECT_EQ(CompletionAnswered(), L"The operation was completed.");
    for (const std::wstring& program : programs) EXPECT_FALSE(machine_.ProgramLeft(program));
    EXPECT_TRUE(RescanShows(CatalogueOfThisMachine()));
}

TEST_F(RemovalWindowTest, ARemovalThatRaisesEndsInTheErrorReport) {
    ASSERT_TRUE(machine_.ChromeToolbar()) << "this machine has a Chrome of its own";
    ASSERT_TRUE(machine_.FirefoxToolbar()) << "this machine has a Firefox profile of its own";
    // Preferences that cannot be written: Chrome's removal raises.
    SetFileAttributesW(machine_.ChromePreferences().c_str(), FILE_ATTRIBUTE_READONLY);
    const std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    const int chrome = IndexOf(entries, "QMTest Chrome Bar"), firefox = IndexOf(entries, "QMTest Firefox Toolbar");
    CheckItem(chrome);
    CheckItem(firefox);
    UninstallConfirmed();

    // The wait window comes and goes; then the error report, not the completion.
    HWND report = nullptr;
    WaitUntil([&] {
        report = Run().OtherWindow();
        wchar_t kind[64] = {};
        if (report) GetClassNameW(report, kind, 64);
        return report && !IsWindow(WaitWindow()) && (std::wstring(kind) == L"#32770" || GetDlgItem(report, TForm2a::kButton1));
    }, kWaitMs);
    ASSERT_TRUE(report);
    wchar_t kind[64] = {};
    GetClassNameW(report, kind, 64);
    EXPECT_EQ(std::wstring(kind), L"#32770") << "the error report, not the completion";
    EXPECT_EQ(WindowText(report), L"Quillmere");
    std::string why;
    EXPECT_TRUE(Screenshots::Save(report, L"toolbar-list-error-report", &why)) << why;
    SetForegroundWindow(report);
    SendKey(VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(report); }, kWaitMs));

    // No completion; the list is scanned again, and the later entry is untouched.
    EXPECT_TRUE(RescanShows(entries));
    EXPECT_TRUE(NoOtherWindowFor(2000));
    EXPECT_TRUE(IsWindowEnabled(Run().Window()));
    EXPECT_TRUE(machine_.ChromeLeft());
    EXPECT_TRUE(machine_.FirefoxLeft());
    // The window still answers.
    CheckItem(chrome);
    Click(Run().Control(TForm1::kLabel2));
    EXPECT_TRUE(WaitUntil([&] { return !List().Checked(chrome); }, 5000));
    SetFileAttributesW(machine_.ChromePreferences().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A close while the flow waits for a browser, before anything is removed,
// ends the flow and then the program: whether it comes to the main window
// while the browser message shows, or as the setup program sends it (the
// message window first, then the main window once that is enabled).
TEST_F(RemovalWindowTest, ACloseDuringTheBrowserWaitRemovesNothingAndEndsTheProgram) {
    ASSERT_TRUE(machine_.ChromeToolbar()) << "this machine has a Chrome of its own";
    const std::wstring program = machine_.Program(L"QMTest Waiting Toolbar", false);
    FakeBrowser chrome(temp_.Path(), L"chrome.exe");
    ASSERT_TRUE(chrome.Shown());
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
    ASSERT_TRUE(chrome.Shown());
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
    EXPECT_EQ(CompletionAnswered(), L"The operation was completed.");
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
    EXPECT_EQ(CompletionAnswered("toolbar-list-close-held"), L"The operation was completed.");
    EXPECT_EQ(Run().Process().WaitForExit(kWaitMs), std::optional<DWORD>(0)) << "the held close was not carried out";
    const std::vector<std::string> recorded = machine_.Recorded();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1], "done") << "the uninstaller ran to its end";
    EXPECT_FALSE(machine_.ProgramLeft(program)) << "the clean-up after it ran";
}

}  // namespace
