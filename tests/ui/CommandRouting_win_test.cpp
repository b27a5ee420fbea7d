// Commands and notifications of real controls reach the handler registered for
// the control's ID, and only that one.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/TestWindow_win.h"
#include "ui/Application_win.h"

namespace {

// kUnrouted gets a button but no handler, to show where commands go that nobody registered for.
constexpr int kFirst = 101, kSecond = 102, kUnrouted = 103, kList = 104;

// Sets up three buttons in a row and handlers for the first two. Each handler records the ID it
// was registered under, not one taken from the message, so a command that reaches the wrong
// handler shows up in heard_.
class CommandRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = TApplication::Instance().SetErrorReporter([this](const std::wstring& text) { shown_.push_back(text); });
        window_.ShowQuietly();
        for (int id : {kFirst, kSecond, kUnrouted}) {
            TControlSpec spec;
            spec.className = L"BUTTON";
            spec.text = L"button " + std::to_wstring(id);
            spec.id = id;
            // The buttons start at 10, 110 and 210; with a width of 90 they do not overlap, which
            // the mouse test depends on.
            spec.x = 10 + (id - kFirst) * 100;
            spec.y = 10;
            spec.width = 90;
            spec.height = 30;
            spec.style = BS_PUSHBUTTON | WS_TABSTOP;
            buttons_.push_back(window_.AddControl(spec));
            // A fatal failure in SetUp keeps the test body from running, so the tests can use
            // buttons_ by index.
            ASSERT_NE(buttons_.back(), nullptr);
        }
        window_.OnCommand(kFirst, [this](UINT code) { heard_.push_back({kFirst, code}); });
        window_.OnCommand(kSecond, [this](UINT code) { heard_.push_back({kSecond, code}); });
    }
    void TearDown() override {
        // Messages still queued are handled while the collecting reporter is in place and are not
        // left for the next test.
        TApplication::Instance().ProcessMessages();
        TApplication::Instance().SetErrorReporter(previous_);
    }

    struct Heard {
        int id;
        UINT code;
        bool operator==(const Heard&) const = default;
    };
    TestWindow window_{L"routing"};
    std::vector<HWND> buttons_;
    std::vector<Heard> heard_;
    std::vector<std::wstring> shown_;
    TApplication::ErrorReporter previous_;
};

