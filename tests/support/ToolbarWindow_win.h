#pragma once
// The toolbar list of the real quillmere.exe on a machine a test seeds with
// toolbars of every kind, for the tests of the list and of the removal flow:
// the machine and what it leaves behind, the catalogue quillmere-cli finds on
// it, real mouse and keyboard input, the program's windows as they come, and
// browser stand-ins.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Unit1_win.h"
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

namespace ToolbarWindowTesting {

using namespace MainWindowTesting;
using RawRegistry::View;
namespace fs = std::filesystem;

inline const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline const std::wstring kIeToolbars = L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
inline const std::wstring kIeClsid = L"{5C000000-0000-0000-0000-0000000012AB}";
inline const std::string kChromeId(32, 'l');
inline const std::string kEdgeId(32, 'm');
inline constexpr DWORD kWaitMs = 30000;
// The end message's last line once a run saved anything into the quarantine.
inline const std::wstring kRestoreLine = L"\nTo restore the removed entries:\nquillmere-cli restore --last";

inline void SendKey(WORD key) {
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = key;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
}

// One or two left clicks at a screen point, with the real mouse.
inline void ClickAt(POINT at, int clicks = 1) {
    MoveMouseThere(at.x, at.y);
    for (int i = 0; i < clicks; ++i) {
        INPUT press[2]{};
        press[0].type = press[1].type = INPUT_MOUSE;
        press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, press, sizeof(INPUT));
    }
}

inline std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A machine with toolbars of every kind, made for one test and taken away
// after it: programs registered for uninstall (each with the recording
// uninstaller and a folder of its own in the user's application data), an
// Internet Explorer toolbar, a Chrome and an Edge extension and a Firefox add-on.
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
        chromePreferences_ =
            ChromiumToolbar(local_ / L"Google" / L"Chrome", kChromeId, "QMTest Chrome Bar", "A Chrome toolbar");
        return true;
    }
    const fs::path& ChromePreferences() const { return chromePreferences_; }
    bool ChromeLeft() const { return Records(chromePreferences_, kChromeId); }

    // False when the machine has an Edge profile of its own.
    bool EdgeToolbar() {
        if (fs::exists(local_ / L"Microsoft" / L"Edge")) return false;
        edgePreferences_ =
            ChromiumToolbar(local_ / L"Microsoft" / L"Edge", kEdgeId, "QMTest Edge Bar", "An Edge toolbar");
        return true;
    }
    bool EdgeLeft() const { return Records(edgePreferences_, kEdgeId); }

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
    // A default profile below the browser's folder whose Preferences list one
    // toolbar extension; the Preferences file.
    fs::path ChromiumToolbar(const fs::path& browser, const std::string& id, const std::string& name,
                             const std::string& description) {
        const fs::path profile = browser / L"User Data" / L"Default";
        made_.Make((profile / L"Extensions" / XString::FromUtf8(id) / L"1.0_0").wstring());
        std::ofstream(profile / L"Preferences", std::ios::binary)
            << "{\n   \"extensions\": {\n      \"settings\": {\n         \"" << id
            << "\": {\n            \"manifest\": {\n               \"description\": \"" << description
            << "\",\n               \"name\": \"" << name << "\"\n            },\n"
               "            \"path\": \"" << id << "\\\\1.0_0\",\n            \"state\": 1\n         }\n"
               "      },\n      \"toolbar\": [ \"" << id << "\" ]\n   }\n}\n";
        return profile / L"Preferences";
    }
    static bool Records(const fs::path& preferences, const std::string& id) {
        std::ifstream in(preferences, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return text.find(id) != std::string::npos;
    }

    MachineSeed& seed_;
    fs::path temp_;
    std::wstring uninstaller_;
    fs::path record_, local_, roaming_, chromePreferences_, edgePreferences_, firefoxAddOn_;
    TestFiles::CreatedFolders made_;
    std::vector<fs::path> files_;
};

// What quillmere-cli finds on this machine, in catalogue order: each entry's
// kind and name.
struct Listed {
    std::string kind, name;
    bool icon;
};
inline std::vector<Listed> CatalogueOfThisMachine() {
    const CapturedRun run = RunCaptured(BesideTestProgram(L"quillmere-cli.exe"), L"scan --json");
    std::vector<Listed> entries;
    rapidjson::Document json;
    json.Parse(run.out.c_str());
    if (json.HasParseError() || !json.IsArray()) return entries;
    for (const auto& entry : json.GetArray())
        entries.push_back({entry["kind"].GetString(), entry["name"].GetString(), entry["icon"].GetBool()});
    return entries;
}

inline int GroupOfKind(const std::string& kind) {
    if (kind == "uninstaller") return 2;
    if (kind == "ie") return 3;
    if (kind == "chrome") return 0;
    if (kind == "edge") return 4;
    return 1;
}

class ToolbarListWindowTest : public ::testing::Test {
protected:
    ToolbarListWindowTest() : machine_(places_.Seed(), temp_.Path()) {}

    // The program up with its first scan done.
    void Start() {
        run_ = std::make_unique<MainWindowRun>(ProgramUnderTest());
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
                EXPECT_GE(item.image, 5) << "its own icon, after the five default pictures";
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

// A browser stand-in under the browser's file name: showing a window
// ("visible"), or running without one ("none"), as Chrome does for an
// extension that runs in the background.
class FakeBrowser {
public:
    FakeBrowser(const fs::path& folder, const wchar_t* fileName, const std::wstring& mode = L"visible") {
        const std::wstring program = (folder / fileName).wstring();
        CopyFileW(BesideTestProgram(L"probe_window.exe").c_str(), program.c_str(), FALSE);
        process_ = std::make_unique<ChildProcess>(program, mode);
        ready_ = mode == L"visible" ? process_->WaitForWindow(L"QuillmereProbe", kWaitMs) != nullptr
                                    : process_->Running();
    }
    // Up: its window shown, or running without one.
    bool Ready() const noexcept { return ready_; }
    bool Running() const { return process_->Running(); }
    // The exit code once it ended within the time.
    std::optional<DWORD> WaitForExit(DWORD ms) const { return process_->WaitForExit(ms); }
    void Close() { process_->Stop(); }

private:
    std::unique_ptr<ChildProcess> process_;
    bool ready_ = false;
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

}  // namespace ToolbarWindowTesting
