// Labels and links on a skinned window: their text as window text, their size
// following the text, the picture showing through around the letters, links
// taking clicks while plain labels let the mouse through to the window.

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/Bitmaps_win.h"
#include "support/Screenshot_win.h"
#include "system/Handles_win.h"
#include "ui/SkinnedWindow_win.h"

namespace {

// Red is in the high byte here, while a COLORREF has it in the low byte (0xB4783C for this
// colour). Pixels read from the screen are therefore compared with RGB(60, 120, 180) and not with
// this constant.
constexpr std::uint32_t kBackground = 0x3C78B4;  // RGB(60, 120, 180)
constexpr int kPlain = 401, kLink = 402, kWrapped = 403;

// Sets up three labels in its constructor and shows itself, so that a test can read sizes, pixels
// and clicks at once. The title lies inside the 40-pixel drag band and has no size of its own, the
// link lies below the band, and the wrapped label has a fixed box.
class LabelWindow : public TSkinnedWindow {
public:
    LabelWindow() {
        CreateParams params;
        params.className = L"QuillmereTestLabelWindow";
        params.caption = L"labels";
        // A popup without a border has its client area at the window's corner, and clipping keeps
        // the window from painting over its labels.
        params.style = WS_POPUP | WS_CLIPCHILDREN;
        params.x = 160;
        params.y = 140;
        params.width = 350;
        params.height = 200;
        // A constructor cannot use ASSERT, so it throws, and no test goes on with a window that is
        // not there.
        if (!CreateHandle(params)) throw std::runtime_error("label window not created");
        SetBackground(TestBitmaps::Painted(350, 200, [](int, int) { return kBackground; }));
        SetDragBand(TDragBand{40});

        TLabelSpec plain;
        plain.id = kPlain;
        plain.x = 16;
        plain.y = 8;
        plain.text = L"Title";
        plain.font = {L"Arial", 16, TFontSpec::Unit::pixels, true, false};
        plain.colour = RGB(255, 255, 255);
        AddLabel(plain);

        TLabelSpec link;
        link.id = kLink;
        link.x = 20;
        link.y = 60;
        link.text = L"www.example.com";
        link.font = {L"Arial", 11, TFontSpec::Unit::pixels, false, true};
        link.colour = RGB(0, 0, 255);
        link.link = true;
        AddLabel(link);

        TLabelSpec wrapped;
        wrapped.id = kWrapped;
        wrapped.x = 20;
        wrapped.y = 90;
        wrapped.width = 150;
        wrapped.height = 80;
        wrapped.text = L"A longer text that needs more than one line in its box";
        wrapped.font = {L"Arial", 13, TFontSpec::Unit::pixels, true, false};
        wrapped.align = TLabelSpec::Align::centre;
        wrapped.wordWrap = true;
        wrapped.centreVertically = true;
        AddLabel(wrapped);

        // Shown without taking the activation. UpdateWindow then has the window painted at once
        // instead of when the message queue runs empty.
        ShowWindow(Handle(), SW_SHOWNA);
        UpdateWindow(Handle());
    }

    HWND Label(int id) const { return GetDlgItem(Handle(), id); }
};

// The buffer starts with a filler, so a call that wrote nothing could not pass for an empty text.
std::wstring TextOf(HWND control) {
    wchar_t text[256] = L"junk";
    GetWindowTextW(control, text, 256);
    return text;
}

RECT ClientPlace(HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The colours on screen inside `control`: whether any pixel has `colour`, and
// whether its top row, above the letters, is the window's picture.
struct Painted {
    bool hasColour = false;
    bool cornerIsBackground = true;
};
// Reads the real screen, so the window must be visible and uncovered, and painting must have
// settled first. A single pixel of exactly the letter colour is enough, because smoothed edges
// have mixed colours; the background test looks at the top row alone.
Painted LookAt(HWND control, COLORREF colour) {
    Screenshots::Settle(GetParent(control));
    RECT rect{};
    GetWindowRect(control, &rect);
    HDC screen = GetDC(nullptr);
    Painted seen;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            const COLORREF pixel = GetPixel(screen, x, y);
            if (pixel == colour) seen.hasColour = true;
            if (y == rect.top && pixel != RGB(60, 120, 180)) seen.cornerIsBackground = false;
        }
    }
    ReleaseDC(nullptr, screen);
    return seen;
}

