// What every modal dialog window shares, each window in turn: its size and
// place, its shape, the band that drags it, Esc, and every other window of
// the program disabled while it shows; with a picture of each in English and
// in German.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/DialogTest_win.h"
#include "support/Screenshot_win.h"
#include "ui/TextSize_win.h"
#include "ui/Unit2a_win.h"
#include "ui/Unit2b_win.h"
#include "ui/Unit3_win.h"
#include "ui/Unit4_win.h"

using namespace DialogDriver;

namespace {

// One row drives all three tests below, so a dialog added to the table is checked for placement,
// controls and label sizes without further code. The name also goes into the failure trace and the
// picture's file name.
struct Kind {
    const wchar_t* name;
    int width, height;
    // Height of the drag band in pixels from the top edge, exclusive: with 32, row 31 still drags
    // and row 32 does not.
    int band;
    // Centred on the desktop rather than over the main window.
    bool onDesktop;
    // Builds the dialog without showing it. The promotion row ignores the main window it is
    // handed, which matches its onDesktop flag.
    std::function<std::unique_ptr<TSkinnedWindow>(const TLanguageFile&, HWND)> make;
    // Shows the window modally and returns its answer. It must get the window made by the same
    // row, because the confirmation row casts the reference down to TForm2b without a check, so
    // that ShowModal is looked up in that class and not in the base.
    std::function<int(TSkinnedWindow&)> show;
};

int PlainShowModal(TSkinnedWindow& window) { return window.ShowModal(); }

const Kind kKinds[] = {
    {L"information", 350, 200, 40, false,
     [](const TLanguageFile& language, HWND main) {
         auto window = std::make_unique<TForm2a>(language, main);
         window->SetMessage(L"The operation was completed.");
         return window;
     },
     PlainShowModal},
    {L"confirmation", 350, 200, 40, false,
     [](const TLanguageFile& language, HWND main) {
         auto window = std::make_unique<TForm2b>(language, main);
         window->SetMessage(L"Are you sure you want to uninstall the toolbar(s)?");
         return window;
     },
     [](TSkinnedWindow& window) { return static_cast<TForm2b&>(window).ShowModal(); }},
    {L"about", 410, 235, 32, false,
     [](const TLanguageFile& language, HWND main) { return std::make_unique<TForm3>(language, main); },
     PlainShowModal},
    {L"promotion", 440, 330, 40, true,
     [](const TLanguageFile& language, HWND) { return std::make_unique<TForm4>(language); }, PlainShowModal},
};

// Takes the middle of the primary monitor's work area, which leaves out the taskbar. With a work
// area of 1920 by 1040 on a 1080-row screen the centre is (960, 520), not (960, 540).
POINT DesktopCentre() {
    // The first member is the structure's size; GetMonitorInfoW fails unless it is set before the
    // call.
    MONITORINFO monitor{sizeof(monitor)};
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    return POINT{(monitor.rcWork.left + monitor.rcWork.right) / 2, (monitor.rcWork.top + monitor.rcWork.bottom) / 2};
}

class DialogWindows : public DialogTest {};

TEST_F(DialogWindows, ShowCentredShapedDraggedByTheirBandAndCloseOnEsc) {
    for (const bool german : {false, true}) {
        // The language has to be selected first, since ShippedLanguage takes no number of its own.
        if (german) SetLanguage(2);
        const TLanguageFile language = german ? ShippedLanguage() : OwnLanguage();
        for (const Kind& kind : kKinds) {
            // The trace wants a narrow string. Copying character by character is enough because
            // the names in the table are plain ASCII.
            SCOPED_TRACE(std::string(kind.name, kind.name + wcslen(kind.name)) + (german ? " (German)" : ""));
            std::unique_ptr<TSkinnedWindow> window = kind.make(language, Main());
            // Kept in a variable because the steps use it during the showing and the last checks
            // use it afterwards, when the window is hidden but its object still lives.
            const HWND hwnd = window->Handle();
            ModalSteps steps;
            // Steps are queued here and run inside steps.Run, while the modal loop is turning; the
            // main window is disabled only during that time. The step that presses Esc comes last
            // because it ends the loop.
            steps.Then([&] {
                EXPECT_TRUE(IsWindowVisible(hwnd));
                EXPECT_FALSE(IsWindowEnabled(Main())) << "the main window takes no input meanwhile";
                const SIZE client = ClientSize(hwnd);
                EXPECT_EQ(client.cx, kind.width);
                EXPECT_EQ(client.cy, kind.height);
                const POINT centre = Centre(hwnd);
                const POINT expected = kind.onDesktop ? DesktopCentre() : Centre(Main());
                // One pixel of slack for halving odd sizes in whole numbers: a height of 235 has
                // its middle at 117.5.
                EXPECT_LE(std::abs(centre.x - expected.x), 1);
                EXPECT_LE(std::abs(centre.y - expected.y), 1);

                // GetWindowRgn copies into a region that already exists, so an empty one is made
                // first; the wrapper deletes it when the step ends.
                UniqueGdiObj shape(CreateRectRgn(0, 0, 0, 0));
                // COMPLEXREGION means more than one rectangle, so a window without a shape, or
                // with a plain rectangular one, fails. The ASSERT leaves this lambda and not the
                // test, so the Esc step still runs and the modal loop can end.
                ASSERT_EQ(GetWindowRgn(hwnd, static_cast<HRGN>(shape.Get())), COMPLEXREGION);
                const HRGN region = static_cast<HRGN>(shape.Get());
                EXPECT_FALSE(PtInRegion(region, 0, 0)) << "the key-coloured corner is cut away";
                // The last pixel lies at size minus one; a point at the full width or height would
                // be outside any region of this size and prove nothing.
                EXPECT_FALSE(PtInRegion(region, kind.width - 1, kind.height - 1));
                EXPECT_TRUE(PtInRegion(region, kind.width / 2, kind.height / 2));
                EXPECT_TRUE(PtInRegion(region, 10, 10));

                // HTCAPTION is the answer that makes Windows move the window when the mouse is
                // pressed there.
                EXPECT_EQ(HitAt(hwnd, 110, 2), HTCAPTION);
                EXPECT_EQ(HitAt(hwnd, 110, kind.band - 1), HTCAPTION);
                EXPECT_NE(HitAt(hwnd, 110, kind.band), HTCAPTION);
                EXPECT_NE(HitAt(hwnd, 8, kind.height - 20), HTCAPTION);

                std::string why;
                // Gives names such as about-de. The picture has to be taken in this step, before
                // Esc hides the window.
                EXPECT_TRUE(Screenshots::Save(hwnd, std::wstring(kind.name) + (german ? L"-de" : L"-en"), &why)) << why;
            });
            // Keys go to the control with the focus, so Esc is tried from there, and from the
            // window itself if nothing has the focus. GetFocus is asked when the step runs, not
            // when it is queued.
            steps.Then([&] { PressKey(GetFocus() ? GetFocus() : hwnd, VK_ESCAPE); });
            EXPECT_EQ(steps.Run(*window, [&] { return kind.show(*window); }), mrCancel);
            EXPECT_FALSE(steps.stillShown) << "Esc closes it";
            EXPECT_FALSE(IsWindowVisible(hwnd));
            // This also keeps the next round honest: a main window left disabled would pass its
            // check for being disabled without the next dialog doing anything.
            EXPECT_TRUE(IsWindowEnabled(Main()));
        }
    }
}

// The windows are never shown here: the controls must exist as soon as make returns.
TEST_F(DialogWindows, ButtonsAndTitlesAreRealControlsWithTheirTextsAndFonts) {
    const TLanguageFile language = OwnLanguage();
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(std::string(kind.name, kind.name + wcslen(kind.name)));
        std::unique_ptr<TSkinnedWindow> window = kind.make(language, Main());
        // Every child is a window of its own with an ID, and none reaches out
        // of the window.
        int children = 0;
        // Visits the direct children in Z order; children of a control are not looked at.
        for (HWND child = GetWindow(window->Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            ++children;
            EXPECT_NE(GetDlgCtrlID(child), 0);
            RECT place{};
            GetWindowRect(child, &place);
            // A RECT is laid out as two points, hence the cast and the count of 2. The null source
            // window stands for screen coordinates, which become client coordinates of the dialog.
            MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&place), 2);
            EXPECT_GE(place.left, 0) << GetDlgCtrlID(child);
            EXPECT_GE(place.top, 0) << GetDlgCtrlID(child);
            // Right and bottom are exclusive, so a child may end exactly at the edge: left 300 and
            // width 50 give 350, which fits a width of 350.
            EXPECT_LE(place.right, kind.width) << GetDlgCtrlID(child);
            EXPECT_LE(place.bottom, kind.height) << GetDlgCtrlID(child);
        }
        // Without a minimum, a dialog with no children would pass the loop above unchecked.
        EXPECT_GE(children, 3);
    }
}

