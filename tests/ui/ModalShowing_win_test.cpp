// Modal showing drives real windows: the modal window runs its own loop while
// the test's steps, posted to it, look at the other windows from inside.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/TestWindow_win.h"
#include "ui/Application_win.h"

namespace {

class ModalShowingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Collects reported errors in shown_ for the tests to compare. The lambda holds this
        // fixture, so TearDown has to put the previous reporter back before the fixture is gone.
        previous_ = TApplication::Instance().SetErrorReporter([this](const std::wstring& text) { shown_.push_back(text); });
    }
    void TearDown() override {
        TApplication::Instance().SetErrorReporter(previous_);
        // Nothing of one test may reach the next.
        TApplication::Instance().ProcessMessages();
    }
    std::vector<std::wstring> shown_;
    TApplication::ErrorReporter previous_;
};

// The program's other windows, as a modal window finds them.
struct OtherWindow {
    const char* name;
    bool ownedByMain;
    bool visible;
    bool enabledBefore;
    bool enabledDuring;
    bool enabledAfter;
};

// The row disabled beforehand must stay disabled, so a modal window that simply enabled everything
// on return would fail. The hidden row expects a window that is not visible to be left alone even
// during the showing.
const OtherWindow kOthers[] = {
    {"main window", false, true, true, false, true},
    {"window owned by the main window", true, true, true, false, true},
    {"window without owner", false, true, true, false, true},
    {"window disabled before", false, true, false, false, false},
    {"hidden window", false, false, true, true, true},
};

TEST_F(ModalShowingTest, DisablesEveryOtherWindowOwnedOrNotAndEnablesAgainExactlyThoseThatWereEnabled) {
    // Declared before the others so that it is destroyed after them: Windows destroys owned
    // windows along with their owner, and one of them belongs to this window.
    auto main = std::make_unique<TestWindow>(L"main");
    main->ShowQuietly();
    std::map<std::string, std::unique_ptr<TestWindow>> others;
    std::map<std::string, HWND> handles;
    for (const OtherWindow& other : kOthers) {
        if (std::string(other.name) == "main window") {
            handles[other.name] = main->Handle();
            continue;
        }
        auto window = std::make_unique<TestWindow>(L"other", other.ownedByMain ? main->Handle() : nullptr);
        if (other.visible) window->ShowQuietly();
        EnableWindow(window->Handle(), other.enabledBefore ? TRUE : FALSE);
        handles[other.name] = window->Handle();
        others[other.name] = std::move(window);
    }

    TestWindow modal(L"modal");  // no owner, as the About and promotion windows
    std::map<std::string, bool> during;
    bool modalEnabled = false, modalVisible = false;
    // The step is posted, so it runs once ShowModal below handles messages. It only records what
    // it sees and then gives the answer that ends the loop; the comparisons follow after the
    // return.
    modal.Later([&] {
        for (const auto& [name, hwnd] : handles) during[name] = IsWindowEnabled(hwnd) != FALSE;
        modalEnabled = IsWindowEnabled(modal.Handle()) != FALSE;
        modalVisible = IsWindowVisible(modal.Handle()) != FALSE;
        modal.SetModalResult(mrOk);
    });
    EXPECT_EQ(modal.ShowModal(), mrOk);

    EXPECT_TRUE(modalEnabled);
    EXPECT_TRUE(modalVisible);
    EXPECT_FALSE(IsWindowVisible(modal.Handle())) << "a modal window hides when it returns";
    EXPECT_TRUE(IsWindow(modal.Handle())) << "and is not destroyed";
    for (const OtherWindow& other : kOthers) {
        SCOPED_TRACE(other.name);
        EXPECT_EQ(during[other.name], other.enabledDuring);
        EXPECT_EQ(IsWindowEnabled(handles[other.name]) != FALSE, other.enabledAfter);
    }
}

// A way to end a modal showing, run from inside its loop, and the result ShowModal must return for
// it.
struct Answer {
    const char* name;
    std::function<void(TBaseWindow&)> act;
    int expected;
};

TEST_F(ModalShowingTest, ReturnsTheAnswerTheWindowGives) {
    const Answer answers[] = {
        {"Ok", [](TBaseWindow& w) { w.SetModalResult(mrOk); }, mrOk},
        {"Yes", [](TBaseWindow& w) { w.SetModalResult(mrYes); }, mrYes},
        {"No", [](TBaseWindow& w) { w.SetModalResult(mrNo); }, mrNo},
        {"a number of the window's own", [](TBaseWindow& w) { w.SetModalResult(1234); }, 1234},
        {"Close", [](TBaseWindow& w) { w.Close(); }, mrCancel},
        {"WM_CLOSE from outside", [](TBaseWindow& w) { PostMessageW(w.Handle(), WM_CLOSE, 0, 0); }, mrCancel},
        {"destroyed while showing", [](TBaseWindow& w) { DestroyWindow(w.Handle()); }, mrCancel},
    };
    // Closing without an answer counts as mrCancel, whether by Close, by a posted WM_CLOSE or by
    // destroying the window. The result and the modal flag are read from the object after the
    // return, so they must hold even when its window handle is gone.
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        TestWindow modal(L"modal");
        modal.Later([&] { answer.act(modal); });
        EXPECT_EQ(modal.ShowModal(), answer.expected);
        EXPECT_EQ(modal.ModalResult(), answer.expected);
        EXPECT_FALSE(modal.Modal());
    }
}