TEST(Label, CarriesItsTextAndTakesItsSize) {
    LabelWindow window;
    EXPECT_EQ(TextOf(window.Label(kPlain)), L"Title");
    const RECT before = ClientPlace(window.Label(kPlain));
    EXPECT_EQ(before.left, 16);
    EXPECT_EQ(before.top, 8);
    EXPECT_GT(before.right - before.left, 20);

    window.SetLabelText(kPlain, L"A much longer title");
    const RECT longer = ClientPlace(window.Label(kPlain));
    EXPECT_EQ(TextOf(window.Label(kPlain)), L"A much longer title");
    EXPECT_EQ(longer.left, 16);
    // "Title" has 5 characters and the new text 19, so more than double the width is a safe bound
    // without knowing the font's exact measures.
    EXPECT_GT(longer.right - longer.left, 2 * (before.right - before.left));

    // A box of a given size keeps it whatever the text.
    window.SetLabelText(kWrapped, L"Short");
    const RECT box = ClientPlace(window.Label(kWrapped));
    EXPECT_EQ(box.right - box.left, 150);
    EXPECT_EQ(box.bottom - box.top, 80);
}

TEST(Label, ThePictureShowsAroundTheLetters) {
    LabelWindow window;
    const Painted title = LookAt(window.Label(kPlain), RGB(255, 255, 255));
    EXPECT_TRUE(title.hasColour);
    EXPECT_TRUE(title.cornerIsBackground);

    // Disabling must take the blue out of the letters and still leave the picture around them;
    // enabling again must bring the blue back.
    EnableWindow(window.Label(kLink), FALSE);
    const Painted disabled = LookAt(window.Label(kLink), RGB(0, 0, 255));
    EXPECT_FALSE(disabled.hasColour);
    EXPECT_TRUE(disabled.cornerIsBackground);
    EnableWindow(window.Label(kLink), TRUE);
    EXPECT_TRUE(LookAt(window.Label(kLink), RGB(0, 0, 255)).hasColour);

    std::string why;
    EXPECT_TRUE(Screenshots::Save(window.Handle(), L"labels", &why)) << why;
}

TEST(Label, PlainLabelsLetTheMouseThroughAndLinksTakeClicks) {
    LabelWindow window;
    // The title lies in the drag band: pressing on it drags the window.
    EXPECT_EQ(SendMessageW(window.Label(kPlain), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    RECT title{};
    GetWindowRect(window.Label(kPlain), &title);
    // The point is client (18, 10), over the title and within the band's 40 rows. It is sent to
    // the window directly, as Windows would do after the label answered HTTRANSPARENT.
    EXPECT_EQ(SendMessageW(window.Handle(), WM_NCHITTEST, 0, MAKELPARAM(title.left + 2, title.top + 2)), HTCAPTION);

    int clicks = 0;
    // STN_CLICKED is 0, so the variable starts at another value; otherwise a code that was never
    // passed would look right.
    UINT code = 0xFFFF;
    window.OnCommand(kLink, [&](UINT c) {
        ++clicks;
        code = c;
    });
    HWND link = window.Label(kLink);
    EXPECT_EQ(SendMessageW(link, WM_NCHITTEST, 0, 0), HTCLIENT);
    // Press and release make one click, and the handler must run once for the pair. The positions
    // are in the link's own client coordinates.
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(code, static_cast<UINT>(STN_CLICKED));

    // The hand over a link, the window's own cursor elsewhere.
    EXPECT_TRUE(SendMessageW(window.Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(link),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    // System cursors are shared, so loading the hand again gives the same handle and the two can
    // be compared.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
}

}  // namespace
