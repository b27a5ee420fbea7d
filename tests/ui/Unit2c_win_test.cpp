// The wait window on its own thread: shown over the disabled main window, it
// keeps answering and animating while the user-interface thread is busy, and
// goes with HideWaitWindow, which a second time does nothing.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/DialogTest_win.h"
#include "support/LogCapture.h"
#include "support/Screenshot_win.h"
#include "ui/Unit2c_win.h"

using namespace DialogDriver;

namespace {

class WaitWindow : public DialogTest {
protected:
    void TearDown() override {
        HideWaitWindow();
        DialogTest::TearDown();
    }

    // How many frames the animation has moved on, asked of the wait window's
    // thread from this one; -1 when it does not answer.
    static long long FramesShown(HWND wait) {
        DWORD_PTR frames = 0;
        if (!SendMessageTimeoutW(wait, TForm2c::kFramesShownMessage, 0, 0, SMTO_ABORTIFHUNG, 5000, &frames))
            return -1;
        return static_cast<long long>(frames);
    }

    // Has the wait window's thread handle what was posted to it before now.
    static void Settle(HWND wait) {
        DWORD_PTR ignored = 0;
        for (int round = 0; round < 2; ++round)
            SendMessageTimeoutW(wait, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    }
};

TEST_F(WaitWindow, ShowsOverTheDisabledMainWindowAndAnimatesOnItsOwnThread) {
    ShowWaitWindow(Main(), L"Searching for toolbars...", OwnLanguage());
    const HWND wait = WaitWindowHandle();
    ASSERT_NE(wait, nullptr);
    EXPECT_NE(GetWindowThreadProcessId(wait, nullptr), GetCurrentThreadId());
    EXPECT_TRUE(IsWindowVisible(wait));
    EXPECT_FALSE(IsWindowEnabled(Main()));
    EXPECT_EQ(GetWindow(wait, GW_OWNER), Main()) << "kept above the main window";

    const SIZE client = ClientSize(wait);
    EXPECT_EQ(client.cx, 350);
    EXPECT_EQ(client.cy, 200);
    const POINT centre = Centre(wait), over = Centre(Main());
    EXPECT_LE(std::abs(centre.x - over.x), 1);
    EXPECT_LE(std::abs(centre.y - over.y), 1);
    UniqueGdiObj shape(CreateRectRgn(0, 0, 0, 0));
    ASSERT_EQ(GetWindowRgn(wait, static_cast<HRGN>(shape.Get())), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(static_cast<HRGN>(shape.Get()), 0, 0));
    EXPECT_TRUE(PtInRegion(static_cast<HRGN>(shape.Get()), 175, 100));
    EXPECT_EQ(HitAt(wait, 200, 39), HTCAPTION);
    EXPECT_NE(HitAt(wait, 200, 40), HTCAPTION);

    EXPECT_EQ(TextOf(wait, TForm2c::kActionLabel), L"Please wait");
    EXPECT_EQ(TextOf(wait, TForm2c::kInfoLabel), L"Searching for toolbars...");
    EXPECT_TRUE(IsWindowVisible(Control(wait, TForm2c::kImage1))) << "the program's folder has Animation.gif";

    // The user-interface thread sleeps as a long scan would; meanwhile another
    // thread finds the wait window answering and its animation moving on.
    std::atomic<long long> before{-2}, after{-2};
    std::atomic<bool> answered{false}, hung{true};
    std::thread watcher([&] {
        before = FramesShown(wait);
        Sleep(1000);
        DWORD_PTR ignored = 0;
        answered = SendMessageTimeoutW(wait, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 500, &ignored) != 0;
        hung = IsHungAppWindow(wait) != FALSE;
        after = FramesShown(wait);
    });
    Sleep(2000);
    watcher.join();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(hung);
    EXPECT_GE(before, 0);
    EXPECT_GT(after, before) << "the animation went on";

    std::string why;
    EXPECT_TRUE(Screenshots::Save(wait, L"wait-en", &why)) << why;

    // No Esc and no closing from outside: only HideWaitWindow ends it.
    PostMessageW(wait, WM_KEYDOWN, VK_ESCAPE, 1);
    PostMessageW(wait, WM_CLOSE, 0, 0);
    Settle(wait);
    EXPECT_TRUE(IsWindowVisible(wait));
    EXPECT_EQ(WaitWindowHandle(), wait);
}

TEST_F(WaitWindow, HideWaitWindowEnablesTheMainWindowOnceAndThenDoesNothing) {
    ShowWaitWindow(Main(), L"Uninstalling...", OwnLanguage());
    const HWND wait = WaitWindowHandle();
    ASSERT_NE(wait, nullptr);

    HideWaitWindow();
    EXPECT_FALSE(IsWindow(wait)) << "destroyed, its thread ended";
    EXPECT_EQ(WaitWindowHandle(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(Main()));

    // Disabled by someone else: a second call leaves it so.
    EnableWindow(Main(), FALSE);
    HideWaitWindow();
    EXPECT_FALSE(IsWindowEnabled(Main()));
    EnableWindow(Main(), TRUE);
}

TEST_F(WaitWindow, WithoutTheAnimationFileShowsTitleAndMessageAndReportsNothing) {
    SetLanguage(2);
    WriteIni(L"German.ini", L"[Messages]\r\nPleaseWait=Bitte warten\r\n");
    LogCapture log;
    ShowWaitWindow(Main(), L"Symbolleisten werden gesucht...", OwnLanguage(), Folder().Str() + L"\\Animation.gif");
    const HWND wait = WaitWindowHandle();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(IsWindowVisible(wait));
    EXPECT_EQ(TextOf(wait, TForm2c::kActionLabel), L"Bitte warten");
    EXPECT_EQ(TextOf(wait, TForm2c::kInfoLabel), L"Symbolleisten werden gesucht...");
    EXPECT_FALSE(IsWindowVisible(Control(wait, TForm2c::kImage1)));
    EXPECT_EQ(FramesShown(wait), 0);
    std::string why;
    EXPECT_TRUE(Screenshots::Save(wait, L"wait-de-no-animation", &why)) << why;
    HideWaitWindow();
    EXPECT_TRUE(log.lines.empty()) << "a missing animation is no failure";
}

}  // namespace