TEST_F(ModalShowingTest, AnAnswerFromASentMessageEndsTheShowingWithoutAnotherMessageComing) {
    // A message sent from another thread is handled inside GetMessage, which
    // returns only for a posted one: the loop must still see the answer.
    TestWindow modal(L"modal");
    std::thread sender;
    modal.Later([&] {
        // The handle is copied, so the other thread never touches the window object. Its
        // SendMessageW waits until this thread has handled the message, so the step must not wait
        // for the thread.
        sender = std::thread([hwnd = modal.Handle()] { SendMessageW(hwnd, WM_CLOSE, 0, 0); });
    });
    EXPECT_EQ(modal.ShowModal(), mrCancel);
    // Joined only now, when the modal loop has handled the message; joining inside the step would
    // leave both threads waiting for each other.
    sender.join();
}

TEST_F(ModalShowingTest, ShowingAgainStartsWithoutTheOldAnswer) {
    TestWindow modal(L"modal");
    modal.Later([&] { modal.SetModalResult(mrYes); });
    ASSERT_EQ(modal.ShowModal(), mrYes);
    // Starts as true, so the test also fails if the second step never runs.
    bool answeredAtStart = true;
    modal.Later([&] {
        answeredAtStart = modal.ModalResult() != mrNone;
        modal.SetModalResult(mrNo);
    });
    EXPECT_EQ(modal.ShowModal(), mrNo);
    EXPECT_FALSE(answeredAtStart);
}

TEST_F(ModalShowingTest, ANestedModalWindowDisablesTheOuterOneAndGivesItBackItsInput) {
    TestWindow main(L"main");
    main.ShowQuietly();
    TestWindow outer(L"outer");
    TestWindow inner(L"inner", nullptr, 150, 150);

    // The starting values are the opposite of what is expected during the inner showing, so a step
    // that never ran is noticed.
    struct Seen {
        bool mainEnabled = true, outerEnabled = true, innerEnabled = false;
    } duringInner, afterInner;
    int innerAnswer = 0;
    outer.Later([&] {
        // Queued from within the outer window's step and before inner.ShowModal, which blocks that
        // step until the inner window has its answer.
        inner.Later([&] {
            duringInner = {IsWindowEnabled(main.Handle()) != FALSE, IsWindowEnabled(outer.Handle()) != FALSE,
                           IsWindowEnabled(inner.Handle()) != FALSE};
            inner.SetModalResult(mrYes);
        });
        innerAnswer = inner.ShowModal();
        afterInner = {IsWindowEnabled(main.Handle()) != FALSE, IsWindowEnabled(outer.Handle()) != FALSE,
                      IsWindowEnabled(inner.Handle()) != FALSE};
        outer.SetModalResult(mrNo);
    });
    EXPECT_EQ(outer.ShowModal(), mrNo);

    EXPECT_EQ(innerAnswer, mrYes);
    EXPECT_FALSE(duringInner.mainEnabled);
    EXPECT_FALSE(duringInner.outerEnabled);
    EXPECT_TRUE(duringInner.innerEnabled);
    // The inner window may give back only what it took itself. It found the main window already
    // disabled by the outer one and leaves it so, while the outer window was enabled and gets its
    // input back.
    EXPECT_FALSE(afterInner.mainEnabled) << "still under the outer modal window";
    EXPECT_TRUE(afterInner.outerEnabled);
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
}

TEST_F(ModalShowingTest, AnExceptionInAHandlerIsReportedAndTheModalLoopGoesOn) {
    TestWindow modal(L"modal");
    modal.Later([] { throw std::runtime_error("handler failed"); });
    // Runs after the throwing step, and only if the loop survived it; without this answer
    // ShowModal would not return.
    modal.Later([&] { modal.SetModalResult(mrOk); });
    EXPECT_EQ(modal.ShowModal(), mrOk);
    EXPECT_EQ(shown_, std::vector<std::wstring>{L"handler failed"});
}

TEST_F(ModalShowingTest, AQuitRequestEndsTheModalShowingAndReachesTheOuterLoop) {
    TestWindow main(L"main");
    main.ShowQuietly();
    TestWindow modal(L"modal");
    // The quit message is met by the modal loop first, which must end with mrCancel instead of
    // waiting for an answer.
    modal.Later([] { PostQuitMessage(3); });
    EXPECT_EQ(modal.ShowModal(), mrCancel);
    EXPECT_TRUE(IsWindowEnabled(main.Handle()));
    // Run returns the code 3 only if the quit request is still there for it. Had the modal loop
    // swallowed it, this call would go on waiting for messages.
    EXPECT_EQ(TApplication::Instance().Run(), 3);
}

}  // namespace
