// The information and confirmation windows driven by clicks, keys and mouse
// moves: their answers, their texts from the language file, and the hover
// pictures of their buttons.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/DialogTest_win.h"
#include "ui/Label_win.h"
#include "ui/Unit2a_win.h"
#include "ui/Unit2b_win.h"

using namespace DialogDriver;

namespace {

class InformationWindow : public DialogTest {};
class ConfirmationWindow : public DialogTest {};

TEST_F(InformationWindow, TakesItsTextsFromTheLanguageFileKeyByKey) {
    struct Case {
        const char* what;
        DWORD language;  // 0: none
        const wchar_t* file;
        const wchar_t* content;
        const wchar_t* title;
        const wchar_t* ok;
    };
    // The cases tell a missing key from an empty one: without the key the button falls back to
    // "Ok", while "Ok=" with nothing after it gives an empty caption.
    const Case cases[] = {
        {"no language file", 0, nullptr, nullptr, L"Information", L"Ok"},
        {"a German file lacking the button's key", 2, L"German.ini", L"[Messages]\r\nInformation=Hinweis\r\n",
         L"Hinweis", L"Ok"},
        {"an empty value", 0, L"English.ini", L"[Messages]\r\nInformation=Note\r\n[Buttons]\r\nOk=\r\n", L"Note", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Language and file are set up before OwnLanguage() is called, since the texts are
        // expected right after construction, without the window being shown.
        SetLanguage(c.language);
        if (c.file) WriteIni(c.file, c.content);
        TForm2a window(OwnLanguage(), Main());
        EXPECT_EQ(TextOf(window.Handle(), TForm2a::kActionLabel), c.title);
        EXPECT_EQ(TextOf(window.Handle(), TForm2a::kButton1), c.ok);
    }
}

TEST_F(InformationWindow, ShowsEachMessageInTurnAndClosesByOk) {
    // One window serves both messages, so the second round also proves that SetMessage replaces
    // the earlier text and that ShowModal can run again after a close.
    TForm2a window(OwnLanguage(), Main());
    for (const wchar_t* message : {L"Close Google Chrome before the uninstalling.", L"The operation was completed."}) {
        window.SetMessage(message);
        ModalSteps steps;
        std::wstring shown;
        // The step runs while ShowModal is still waiting. It copies the label's text before its
        // click ends the showing, and the comparison follows once ShowModal has returned.
        steps.Then([&] {
            shown = TextOf(window.Handle(), TForm2a::kInfoLabel);
            Click(Control(window.Handle(), TForm2a::kButton1));
        });
        EXPECT_EQ(steps.Run(window, [&] { return window.ShowModal(); }), mrOk);
        EXPECT_FALSE(steps.stillShown);
        EXPECT_EQ(shown, message);
    }
}

TEST_F(InformationWindow, TheOkButtonStaysLitOutOfTheWindowUntilTheMouseIsBackOnTheBackground) {
    TForm2a window(OwnLanguage(), Main());
    window.SetMessage(L"The operation was completed.");
    ModalSteps first;
    first.Then([&] {
        MoveOver(Control(window.Handle(), TForm2a::kButton1));
        EXPECT_TRUE(Lit(window.Handle(), TForm2a::kButton1));
        // Leaving the window does not put the light out; only the move onto the background, in the
        // second showing, does.
        MoveOver(Main());  // out of the window
        EXPECT_TRUE(Lit(window.Handle(), TForm2a::kButton1));
        PressKey(window.Handle(), VK_ESCAPE);
    });
    first.Run(window, [&] { return window.ShowModal(); });

    // The same window object is shown again, so a light left on at Esc is still there. The
    // confirmation window differs: its showing resets both buttons.
    ModalSteps second;
    second.Then([&] {
        EXPECT_TRUE(Lit(window.Handle(), TForm2a::kButton1)) << "kept from the last showing";
        MoveOver(window.Handle());
        EXPECT_FALSE(Lit(window.Handle(), TForm2a::kButton1));
        PressKey(window.Handle(), VK_ESCAPE);
    });
    second.Run(window, [&] { return window.ShowModal(); });
    EXPECT_FALSE(second.stillShown);
}

TEST_F(ConfirmationWindow, TakesItsTextsFromTheLanguageFileKeyByKey) {
    struct Case {
        const char* what;
        DWORD language;
        const wchar_t* file;
        const wchar_t* content;
        const wchar_t* title;
        const wchar_t* yes;
        const wchar_t* no;
    };
    // Each text is looked up on its own: a file holding just "No=Nein" changes that button and
    // leaves the title and "Yes" at their defaults. An empty "Confirmation=" gives an empty title,
    // not the default.
    const Case cases[] = {
        {"no language file", 0, nullptr, nullptr, L"Confirmation", L"Yes", L"No"},
        {"a German file lacking a key", 2, L"German.ini", L"[Buttons]\r\nNo=Nein\r\n", L"Confirmation", L"Yes",
         L"Nein"},
        {"an empty value", 0, L"English.ini", L"[Messages]\r\nConfirmation=\r\n", L"", L"Yes", L"No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLanguage(c.language);
        if (c.file) WriteIni(c.file, c.content);
        TForm2b window(OwnLanguage(), Main());
        EXPECT_EQ(TextOf(window.Handle(), TForm2b::kActionLabel), c.title);
        EXPECT_EQ(TextOf(window.Handle(), TForm2b::kButton1), c.yes);
        EXPECT_EQ(TextOf(window.Handle(), TForm2b::kButton2), c.no);
    }
}

TEST_F(ConfirmationWindow, AnswersOneOnlyAfterYesAndStartsAtTwoOnEveryShowing) {
    // The window lives through all four showings, so an Answer left over from one would be seen in
    // the next.
    TForm2b window(OwnLanguage(), Main());
    window.SetMessage(L"Are you sure you want to uninstall the toolbar(s)?");
    struct Showing {
        const char* what;
        // 0: Esc; otherwise the button's ID.
        int input;
        int result;
        std::uint8_t answer;
    };
    // The order matters: both "No" and "Esc" follow a "Yes". After the Yes, Answer is 1; the next
    // showing must start at 2 again, and Esc must leave it at 2 while ShowModal returns mrCancel.
    const Showing showings[] = {
        {"Yes", TForm2b::kButton1, mrYes, 1},
        {"No after a Yes", TForm2b::kButton2, mrNo, 2},
        {"Yes again", TForm2b::kButton1, mrYes, 1},
        {"Esc after a Yes", 0, mrCancel, 2},
    };
    for (const Showing& showing : showings) {
        SCOPED_TRACE(showing.what);
        ModalSteps steps;
        // -1 is no possible answer, so a step that never ran fails the comparison with 2 below.
        int answerWhenShown = -1;
        steps.Then([&] {
            answerWhenShown = window.Answer;
            // Esc goes to the control that has the focus, as a typed key would, and to the window
            // itself when GetFocus finds none on this thread.
            if (showing.input)
                Click(Control(window.Handle(), showing.input));
            else
                PressKey(GetFocus() ? GetFocus() : window.Handle(), VK_ESCAPE);
        });
        EXPECT_EQ(steps.Run(window, [&] { return window.ShowModal(); }), showing.result);
        EXPECT_FALSE(steps.stillShown);
        EXPECT_EQ(answerWhenShown, 2);
        EXPECT_EQ(window.Answer, showing.answer);
    }
}

TEST_F(ConfirmationWindow, HoverMovesFromButtonToButtonAndEveryShowingStartsUnlit) {
    TForm2b window(OwnLanguage(), Main());
    window.SetMessage(L"Are you sure you want to uninstall the toolbar(s)?");
    const HWND hwnd = window.Handle();
    ModalSteps first;
    first.Then([&] {
        struct Move {
            const char* what;
            HWND over;
            bool lit1, lit2;
        };
        // Each row starts from the lights the row before left. Moving from Yes straight to No must
        // put Yes out as well as light No, moving out to the main window changes nothing, and the
        // background clears both. The last row leaves Yes lit on purpose, so that the second
        // showing has something to reset.
        const Move moves[] = {
            {"onto Yes", Control(hwnd, TForm2b::kButton1), true, false},
            {"straight onto No", Control(hwnd, TForm2b::kButton2), false, true},
            {"out of the window", Main(), false, true},
            {"back onto the background", hwnd, false, false},
            {"onto Yes again", Control(hwnd, TForm2b::kButton1), true, false},
        };
        for (const Move& move : moves) {
            SCOPED_TRACE(move.what);
            MoveOver(move.over);
            // Both buttons are checked after each move, so a light that stays behind on the other
            // one is noticed.
            EXPECT_EQ(Lit(hwnd, TForm2b::kButton1), move.lit1);
            EXPECT_EQ(Lit(hwnd, TForm2b::kButton2), move.lit2);
        }
        PressKey(hwnd, VK_ESCAPE);
    });
    first.Run(window, [&] { return window.ShowModal(); });

    ModalSteps second;
    second.Then([&] {
        // Yes was lit when Esc closed the first showing, so this holds only if ShowModal clears
        // the hover state before the step runs. The check on No below would pass without a reset.
        EXPECT_FALSE(Lit(hwnd, TForm2b::kButton1)) << "reset by the showing";
        EXPECT_FALSE(Lit(hwnd, TForm2b::kButton2));
        PressKey(hwnd, VK_ESCAPE);
    });
    second.Run(window, [&] { return window.ShowModal(); });
    EXPECT_FALSE(second.stillShown);
}

}  // namespace
