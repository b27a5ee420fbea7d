// Tab, Shift+Tab and Esc in the program's windows, posted to the focused
// control as the keyboard would and handled by the message loop.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestWindow_win.h"
#include "ui/Application_win.h"

namespace {

constexpr int kA = 201, kB = 202, kC = 203, kEdit = 204;

// Sets or clears Shift in the thread's key state, which is what the loop asks;
// restores the state it found.
class ShiftState {
public:
    // The whole 256-byte table is read and written back with only the Shift entry changed; the
    // high bit, 0x80, marks a key as down.
    explicit ShiftState(bool down) {
        GetKeyboardState(saved_);
        BYTE state[256];
        GetKeyboardState(state);
        state[VK_SHIFT] = down ? 0x80 : 0;
        SetKeyboardState(state);
    }
    ~ShiftState() { SetKeyboardState(saved_); }
    // A copy would restore the saved state a second time, at the wrong moment.
    ShiftState(const ShiftState&) = delete;
    ShiftState& operator=(const ShiftState&) = delete;

private:
    BYTE saved_[256]{};
};

// The lParam values are those of a real key stroke: a repeat count of 1, and for the release also
// bits 30 and 31, which say that the key was down and is now going up. Both messages are only
// posted; the caller has to pump.
void PressKey(HWND target, WPARAM key) {
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

class DialogKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_.ShowQuietly();
        SetForegroundWindow(window_.Handle());
        // A and C take the focus by Tab, B does not.
        struct Button {
            int id;
            DWORD style;
        };
        // Tab order follows the order of creation, so B lies between A and C and has to be
        // skipped.
        for (Button b : {Button{kA, WS_TABSTOP}, Button{kB, 0}, Button{kC, WS_TABSTOP}}) {
            TControlSpec spec;
            spec.className = L"BUTTON";
            spec.text = L"button";
            spec.id = b.id;
            spec.x = 10 + (b.id - kA) * 100;
            spec.y = 10;
            spec.width = 90;
            spec.height = 30;
            spec.style = BS_PUSHBUTTON | b.style;
            ASSERT_NE(window_.AddControl(spec), nullptr);
        }
    }
    // Handles what is still queued, such as key releases, so that it does not run into the next
    // test.
    void TearDown() override { TApplication::Instance().ProcessMessages(); }

    HWND Item(int id) const { return GetDlgItem(window_.Handle(), id); }

    TestWindow window_{L"keys"};
};

TEST_F(DialogKeysTest, TabAndShiftTabMoveTheFocusThroughTheControlsThatTakeIt) {
    struct Case {
        int from;
        bool shift;
        int to;
    };
    // With B passed over, A and C are the only stops: Tab from A lands on C, and from C it wraps
    // round to A.
    const Case cases[] = {
        {kA, false, kC},
        {kC, false, kA},  // round again
        {kA, true, kC},
        {kC, true, kA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.shift ? " shift+tab" : " tab"));
        SetFocus(Item(c.from));
        // The key is posted to this control, so the case means nothing unless it really has the
        // focus.
        ASSERT_EQ(GetFocus(), Item(c.from));
        // Lives to the end of the loop body, so Shift is still set when the pump handles the
        // posted key, and the next case starts from the restored state.
        ShiftState shift(c.shift);
        PressKey(Item(c.from), VK_TAB);
        TApplication::Instance().ProcessMessages();
        EXPECT_EQ(GetFocus(), Item(c.to));
    }
}

// A control that asks for every key, as an editor would.
std::vector<WPARAM>& KeysEaten() {
    // A window procedure is a plain function with no link to the fixture, so the keys are kept in
    // a static. It outlives each test and has to be cleared before use.
    static std::vector<WPARAM> keys;
    return keys;
}

LRESULT CALLBACK KeyEaterProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // This answer tells dialog key handling to leave every key, Tab and Esc included, to the
    // control.
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (message == WM_KEYDOWN) KeysEaten().push_back(wParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(DialogKeysTest, AControlThatWantsTheKeysKeepsTabAndEsc) {
    WNDCLASSEXW wc{sizeof(wc)};
    wc.lpfnWndProc = &KeyEaterProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QuillmereTestKeyEater";
    RegisterClassExW(&wc);
    TControlSpec spec;
    spec.className = L"QuillmereTestKeyEater";
    spec.id = kEdit;
    spec.x = 10;
    spec.y = 50;
    spec.width = 200;
    spec.height = 60;
    spec.style = WS_TABSTOP;
    HWND eater = window_.AddControl(spec);
    ASSERT_NE(eater, nullptr);
    KeysEaten().clear();
    // Closing on Esc is switched on so that only the control's claim on the key can keep the
    // window open; otherwise the IsWindow check would prove nothing.
    window_.SetCloseOnEscape(true);
    SetFocus(eater);
    PressKey(eater, VK_TAB);
    PressKey(eater, VK_ESCAPE);
    TApplication::Instance().ProcessMessages();
    EXPECT_EQ(GetFocus(), eater);
    EXPECT_EQ(KeysEaten(), (std::vector<WPARAM>{VK_TAB, VK_ESCAPE}));
    EXPECT_TRUE(IsWindow(window_.Handle()));
}

TEST_F(DialogKeysTest, EscClosesAModalWindowThatAsksForItAndNoOther) {
    struct Case {
        const char* name;
        bool closeOnEscape;
        int expected;
    };
    const Case cases[] = {
        {"closes on Esc", true, mrCancel},
        {"does not react to Esc", false, mrOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestWindow modal(L"modal");
        TControlSpec spec;
        spec.className = L"BUTTON";
        spec.id = kA;
        spec.width = 90;
        spec.height = 30;
        spec.style = BS_PUSHBUTTON | WS_TABSTOP;
        HWND button = modal.AddControl(spec);
        modal.SetCloseOnEscape(c.closeOnEscape);
        // ShowModal does not return until the window is done, so the key press is queued
        // beforehand and runs from inside the modal loop. The inner Later is queued after the key
        // messages and so comes after Esc has had its chance.
        modal.Later([&] {
            SetFocus(button);
            PressKey(button, VK_ESCAPE);
            // Reached only when Esc left the window showing.
            modal.Later([&] { modal.SetModalResult(mrOk); });
        });
        // mrCancel means Esc closed the window. mrOk comes from the inner Later, without which the
        // case that ignores Esc would never return.
        EXPECT_EQ(modal.ShowModal(), c.expected);
    }
}

TEST_F(DialogKeysTest, EscOnTheWindowItselfClosesIt) {
    TestWindow modal(L"modal");
    modal.SetCloseOnEscape(true);
    modal.Later([&] {
        // Here the focus is on the window and not on a child control, so the key arrives at the
        // window directly. Should Esc not close it, the fallback ends the loop with mrOk and the
        // test fails instead of hanging.
        SetFocus(modal.Handle());
        PressKey(modal.Handle(), VK_ESCAPE);
        modal.Later([&] { modal.SetModalResult(mrOk); });
    });
    EXPECT_EQ(modal.ShowModal(), mrCancel);
}

}  // namespace
