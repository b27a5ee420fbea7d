// Picture buttons on a skinned window: which picture they paint as the mouse
// moves, their label, and their clicks reaching the handler of their ID.

#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/AccessibleReader_win.h"
#include "support/Bitmaps_win.h"
#include "system/Handles_win.h"
#include "ui/Application_win.h"
#include "ui/PictureButton_win.h"
#include "ui/SkinnedWindow_win.h"

namespace {

// The two pictures' colours. Neither is grey, and black mixed into either keeps its channels
// unequal, so the label tests below can tell the label's black and grey from the picture.
constexpr COLORREF kNormal = RGB(200, 30, 30);
constexpr COLORREF kLit = RGB(30, 160, 30);
// Consecutive on purpose: ButtonWindow works out each button's place from its ID's distance to the
// first.
constexpr int kButton1 = 301, kButton2 = 302;

UniqueBitmap Plain(COLORREF colour, int width, int height) {
    // A COLORREF holds red in its lowest byte, the painted pixels hold blue there, so the channels
    // change places: RGB(200, 30, 30) is 0x001E1EC8 as a COLORREF and becomes 0x00C81E1E.
    const std::uint32_t pixel = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
    return TestBitmaps::Painted(width, height, [pixel](int, int) { return pixel; });
}

// A popup with two picture buttons side by side, "Yes" at index 0 and "No" at index 1 of the
// vector. Each test makes its own, so no highlight or disabled state passes from one test to the
// next.
class ButtonWindow : public TSkinnedWindow {
public:
    ButtonWindow() {
        CreateParams params;
        params.className = L"QuillmereTestButtonWindow";
        params.caption = L"buttons";
        params.style = WS_POPUP | WS_CLIPCHILDREN;
        params.x = 150;
        params.y = 120;
        params.width = 350;
        params.height = 200;
        // ASSERT_TRUE cannot be used in a constructor, so a window that was not created ends the
        // test with an exception.
        if (!CreateHandle(params)) throw std::runtime_error("button window not created");
        SetBackground(Plain(RGB(230, 230, 230), 350, 200));
        for (int id : {kButton1, kButton2}) {
            TPictureButton::Spec spec;
            spec.id = id;
            // Gives x = 40 for ID 301 and x = 190 for ID 302. The second ends at 190 + 116 = 306,
            // inside the window's width of 350, and the gap between the two is 34 pixels.
            spec.x = 40 + (id - kButton1) * 150;
            spec.y = 150;
            spec.width = 116;
            spec.height = 26;
            spec.label = id == kButton1 ? L"Yes" : L"No";
            spec.font = Fonts().Get({L"Verdana", 12, TFontSpec::Unit::pixels, true, false});
            // Both pictures have exactly the button's size, so the pixel tests can expect picture
            // or label at every place.
            buttons.push_back(std::make_unique<TPictureButton>(Handle(), spec, Plain(kNormal, 116, 26),
                                                               Plain(kLit, 116, 26)));
        }
        // Shown without being activated; only the test that uses real mouse input asks for the
        // foreground.
        ShowWindow(Handle(), SW_SHOWNA);
        UpdateWindow(Handle());
    }
    // As a member of the derived class this is destroyed before the TSkinnedWindow base, so the
    // buttons go before their parent does.
    std::vector<std::unique_ptr<TPictureButton>> buttons;
};

// The colour the button paints at its corner, where no label reaches.
COLORREF PaintedCorner(const TPictureButton& button) {
    // The order of these three matters: they are destroyed in reverse, so the selection's scope
    // ends before the bitmap and the DC it refers to are gone.
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    UniqueBitmap canvas(Plain(RGB(0, 0, 0), 116, 26));
    SelectScope selected(dc.Get(), canvas.Get());
    // The button draws into this DC during the call, so the result does not depend on what is
    // visible on the screen or on a paint still pending.
    SendMessageW(button.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
    return GetPixel(dc.Get(), 2, 2);
}

// Moves are sent rather than queued: each has been handled by the time its expectations run.
TEST(PictureButton, LightsUnderTheMouseAndGoesBackOverTheBackground) {
    ButtonWindow window;
    struct Move {
        const char* what;
        int over;  // 0: the background
        bool lit1, lit2;
    };
    // The rows build on each other, each starting from the highlight the one before left. The
    // third goes from button to button with no background between, so button 2's move alone must
    // put button 1 out.
    const Move moves[] = {
        {"onto button 1", 1, true, false},
        {"along button 1", 1, true, false},
        {"straight onto button 2", 2, false, true},
        {"onto the background", 0, false, false},
        {"back onto button 1", 1, true, false},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.what);
        HWND target = move.over == 0 ? window.Handle() : window.buttons[move.over - 1]->Handle();
        SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(window.buttons[0]->Highlighted(), move.lit1);
        EXPECT_EQ(window.buttons[1]->Highlighted(), move.lit2);
        EXPECT_EQ(PaintedCorner(*window.buttons[0]), move.lit1 ? kLit : kNormal);
        EXPECT_EQ(PaintedCorner(*window.buttons[1]), move.lit2 ? kLit : kNormal);
    }
}

TEST(PictureButton, ADisabledButtonNeverLightsUp) {
    ButtonWindow window;
    // Button 2 is lit first, so that the move over the disabled button has a highlight it could
    // wrongly take away.
    SendMessageW(window.buttons[1]->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EnableWindow(window.buttons[0]->Handle(), FALSE);
    // Sent straight to the button, since the system itself gives a disabled window no mouse input.
    SendMessageW(window.buttons[0]->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(window.buttons[0]->Highlighted());
    EXPECT_TRUE(window.buttons[1]->Highlighted()) << "the move over the disabled button changes nothing";

    // Lit when it goes disabled: back to normal at once.
    EnableWindow(window.buttons[0]->Handle(), TRUE);
    SendMessageW(window.buttons[0]->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    ASSERT_TRUE(window.buttons[0]->Highlighted());
    // EnableWindow sends WM_ENABLE before it returns, so the highlight can be checked without
    // running a message loop.
    EnableWindow(window.buttons[0]->Handle(), FALSE);
    EXPECT_FALSE(window.buttons[0]->Highlighted());
    EXPECT_EQ(PaintedCorner(*window.buttons[0]), kNormal);
}

TEST(PictureButton, ADisabledButtonDrawsItsLabelGreyed) {
    ButtonWindow window;
    // Counts the label's pixels by colour, as (black, grey). The canvas starts black, so a part
    // the button left unpainted would count as black too.
    auto labelColours = [&](const TPictureButton& button) {
        UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
        UniqueBitmap canvas(Plain(RGB(0, 0, 0), 116, 26));
        SelectScope selected(dc.Get(), canvas.Get());
        SendMessageW(button.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
        int black = 0, grey = 0;
        for (int y = 0; y < 26; ++y) {
            for (int x = 0; x < 116; ++x) {
                const COLORREF colour = GetPixel(dc.Get(), x, y);
                if (colour == RGB(0, 0, 0)) ++black;
                // Anti-aliased edges lie between the label's colour and the
                // picture's; the strokes' core is the label's colour itself.
                if (GetRValue(colour) == GetGValue(colour) && GetGValue(colour) == GetBValue(colour) &&
                    GetRValue(colour) > 100 && GetRValue(colour) < 180)
                    ++grey;
            }
        }
        return std::pair<int, int>(black, grey);
    };
    const auto enabled = labelColours(*window.buttons[0]);
    EXPECT_GT(enabled.first, 0) << "a black label";
    // Even the blurred edges give none: halfway between black and the picture is about (100, 15,
    // 15), which is not grey.
    EXPECT_EQ(enabled.second, 0);

    EnableWindow(window.buttons[0]->Handle(), FALSE);
    const auto disabled = labelColours(*window.buttons[0]);
    // With a canvas that began black, this also shows that the picture covers all of it.
    EXPECT_EQ(disabled.first, 0) << "no black left";
    EXPECT_GT(disabled.second, 0) << "a grey label";
}

TEST(PictureButton, TheLabelIsTheWindowTextDrawnOnThePicture) {
    ButtonWindow window;
    wchar_t text[16]{};
    GetWindowTextW(window.buttons[0]->Handle(), text, 16);
    EXPECT_EQ(std::wstring(text), L"Yes");

    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    UniqueBitmap canvas(Plain(RGB(0, 0, 0), 116, 26));
    SelectScope selected(dc.Get(), canvas.Get());
    SendMessageW(window.buttons[0]->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.Get()), PRF_CLIENT);
    bool textInTheMiddle = false, textAtTheEdge = false;
    for (int y = 0; y < 26; ++y) {
        for (int x = 0; x < 116; ++x) {
            // Anything that is not the picture's colour counts as label. The middle is columns 41
            // to 75, around the centre of 116 at 58; the rest is edge.
            if (GetPixel(dc.Get(), x, y) == kNormal) continue;
            (x > 40 && x < 76 ? textInTheMiddle : textAtTheEdge) = true;
        }
    }
    EXPECT_TRUE(textInTheMiddle) << "the label is drawn, centred";
    EXPECT_FALSE(textAtTheEdge);
}

TEST(PictureButton, AClickReachesTheHandlerOfItsId) {
    ButtonWindow window;
    std::vector<int> clicked;
    window.OnCommand(kButton1, [&](UINT code) { if (code == BN_CLICKED) clicked.push_back(kButton1); });
    window.OnCommand(kButton2, [&](UINT code) { if (code == BN_CLICKED) clicked.push_back(kButton2); });

    // BM_CLICK is handled within the call, so the result is there at once. Only button 2's ID may
    // turn up.
    SendMessageW(window.buttons[1]->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicked, std::vector<int>{kButton2});

    // With the mouse, through the input queue.
    clicked.clear();
    // Injected mouse input goes to whatever window lies under the cursor, so the test window
    // should be in front.
    SetForegroundWindow(window.Handle());
    RECT place{};
    GetWindowRect(window.buttons[0]->Handle(), &place);
    SetCursorPos((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    // Press and release go in one SendInput call, so no other input can come between them. Without
    // a move flag they act where the cursor stands.
    INPUT clicks[2]{};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ASSERT_EQ(SendInput(2, clicks, sizeof(INPUT)), 2u);
    // The click arrives only when this thread handles its messages. Waits of 50 ms, 200 times at
    // most, limit the waiting to about ten seconds, and it ends as soon as a click is recorded.
    for (int round = 0; round < 200 && clicked.empty(); ++round) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        TApplication::Instance().ProcessMessages();
    }
    EXPECT_EQ(clicked, std::vector<int>{kButton1});
    EXPECT_TRUE(window.buttons[0]->Highlighted()) << "the mouse on its way lit it";
}


TEST(PictureButton, AScreenReaderHearsAPushButtonByItsLabelUnavailableWhileDisabled) {
    ButtonWindow window;
    std::vector<int> clicked;
    window.OnCommand(kButton2, [&](UINT code) { if (code == BN_CLICKED) clicked.push_back(kButton2); });
    // The same reader serves to the end, so the later checks show that state and name are read
    // anew and not kept from the start.
    const AccessibleReader reader(window.buttons[1]->Handle());
    ASSERT_TRUE(reader.Ok());
    EXPECT_EQ(reader.Role(), ROLE_SYSTEM_PUSHBUTTON);
    EXPECT_EQ(reader.Name(), L"No");
    EXPECT_EQ(reader.State() & STATE_SYSTEM_UNAVAILABLE, 0);

    // Its default action is a click, posted as the mouse's is.
    EXPECT_EQ(reader.DoDefaultAction(), S_OK);
    // The handler has not run yet when DoDefaultAction returns; this waits for it, at most 100
    // times 20 ms, about two seconds.
    for (int round = 0; round < 100 && clicked.empty(); ++round) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        TApplication::Instance().ProcessMessages();
    }
    EXPECT_EQ(clicked, std::vector<int>{kButton2});

    EnableWindow(window.buttons[1]->Handle(), FALSE);
    EXPECT_NE(reader.State() & STATE_SYSTEM_UNAVAILABLE, 0);
    EXPECT_NE(reader.DoDefaultAction(), S_OK) << "a disabled button does nothing";
    SetWindowTextW(window.buttons[1]->Handle(), L"Later");
    EXPECT_EQ(reader.Name(), L"Later") << "the name follows the label";

    // Once its window is gone, an object a reader kept says so.
    window.buttons[1].reset();
    // The reader outlives the button here; -1 is the answer expected in place of a role.
    EXPECT_EQ(reader.Role(), -1);
}

}  // namespace
