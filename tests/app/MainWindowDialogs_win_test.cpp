// The windows the real quillmere.exe opens from its main window: the About
// window, a new one for every click, and the promotion window on Close.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/Unit1_win.h"
#include "support/MainWindowRun_win.h"
#include "support/Screenshot_win.h"

using namespace MainWindowTesting;
using RawRegistry::View;

namespace {

// Each test starts the program as a process of its own, so it can only look at it through window
// handles and posted messages, and has to wait for effects. The MainWindowRun is a local of the
// test body, so it ends before places_ does.
class MainWindowDialogsTest : public ::testing::Test {
protected:
    ProgramPlaces places_;
};

// Gives null when no other window came in time; callers assert on it.
HWND WaitForOther(const MainWindowRun& run) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = run.OtherWindow()) != nullptr; }, kStartTimeoutMs);
    return found;
}

TEST_F(MainWindowDialogsTest, AboutTwiceShowsTwoWindowsOneAfterTheOther) {
    MainWindowRun run(ProgramUnderTest());
    ASSERT_TRUE(run.Window());
    HWND first = nullptr;
    for (int click = 0; click < 2; ++click) {
        SCOPED_TRACE(click);
        Click(run.Control(TForm1::kTopButton1));
        HWND about = WaitForOther(run);
        ASSERT_TRUE(about);
        EXPECT_FALSE(IsWindowEnabled(run.Window())) << "shown modally";
        if (click == 0) {
            first = about;
            std::string why;
            EXPECT_TRUE(Screenshots::Save(about, L"main-window-about", &why)) << why;
        }
        // Posting returns before the other process has done anything, hence the wait for the
        // window to be destroyed.
        PostMessageW(about, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }, 5000)) << "destroyed after use";
        // A disabled window takes no mouse input, so the second click has to wait until the main
        // window is enabled again.
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(run.Window()) != FALSE; }, 5000));
    }
    EXPECT_FALSE(IsWindow(first));
    EXPECT_TRUE(run.Process().Running());
}

TEST_F(MainWindowDialogsTest, CloseShowsThePromotionOnlyWhenTheProductAsksForIt) {
    places_.Seed().ForeignValue(HKEY_CURRENT_USER, kProductKey, kShowAds, DWORD{1}, View::Default32);
    MainWindowRun run(ProgramUnderTest());
    HWND main = run.Window();
    ASSERT_TRUE(main);
    Click(run.Control(TForm1::kButton2));
    HWND promotion = WaitForOther(run);
    ASSERT_TRUE(promotion);
    EXPECT_EQ(WindowText(promotion), L"Zephyrix");
    EXPECT_FALSE(IsWindowVisible(main)) << "the main window hides first";

    // A close request meanwhile (the taskbar's, the system's) is refused.
    PostMessageW(main, WM_CLOSE, 0, 0);
    // The request was only queued; looking at once could pass before the main window had seen it.
    Settle(main);
    EXPECT_TRUE(IsWindow(main));
    EXPECT_TRUE(run.Process().Running());

    PostMessageW(promotion, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.Process().WaitForExit(10000), std::optional<DWORD>(0)) << "the program ends after it";
}

struct HiddenOwned {
    HWND owner;
    int count;
};

// EnumWindows goes through the top-level windows, owned ones included. The tooltip window is left
// out by its class, as it too can be hidden and owned by the main window and would spoil the
// count.
BOOL CALLBACK CountHiddenOwned(HWND hwnd, LPARAM param) {
    auto* seen = reinterpret_cast<HiddenOwned*>(param);
    wchar_t kind[64] = {};
    GetClassNameW(hwnd, kind, 64);
    if (GetWindow(hwnd, GW_OWNER) == seen->owner && !IsWindowVisible(hwnd) && std::wstring(kind) != L"tooltips_class32")
        ++seen->count;
    // TRUE keeps the enumeration going; FALSE would end it at this window.
    return TRUE;
}

TEST_F(MainWindowDialogsTest, TheInformationAndConfirmationWindowsWaitHiddenFromTheStart) {
    MainWindowRun run(ProgramUnderTest());
    ASSERT_TRUE(run.Window());
    HiddenOwned seen{run.Window(), 0};
    // The enumeration is over when the call returns, so a pointer to the local is enough.
    EnumWindows(&CountHiddenOwned, reinterpret_cast<LPARAM>(&seen));
    EXPECT_EQ(seen.count, 2);
}

}  // namespace
