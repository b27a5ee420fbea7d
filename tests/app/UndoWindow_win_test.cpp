// "Undo last removal" in the window of the real program: hidden while there
// is nothing to undo, shown after a removal, and putting the last removal
// back after asking (No puts nothing back), with a fresh scan after.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Unit1_win.h"
#include "support/Screenshot_win.h"
#include "support/ToolbarWindow_win.h"
#include "ui/Unit2a_win.h"
#include "ui/Unit2b_win.h"

using namespace ToolbarWindowTesting;

namespace {

// Adds the undo click to the removal steps of RemovalWindowTest. The test removes a program and an
// Internet Explorer toolbar, declines the undo once, then accepts it and compares the list with
// the one taken at the start.
class UndoWindowTest : public RemovalWindowTest {
protected:
    // Clicks the link and answers the confirmation; its question.
    std::wstring UndoAnswered(bool yes) {
        // Windows gives a disabled window no mouse input, so the click waits until the main window
        // is enabled again.
        WaitUntil([&] { return IsWindowEnabled(Run().Window()) != FALSE; }, kWaitMs);
        SetForegroundWindow(Run().Window());
        Settle(Run().Window());
        Click(Run().Control(TForm1::kUndoLabel));
        const HWND confirmation = NextWindow();
        // ASSERT macros need a void function, so a missing confirmation comes back as text that
        // fails the caller's comparison.
        if (!confirmation || !GetDlgItem(confirmation, TForm2b::kButton1)) return L"(no confirmation)";
        // The question is read before the answer, which closes the window.
        const std::wstring question = MessageOf(confirmation, TForm2b::kInfoLabel);
        Click(GetDlgItem(confirmation, yes ? TForm2b::kButton1 : TForm2b::kButton2));
        WaitUntil([&] { return !IsWindowVisible(confirmation); }, kWaitMs);
        return question;
    }
};

TEST_F(UndoWindowTest, TheLastRemovalComesBackAfterAskingAndTheLinkGoes) {
    const std::wstring program = machine_.Program(L"QMTest Undone Toolbar", false);
    machine_.IeToolbar();
    // Taken before any removal: it supplies the item indexes and is what the list must equal after
    // the undo.
    const std::vector<Listed> before = CatalogueOfThisMachine();
    Start();
    const HWND undo = Run().Control(TForm1::kUndoLabel);
    ASSERT_TRUE(undo);
    EXPECT_FALSE(IsWindowVisible(undo)) << "nothing to undo yet";

    CheckItem(IndexOf(before, "QMTest Undone Toolbar"));
    CheckItem(IndexOf(before, "QMTest IE Bar"));
    UninstallConfirmed();
    CompletionAnswered();
    ASSERT_TRUE(RescanShows(CatalogueOfThisMachine()));
    ASSERT_FALSE(machine_.IeLeft());
    ASSERT_FALSE(machine_.ProgramLeft(program));
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(undo) != FALSE; }, 5000)) << "the removal can be undone";
    std::string why;
    EXPECT_TRUE(Screenshots::Save(Run().Window(), L"toolbar-list-undo", &why)) << why;

    // No is tried first, because a Yes would use up the only run there is to undo.
    EXPECT_EQ(UndoAnswered(false), L"Put back the entries of the last removal?");
    EXPECT_TRUE(NoOtherWindowFor(1500)) << "No puts nothing back";
    EXPECT_FALSE(machine_.IeLeft());
    EXPECT_TRUE(IsWindowVisible(undo));

    UndoAnswered(true);
    EXPECT_EQ(CompletionAnswered("toolbar-list-undone"), L"The entries of the last removal are back.");
    EXPECT_TRUE(machine_.IeLeft());
    EXPECT_TRUE(machine_.ProgramLeft(program));
    EXPECT_TRUE(RescanShows(before)) << "the list shows them again";
    // Polled for up to five seconds, since the link need not vanish at the same moment the list is
    // refreshed.
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(undo); }, 5000)) << "a restored run is not offered again";
}

}  // namespace
