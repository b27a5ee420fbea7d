// The main window in this process, with stand-ins for the windows it opens:
// the Uninstall button the scan turns off, the Close command around the
// promotion window, About, the promotion link and the tooltips.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/ProgramDialogs_win.h"
#include "app/Unit1_win.h"
#include "support/MainWindowRun_win.h"
#include "support/Screenshot_win.h"
#include "ui/Application_win.h"
#include "ui/MakerSettings.h"
#include "ui/OpenLink_win.h"

using namespace MainWindowTesting;
using RawRegistry::View;

namespace {

// Runs the real TForm1 on the test's own thread. Form() builds it with hooks in place of the
// windows it would open, the tests click or send messages, and PumpUntil() handles the queue until
// the effect shows. Since the window and the test share a thread, posted input is handled only
// while a test pumps, whereas a sent message has been dealt with when the call returns.
class MainWindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { places_.Program(BesideTestProgram(L"win_tests.exe")); }
    // The window goes first, then the application's pointer to it, and last the quit request its
    // end leaves behind, which would otherwise meet the next test's message handling.
    void TearDown() override {
        form_.reset();
        TApplication::Instance().SetMainWindow(nullptr);
        ForgetQuit();
    }

    // The main window's end asks the loop to quit; this test's loop goes on.
    static void ForgetQuit() {
        // The filter runs from WM_QUIT to WM_QUIT, so other posted messages stay in the queue for
        // the next pump.
        MSG message;
        while (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }

    // Replaces the window of an earlier call, so a test can call this in a loop and has one form
    // at a time. The old one is destroyed before its quit request is cleared, and both happen
    // before the new window is pumped. The reference holds until the next call or TearDown; the
    // form object lives on even after its window has closed.
    TForm1& Form(TMainWindowHooks hooks = {}) {
        form_.reset();
        ForgetQuit();
        form_ = std::make_unique<TForm1>(std::move(hooks));
        ShowWindow(form_->Handle(), SW_SHOWNORMAL);
        SetForegroundWindow(form_->Handle());
        Pump();
        return *form_;
    }

    // Throws when the id does not lead to a TPictureButton, so callers can use the reference
    // without a check.
    TPictureButton& Button(int id) {
        auto* button = dynamic_cast<TPictureButton*>(TBaseWindow::FromHandle(GetDlgItem(form_->Handle(), id)));
        if (!button) throw std::runtime_error("no picture button");
        return *button;
    }

    // Handles what the input queue brings for a while.
    static void Pump(DWORD ms = 200) {
        // The condition is never true, so this pumps for the whole time; the false it gets back
        // means nothing here.
        PumpUntil([] { return false; }, ms);
    }
    // Handles what the input queue brings until the condition holds; false
    // when it did not within the time.
    template <typename Condition>
    static bool PumpUntil(Condition condition, DWORD ms = 5000) {
        // The condition is looked at before the clock, so one that already holds succeeds without
        // any pumping.
        const ULONGLONG end = GetTickCount64() + ms;
        while (!condition()) {
            if (GetTickCount64() >= end) return false;
            // Sleeps until input comes, but at most 20 ms, so that a condition which changes
            // without a message is still noticed and the loop does not spin.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            TApplication::Instance().ProcessMessages();
        }
        return true;
    }
    // The mouse moves onto the control; true once `seen` says the window saw it.
    template <typename Seen>
    bool MoveOnto(int id, Seen seen) {
        const POINT at = CentreOf(GetDlgItem(form_->Handle(), id));
        // The stop 3 pixels to the left makes the second step a real change of place, even when
        // the mouse already stood on the centre.
        MoveMouse(at.x - 3, at.y);
        MoveMouse(at.x, at.y);
        return PumpUntil(seen);
    }

    // Declared before form_, so it is destroyed after it.
    ProgramPlaces places_;
    std::unique_ptr<TForm1> form_;
};

TEST_F(MainWindowCommandsTest, TheUninstallButtonTurnedOffNeverLightsUp) {
    TForm1& form = Form();
    // Lights the Close button first; without that, its going back to normal further down would
    // prove nothing.
    ASSERT_TRUE(MoveOnto(TForm1::kButton2, [&] { return Button(TForm1::kButton2).Highlighted(); }));

    form.SetUninstallEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(Button(TForm1::kButton1).Handle()));
    // Over the disabled button the window sees the background, which puts
    // the Close button back.
    EXPECT_TRUE(MoveOnto(TForm1::kButton1, [&] { return !Button(TForm1::kButton2).Highlighted(); }));
    EXPECT_FALSE(Button(TForm1::kButton1).Highlighted());
    std::string why;
    EXPECT_TRUE(Screenshots::Save(form.Handle(), L"main-window-uninstall-off", &why)) << why;

