// The removal flow of the real quillmere.exe with Chrome or Edge running
// without a window (as they do for an extension that runs in the background): the
// question about its processes, what Yes and No do to its entries and to the
// other kinds', and a close while the question shows.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/ToolbarWindow_win.h"
#include "ui/Unit2a_win.h"
#include "ui/Unit2b_win.h"

using namespace ToolbarWindowTesting;

namespace {

const std::wstring kQuestion = L"Google Chrome is still running in the background.\nEnd its processes now?";

class BackgroundBrowserWindowTest : public RemovalWindowTest {
protected:
    // A Chrome extension, a program beside it, both checked in the list.
    void StartWithBothChecked() {
        ASSERT_TRUE(machine_.ChromeToolbar()) << "this machine has a Chrome of its own";
        program_ = machine_.Program(L"QMTest Companion Toolbar", false);
        const std::vector<Listed> entries = CatalogueOfThisMachine();
        Start();
        CheckItem(IndexOf(entries, "QMTest Chrome Bar"));
        CheckItem(IndexOf(entries, "QMTest Companion Toolbar"));
    }
    // The confirmation window shown again after the first question, left open.
    HWND Question() {
        HWND found = nullptr;
        WaitUntil([&] {
            found = Run().OtherWindow();
            return found && GetDlgItem(found, TForm2b::kButton1) && IsWindowVisible(found);
        }, kWaitMs);
        return found;
    }

    std::wstring program_;
};

// Its window closed, Chrome goes on running in the background: asked about,
// Yes ends that process, and then every checked entry goes.
TEST_F(BackgroundBrowserWindowTest, YesEndsItsProcessesAndItsEntriesGo) {
    FakeBrowser shown(temp_.Path(), L"chrome.exe");
    ASSERT_TRUE(shown.Ready());
    StartWithBothChecked();
    UninstallConfirmed();
    HWND information = Information();
    ASSERT_TRUE(information);
    EXPECT_EQ(MessageOf(information, TForm2a::kInfoLabel), L"Close Google Chrome before the uninstalling.");
    shown.Close();
    const fs::path later = temp_.Path() / L"background";
    fs::create_directories(later);
    FakeBrowser background(later, L"chrome.exe", L"none");
    ASSERT_TRUE(background.Ready());
    Ok(information);

    HWND question = Question();
    ASSERT_TRUE(question);
    EXPECT_EQ(MessageOf(question, TForm2b::kInfoLabel), kQuestion);
    EXPECT_TRUE(machine_.ChromeLeft() && machine_.ProgramLeft(program_)) << "nothing goes before the answer";
    std::string why;
    EXPECT_TRUE(Screenshots::Save(Run().Window(), L"toolbar-list-background-browser", &why)) << why;
    Click(GetDlgItem(question, TForm2b::kButton1));

    EXPECT_EQ(CompletionAnswered(), L"The operation was completed." + kRestoreLine);
    EXPECT_EQ(background.WaitForExit(kWaitMs), std::optional<DWORD>(1)) << "ended by the program, not by the test";
    EXPECT_FALSE(machine_.ChromeLeft());
    EXPECT_FALSE(machine_.ProgramLeft(program_));
    EXPECT_TRUE(RescanShows(CatalogueOfThisMachine()));
}

// No leaves Chrome running and its entry in place, named in the end message
// with the reason; the program's entry goes all the same.
TEST_F(BackgroundBrowserWindowTest, NoKeepsItsEntriesAndTheEndNamesThem) {
    FakeBrowser background(temp_.Path(), L"chrome.exe", L"none");
    ASSERT_TRUE(background.Ready());
    StartWithBothChecked();
    UninstallConfirmed();
    HWND question = Question();
    ASSERT_TRUE(question);
    EXPECT_EQ(MessageOf(question, TForm2b::kInfoLabel), kQuestion);
    Click(GetDlgItem(question, TForm2b::kButton2));

    EXPECT_EQ(CompletionAnswered("toolbar-list-background-kept"),
              L"The operation was completed.\nNot removed: QMTest Chrome Bar\nGoogle Chrome is still running." +
                  kRestoreLine);
    EXPECT_TRUE(background.Running());
    EXPECT_TRUE(machine_.ChromeLeft());
    EXPECT_FALSE(machine_.ProgramLeft(program_)) << "the other kinds' entries go on";
    EXPECT_TRUE(RescanShows(CatalogueOfThisMachine()));
    EXPECT_TRUE(InCatalogue("QMTest Chrome Bar"));
}

// Edge keeps processes running without a window by default (startup boost,
// extensions in the background): a windowless msedge.exe is asked about by
// the browser's name, and Yes ends it before its extension goes.
TEST_F(BackgroundBrowserWindowTest, AnEdgeWithoutAWindowIsAskedAboutByItsName) {
    FakeBrowser background(temp_.Path(), L"msedge.exe", L"none");
    ASSERT_TRUE(background.Ready());
    ASSERT_TRUE(machine_.EdgeToolbar()) << "this machine has an Edge profile of its own";
    const std::vector<Listed> entries = CatalogueOfThisMachine();
    Start();
    CheckItem(IndexOf(entries, "QMTest Edge Bar"));
    UninstallConfirmed();
    HWND question = Question();
    ASSERT_TRUE(question);
    EXPECT_EQ(MessageOf(question, TForm2b::kInfoLabel),
              L"Microsoft Edge is still running in the background.\nEnd its processes now?");
    EXPECT_TRUE(machine_.EdgeLeft()) << "nothing goes before the answer";
    std::string why;
    EXPECT_TRUE(Screenshots::Save(Run().Window(), L"toolbar-list-background-edge", &why)) << why;
    Click(GetDlgItem(question, TForm2b::kButton1));

    EXPECT_EQ(CompletionAnswered(), L"The operation was completed." + kRestoreLine);
    EXPECT_EQ(background.WaitForExit(kWaitMs), std::optional<DWORD>(1)) << "ended by the program, not by the test";
    EXPECT_FALSE(machine_.EdgeLeft());
}

// A close while the question shows ends the flow before anything is
// removed, and then the program, as a close during the wait for a window does.
TEST_F(BackgroundBrowserWindowTest, ACloseWhileItAsksRemovesNothingAndEndsTheProgram) {
    FakeBrowser background(temp_.Path(), L"chrome.exe", L"none");
    ASSERT_TRUE(background.Ready());
    StartWithBothChecked();
    UninstallConfirmed();
    ASSERT_TRUE(Question());
    PostMessageW(Run().Window(), WM_CLOSE, 0, 0);

    EXPECT_EQ(Run().Process().WaitForExit(kWaitMs), std::optional<DWORD>(0)) << "the program ended cleanly";
    EXPECT_TRUE(background.Running());
    EXPECT_TRUE(machine_.ChromeLeft());
    EXPECT_TRUE(machine_.ProgramLeft(program_));
    EXPECT_TRUE(machine_.Recorded().empty()) << "no uninstaller ran";
}

}  // namespace