TEST_F(CommandRoutingTest, AButtonClickReachesTheHandlerOfItsId) {
    struct Case {
        int clicked;
        std::vector<Heard> heard;
        std::vector<int> unrouted;
    };
    const Case cases[] = {
        {kFirst, {{kFirst, BN_CLICKED}}, {}},
        {kSecond, {{kSecond, BN_CLICKED}}, {}},
        {kUnrouted, {}, {kUnrouted}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        // The cases share one window, so both records start empty; otherwise a click from an
        // earlier case would be counted again.
        heard_.clear();
        window_.unroutedCommands.clear();
        // BM_CLICK makes the button act as if clicked and send WM_COMMAND with BN_CLICKED to its
        // parent. As it is posted, nothing happens until the pump below runs.
        PostMessageW(GetDlgItem(window_.Handle(), c.clicked), BM_CLICK, 0, 0);
        TApplication::Instance().ProcessMessages();
        EXPECT_EQ(heard_, c.heard);
        EXPECT_EQ(window_.unroutedCommands, c.unrouted) << "what no handler takes goes to the window itself";
    }
}

TEST_F(CommandRoutingTest, AClickWithTheMouseReachesTheHandlerOfItsId) {
    // Injected mouse input goes to whatever window lies under the cursor, so the test window has
    // to be in front.
    SetForegroundWindow(window_.Handle());
    RECT button{};
    GetWindowRect(GetDlgItem(window_.Handle(), kSecond), &button);
    // GetWindowRect and SetCursorPos both use screen coordinates, so the middle of the button
    // needs no conversion.
    SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    INPUT clicks[2]{};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    // SendInput returns how many events it inserted. With fewer than two there is no full click to
    // wait for.
    ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
    // The click arrives through the input queue; wait for it, not for a time.
    for (int round = 0; round < 200 && heard_.empty(); ++round) {
        // Each round ends when input arrives or after 50 ms, so 200 rounds limit the wait to about
        // ten seconds, and the loop stops as soon as a handler has been heard.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        TApplication::Instance().ProcessMessages();
    }
    EXPECT_EQ(heard_, (std::vector<Heard>{{kSecond, BN_CLICKED}}));
}

TEST_F(CommandRoutingTest, AnExceptionInAControlHandlerIsReportedAndTheLoopGoesOn) {
    // Takes the place of the fixture's handler for kFirst, so heard_ can only hold the second
    // button's click, which is handled after the exception.
    window_.OnCommand(kFirst, [](UINT) { throw std::runtime_error("click failed"); });
    PostMessageW(buttons_[0], BM_CLICK, 0, 0);
    PostMessageW(buttons_[1], BM_CLICK, 0, 0);
    EXPECT_TRUE(TApplication::Instance().ProcessMessages());
    EXPECT_EQ(shown_, std::vector<std::wstring>{L"click failed"});
    EXPECT_EQ(heard_, (std::vector<Heard>{{kSecond, BN_CLICKED}}));
}

TEST_F(CommandRoutingTest, AHandlerGivenAgainReplacesTheOldOneAndAnEmptyOneRemovesIt) {
    // The negated ID tells the new handler from the fixture's: -101 alone in heard_ means the old
    // one no longer runs.
    window_.OnCommand(kFirst, [this](UINT code) { heard_.push_back({-kFirst, code}); });
    // SendMessageW returns only after the click has been handled, so no pumping is needed before
    // the check.
    SendMessageW(buttons_[0], BM_CLICK, 0, 0);
    EXPECT_EQ(heard_, (std::vector<Heard>{{-kFirst, BN_CLICKED}}));
    window_.OnCommand(kFirst, {});
    SendMessageW(buttons_[0], BM_CLICK, 0, 0);
    // heard_ still has its single entry from before; the second click went to unroutedCommands
    // instead.
    EXPECT_EQ(heard_, (std::vector<Heard>{{-kFirst, BN_CLICKED}}));
    EXPECT_EQ(window_.unroutedCommands, std::vector<int>{kFirst});
}

TEST_F(CommandRoutingTest, ANotificationReachesTheHandlerOfItsIdWithItsAnswer) {
    // Registers the list view's window class, without which the control could not be created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    // Declared before the window, which takes its handler along when it goes.
    std::vector<UINT> codes;
    HWND list = nullptr;
    TestWindow window(L"notifications");
    window.ShowQuietly();
    TControlSpec spec;
    spec.className = WC_LISTVIEWW;
    spec.id = kList;
    spec.x = 10;
    spec.y = 50;
    spec.width = 200;
    spec.height = 100;
    spec.style = LVS_REPORT;
    list = window.AddControl(spec);
    ASSERT_NE(list, nullptr);
    window.OnNotify(kList, [&](NMHDR& header) -> LRESULT {
        if (header.hwndFrom == list) codes.push_back(header.code);
        // A value that default handling, which answers 0, would not return, so the check below
        // shows that the handler's own answer comes back to the sender.
        return 77;
    });

    // The list tells its parent when it takes the focus.
    SetFocus(list);
    // The list may send other notifications as well, so the code is searched for and the whole
    // vector is not compared.
    EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(NM_SETFOCUS)), codes.end());

    // A hand-made notification, sent straight to the parent so that its return value can be read.
    // The header is a local, which is fine because SendMessageW does not return before the handler
    // is done.
    NMHDR header{list, static_cast<UINT_PTR>(kList), static_cast<UINT>(NM_CLICK)};
    EXPECT_EQ(SendMessageW(window.Handle(), WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&header)), 77);
    EXPECT_EQ(codes.back(), static_cast<UINT>(NM_CLICK));
}

}  // namespace