    form.SetUninstallEnabled(true);
    EXPECT_TRUE(MoveOnto(TForm1::kButton2, [&] { return Button(TForm1::kButton2).Highlighted(); }));
    EXPECT_TRUE(MoveOnto(TForm1::kButton1, [&] { return Button(TForm1::kButton1).Highlighted(); }));
    EXPECT_FALSE(Button(TForm1::kButton2).Highlighted());

    // Turned off while lit: back to normal at once.
    form.SetUninstallEnabled(false);
    // Nothing is pumped between the call and this check, so SetUninstallEnabled itself has to
    // clear the highlight.
    EXPECT_FALSE(Button(TForm1::kButton1).Highlighted());
}

TEST_F(MainWindowCommandsTest, CloseShowsThePromotionAloneAndRefusesOtherCloseRequestsMeanwhile) {
    places_.Seed().ForeignValue(HKEY_CURRENT_USER, kProductKey, kShowAds, DWORD{1}, View::Default32);
    struct Seen {
        bool mainVisible = true, blocked = false, survivedClose = false;
        const TLanguageFile* language = nullptr;
    };
    std::vector<Seen> showings;
    TMainWindowHooks hooks;
    // The hook holds this variable by reference and runs only on the click, by which time Form()
    // has returned and the handle is filled in.
    HWND main = nullptr;
    hooks.showPromotion = [&](const TLanguageFile& language) {
        Seen seen;
        seen.mainVisible = IsWindowVisible(main) != FALSE;
        seen.blocked = CloseBlocked;
        // Sent within one thread, the request is fully handled when the call returns, so IsWindow
        // on the next line gives the final answer.
        SendMessageW(main, WM_CLOSE, 0, 0);
        seen.survivedClose = IsWindow(main) != FALSE;
        seen.language = &language;
        showings.push_back(seen);
    };
    TForm1& form = Form(hooks);
    main = form.Handle();
    // Compared by address later: the hook must be given the window's own language object, not a
    // copy of it.
    const TLanguageFile* language = &form.Language();

    // The call returns after the whole closing is done: the window hides, the hook runs, the
    // window is destroyed. No pumping is needed before the checks.
    SendMessageW(GetDlgItem(main, TForm1::kButton2), BM_CLICK, 0, 0);
    ASSERT_EQ(showings.size(), 1u);
    EXPECT_FALSE(showings[0].mainVisible) << "the main window hides first";
    EXPECT_TRUE(showings[0].blocked);
    EXPECT_TRUE(showings[0].survivedClose) << "a close request meanwhile is refused";
    EXPECT_EQ(showings[0].language, language);
    EXPECT_FALSE(IsWindow(main)) << "then the main window closes";
    EXPECT_FALSE(CloseBlocked);
}

TEST_F(MainWindowCommandsTest, CloseEndsTheWindowWhateverThePromotionDoes) {
    struct Case {
        const char* what;
        std::optional<DWORD> flag;
        bool throws;
        int showings;
    };
    // The case without a value has to come first, since the two after it write one to the same
    // place.
    const Case cases[] = {
        {"no product value", std::nullopt, false, 0},
        {"turned off", DWORD{0}, false, 0},
        {"a promotion that fails", DWORD{1}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.flag) places_.Seed().ForeignValue(HKEY_CURRENT_USER, kProductKey, kShowAds, *c.flag, View::Default32);
        int showings = 0;
        TMainWindowHooks hooks;
        hooks.showPromotion = [&](const TLanguageFile&) {
            ++showings;
            // The exception must be caught within the closing: the window still has to go and
            // CloseBlocked has to be false again.
            if (c.throws) throw std::runtime_error("no promotion window");
        };
        HWND main = Form(hooks).Handle();
        // Takes the small button at the top, where the test before used Button2, so both ways to
        // close are covered.
        SendMessageW(GetDlgItem(main, TForm1::kTopButton3), BM_CLICK, 0, 0);
        EXPECT_EQ(showings, c.showings);
        EXPECT_FALSE(IsWindow(main));
        EXPECT_FALSE(CloseBlocked);
    }
}