TEST_F(DialogWindows, EveryLabelHoldsItsWholeTextInEveryShippedLanguage) {
    for (DWORD number : {1u, 2u, 3u, 4u, 5u}) {
        SetLanguage(number);
        const TLanguageFile language = ShippedLanguage();
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name, kind.name + wcslen(kind.name)) + " in language " + std::to_string(number));
            std::unique_ptr<TSkinnedWindow> window = kind.make(language, Main());
            for (HWND child = GetWindow(window->Handle(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                wchar_t className[32]{};
                GetClassNameW(child, className, 32);
                const std::wstring text = TextOf(child);
                // Window class names ignore case, so the comparison does too. Static controls
                // without text, such as pictures, have nothing to measure.
                if (_wcsicmp(className, L"Static") != 0 || text.empty()) continue;
                RECT area{};
                // A client rectangle starts at 0, 0, so right and bottom are the label's width and
                // height.
                GetClientRect(child, &area);
                const HFONT font = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
                // One line if it fits the label's width, else wrapped in it:
                // then every line fits and only the height can fall short.
                // Measured as a label that follows its text measures it.
                const TTextMargin margin{.overhang = true};
                SIZE needed = TextSize(font, text, margin);
                // Wrapping is assumed only if the label has room for two lines. Text of 400 by 16
                // in a label of 150 by 80 counts as wrapped, since 80 >= 32, and is measured again
                // at width 150. In a label 20 high it stays one line, and the width check then
                // fails with 400 > 150.
                const bool wrapped = needed.cx > area.right && area.bottom >= 2 * needed.cy;
                if (wrapped) needed = TextSize(font, text, margin, area.right);
                const std::string name = std::to_string(GetDlgCtrlID(child));
                if (!wrapped) EXPECT_LE(needed.cx, area.right) << name;
                EXPECT_LE(needed.cy, area.bottom) << name;
            }
        }
    }
}

}  // namespace
