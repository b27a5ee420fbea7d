/*
 * Posts messages to a real window and lets the application object pump them, to show that
 * exceptions from handlers or from the message hook end up at the error reporter and do not stop
 * the loop. Since the application object is shared by the whole process, the fixture swaps in a
 * reporter that collects texts and puts the old one back afterwards. Posted messages are handled
 * in order, so a count that follows a throw proves the loop went on.
 */
#include "ui/Application_win.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "ui/BaseWindow_win.h"

namespace {

constexpr UINT kThrowStd = WM_APP + 1;
constexpr UINT kThrowOther = WM_APP + 2;
constexpr UINT kCount = WM_APP + 3;

class ThrowingWindow : public TBaseWindow {
public:
    // Throws on failure because the fatal gtest assertions cannot be used in a constructor.
    ThrowingWindow() {
        CreateParams params;
        params.className = L"QuillmereTestThrowingWindow";
        params.caption = L"throwing";
        params.width = 100;
        params.height = 100;
        if (!CreateHandle(params)) throw std::runtime_error("test window not created");
    }
    int counted = 0;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kThrowStd) throw std::runtime_error("Access violation at handler");
        // An int carries no what() text, so the reporter gets the general sentence instead.
        if (message == kThrowOther) throw 42;
        if (message == kCount) {
            ++counted;
            return 0;
        }
        return DefaultHandler(message, wParam, lParam);
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = TApplication::Instance().SetErrorReporter([this](const std::wstring& text) { shown_.push_back(text); });
    }
    void TearDown() override {
        // The reporter and the hooks refer to the fixture or to locals of a test, so neither may
        // stay installed once the test is over.
        TApplication::Instance().SetErrorReporter(previous_);
        TApplication::Instance().SetOnMessage({});
    }
    std::vector<std::wstring> shown_;
    TApplication::ErrorReporter previous_;
};

TEST_F(ApplicationTest, AnExceptionInAHandlerIsReportedAndTheLoopGoesOn) {
    ThrowingWindow window;
    PostMessageW(window.Handle(), kThrowStd, 0, 0);
    PostMessageW(window.Handle(), kCount, 0, 0);
    PostMessageW(window.Handle(), kThrowOther, 0, 0);
    PostMessageW(window.Handle(), kCount, 0, 0);
    EXPECT_TRUE(TApplication::Instance().ProcessMessages());

    EXPECT_EQ(shown_, (std::vector<std::wstring>{L"Access violation at handler", L"An unexpected error occurred."}));
    EXPECT_EQ(window.counted, 2);
    EXPECT_TRUE(IsWindow(window.Handle()));
}

TEST_F(ApplicationTest, AnExceptionInTheMessageHookIsReportedAndTheMessageStillArrives) {
    ThrowingWindow window;
    TApplication::Instance().SetOnMessage([](MSG& message, bool&) {
        // The hook throws before it could set its flag, so the message counts as not handled and
        // is still dispatched; the window counts it once.
        if (message.message == kCount) throw std::runtime_error("hook failed");
    });
    PostMessageW(window.Handle(), kCount, 0, 0);
    TApplication::Instance().ProcessMessages();
    EXPECT_EQ(shown_, std::vector<std::wstring>{L"hook failed"});
    EXPECT_EQ(window.counted, 1);
}

TEST_F(ApplicationTest, TheHookSeesEveryMessageAndCanStopItsDispatch) {
    ThrowingWindow window;
    std::vector<UINT> seen;
    TApplication::Instance().SetOnMessage([&](MSG& message, bool& handled) {
        if (message.hwnd == window.Handle()) seen.push_back(message.message);
        // Marking kThrowStd as handled keeps it from the window, whose handler would throw; the
        // empty shown_ below proves it never got there. kCount resets the flag to false and is
        // dispatched.
        handled = message.message == kThrowStd;
    });
    PostMessageW(window.Handle(), kThrowStd, 0, 0);
    PostMessageW(window.Handle(), kCount, 0, 0);
    TApplication::Instance().ProcessMessages();
    EXPECT_EQ(seen, (std::vector<UINT>{kThrowStd, kCount}));
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(window.counted, 1);
}

TEST_F(ApplicationTest, RunEndsWithTheQuitCode) {
    // The quit request is pending before Run starts, so Run returns with its code at once instead
    // of waiting for messages.
    PostQuitMessage(7);
    EXPECT_EQ(TApplication::Instance().Run(), 7);
}

}  // namespace