TEST_F(MainWindowCommandsTest, AboutOpensANewWindowForEveryClick) {
    std::vector<HWND> over;
    TMainWindowHooks hooks;
    // Returns at once and opens nothing, so the main window is free for the second click.
    hooks.showAbout = [&](const TLanguageFile&, HWND mainWindow) { over.push_back(mainWindow); };
    TForm1& form = Form(hooks);
    HWND about = GetDlgItem(form.Handle(), TForm1::kTopButton1);
    for (size_t click = 1; click <= 2; ++click) {
        Click(about);
        // Waits for one click to arrive before the next is made. The pump after the loop gives a
        // surplus call time to show up in the comparison.
        EXPECT_TRUE(PumpUntil([&] { return over.size() == click; }));
    }
    Pump();
    EXPECT_EQ(over, (std::vector<HWND>{form.Handle(), form.Handle()}));
}

TEST_F(MainWindowCommandsTest, ThePromotionLinkOpensTheProductPage) {
    int opened = 0;
    TMainWindowHooks hooks;
    hooks.openProductPage = [&] { ++opened; };
    TForm1& form = Form(hooks);
    Click(GetDlgItem(form.Handle(), TForm1::kPromoLabel2));
    EXPECT_TRUE(PumpUntil([&] { return opened == 1; }));
    // The links of the list do nothing yet, and nothing else opens the page:
    // once the link's second click is through, so are these.
    Click(GetDlgItem(form.Handle(), TForm1::kLabel1));
    Click(GetDlgItem(form.Handle(), TForm1::kLabel2));
    Click(GetDlgItem(form.Handle(), TForm1::kPromoLabel1));
    Click(GetDlgItem(form.Handle(), TForm1::kPromoLabel2));
    // Accepts more than two, so that a surplus call ends the wait as well and is then reported by
    // the exact count after the pump.
    EXPECT_TRUE(PumpUntil([&] { return opened >= 2; }));
    Pump();
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(IsWindow(form.Handle()));
}

TEST_F(MainWindowCommandsTest, TheProgramsLinkOpensTheProductPageWithoutParent) {
    std::vector<std::pair<HWND, std::wstring>> opened;
    // The hook is shared by the whole process and refers to a local list. It is put back before
    // the first ASSERT, which would leave the test early and keep a hook to a list that is gone.
    OpenLinkHook previous = SetOpenLinkHook([&](HWND parent, const std::wstring& target) {
        opened.emplace_back(parent, target);
    });
    TForm1& form = Form(ProgramDialogHooks());
    Click(GetDlgItem(form.Handle(), TForm1::kPromoLabel2));
    PumpUntil([&] { return !opened.empty(); });
    SetOpenLinkHook(previous);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, nullptr);
    EXPECT_EQ(opened[0].second, std::wstring(MakerSettings::kProductPage));
}

TEST_F(MainWindowCommandsTest, TheTopButtonsCarryTooltips) {
    TForm1& form = Form();
    HWND tips = form.Tooltips();
    ASSERT_TRUE(tips);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 3);
    struct Tip {
        int id;
        std::wstring text;
    };
    for (const Tip& tip : {Tip{TForm1::kTopButton1, L"About"}, Tip{TForm1::kTopButton2, L"Minimize"},
                           Tip{TForm1::kTopButton3, L"Close"}}) {
        wchar_t text[80] = {};
        TTTOOLINFOW tool{};
        // The size without the structure's last field is accepted by both the older and the newer
        // common controls.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = form.Handle();
        // A tool is found by the window and the id together, and the id here is the button's
        // handle. If none matches, text stays empty and the comparison fails.
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(form.Handle(), tip.id));
        tool.lpszText = text;
        SendMessageW(tips, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(std::wstring(text), tip.text);
    }
}

}  // namespace
