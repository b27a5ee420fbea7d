// The main window of the real quillmere.exe: its place, shape and controls,
// the drag band, the hover pictures, its texts from the language files, the
// registry defaults it writes, and its Close and Minimize commands, driven
// with the real mouse.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/MainWindowLayout_win.h"
#include "app/Unit1_win.h"
#include "support/Screenshot_win.h"
#include "support/TempFolder_win.h"
#include "support/MainWindowRun_win.h"

using namespace MainWindowTesting;
using RawRegistry::View;
namespace Layout = MainWindowLayout;

namespace {

// The screen's pixels over the window, less a 3-pixel edge: the About and
// Minimize buttons overlap by 2 pixels.
std::vector<std::uint8_t> ScreenPixels(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    // Takes 3 pixels off each side, so a control 40 wide and 20 high gives 34 by 14 pixels.
    InflateRect(&rect, -3, -3);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = GetDC(nullptr);
    UniqueMemoryDc memory(CreateCompatibleDC(screen));
    BITMAPINFO info{};
    // The negative height puts the top row first. At 32 bits a pixel the rows need no padding, so
    // width * height * 4 is the exact size in bytes.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    UniqueGdiObj bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    HGDIOBJ old = SelectObject(memory.Get(), bitmap.Get());
    // Copies from the screen and not from the window, so the result is what is really seen there,
    // with anything that covers the control.
    BitBlt(memory.Get(), 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // The bitmap is declared after the memory DC and so destroyed before it. GDI does not delete a
    // bitmap that is still selected, so it has to come out here.
    SelectObject(memory.Get(), old);
    ReleaseDC(nullptr, screen);
    const auto* first = static_cast<const std::uint8_t*>(bits);
    // The pixels belong to the bitmap and go with it at the end of the function, so the caller
    // gets a copy.
    return std::vector<std::uint8_t>(first, first + width * height * 4);
}

// The tests start the real program and read its state from outside, through window handles,
// messages, screen pixels and the registry. A MainWindowRun made in a test body ends before
// places_, so what was set up for the program outlasts it.
class MainWindowTest : public ::testing::Test {
protected:
    ProgramPlaces places_;
};

TEST_F(MainWindowTest, SitsCentredInItsShapeWithEveryControlInPlace) {
    MainWindowRun run(ProgramUnderTest());
    HWND window = run.Window();
    ASSERT_TRUE(window);

    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 639);
    EXPECT_EQ(client.bottom, 659);
    RECT bounds{};
    GetWindowRect(window, &bounds);
    // Half of an odd rest can be rounded either way, hence the tolerance: on a screen 1920 wide,
    // 1920 - 639 = 1281 and half of that is 640.5.
    EXPECT_NEAR(bounds.left, (GetSystemMetrics(SM_CXSCREEN) - 639) / 2, 1);
    EXPECT_NEAR(bounds.top, (GetSystemMetrics(SM_CYSCREEN) - 659) / 2, 1);
    EXPECT_EQ(WindowText(window), L"Quillmere");

    // GetWindowRgn fills a region that already exists, so an empty one is made for it. It returns
    // ERROR for a window without a region, which would be a plain rectangle.
    UniqueGdiObj shape(CreateRectRgn(0, 0, 0, 0));
    ASSERT_NE(GetWindowRgn(window, static_cast<HRGN>(shape.Get())), ERROR) << "the background gives the shape";
    const HRGN region = static_cast<HRGN>(shape.Get());
    EXPECT_FALSE(PtInRegion(region, 0, 0)) << "a corner is cut";
    // The last pixel of a window of 639 by 659, as region points count from 0 at the window's top
    // left.
    EXPECT_FALSE(PtInRegion(region, 638, 658)) << "a corner is cut";
    EXPECT_TRUE(PtInRegion(region, 10, 10));
    // The middle of the window: 639 / 2 is 319 and 659 / 2 is 329.
    EXPECT_TRUE(PtInRegion(region, 319, 329));

    struct Control {
        const char* name;
        int id;
        Layout::Place place;  // a width of 0 follows the text
    };
    const Control controls[] = {
        {"ActionLabel", TForm1::kActionLabel, Layout::kActionLabel},
        {"InfoLabel1", TForm1::kInfoLabel1, Layout::kInfoLabel1},
        {"LogoImage", TForm1::kLogoImage, Layout::kLogoImage},
        {"PromoLabel2", TForm1::kPromoLabel2, Layout::kPromoLabel2},
        {"InfoLabel2", TForm1::kInfoLabel2, Layout::kInfoLabel2},
        {"lvToolbarList", TForm1::kLvToolbarList, Layout::kToolbarList},
        {"Label1", TForm1::kLabel1, Layout::kLabel1},
        {"Label2", TForm1::kLabel2, Layout::kLabel2},
        {"Button1", TForm1::kButton1, Layout::kButton1},
        {"Button2", TForm1::kButton2, Layout::kButton2},
        {"TopButton1", TForm1::kTopButton1, Layout::kTopButton1},
        {"TopButton2", TForm1::kTopButton2, Layout::kTopButton2},
        {"TopButton3", TForm1::kTopButton3, Layout::kTopButton3},
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name);
        HWND child = run.Control(control.id);
        ASSERT_TRUE(child);
        EXPECT_TRUE(IsWindowVisible(child));
        const RECT at = PlaceIn(window, child);
        EXPECT_EQ(at.left, control.place.x);
        EXPECT_EQ(at.top, control.place.y);
        // A size of 0 in the layout is not compared, since the control then takes its size from
        // its text.
        if (control.place.width) EXPECT_EQ(at.right - at.left, control.place.width);
        if (control.place.height) EXPECT_EQ(at.bottom - at.top, control.place.height);
    }
    EXPECT_EQ(run.Text(TForm1::kActionLabel), L"Quillmere");
    EXPECT_EQ(run.Text(TForm1::kPromoLabel1), L"Want more performance? Try");
    EXPECT_EQ(run.Text(TForm1::kPromoLabel2), L"Zephyrix");
    EXPECT_EQ(run.Text(TForm1::kPromoLabel3), L"software!");
    // The first scan has given its total by now.
    EXPECT_TRUE(run.Scanned());
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // text begins with the words and leaves the number open.
    EXPECT_EQ(run.Text(TForm1::kInfoLabel2).rfind(L"Total: ", 0), 0u) << run.Text(TForm1::kInfoLabel2);
    EXPECT_EQ(run.Text(TForm1::kInfoLabel1).rfind(L"Fed up with toolbars", 0), 0u);
    // The promotion line reads as one sentence: one space before and after the link.
    {
        TFontCache fonts;
        UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
        // Declared after the cache and the DC, so the font is taken out of the DC again before
        // either is destroyed.
        SelectScope selected(dc.Get(), fonts.Get(Layout::PromoFont()));
        auto width = [&](const std::wstring& text) {
            SIZE size{};
            GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
            return static_cast<int>(size.cx);
        };
        const RECT promo1 = PlaceIn(window, run.Control(TForm1::kPromoLabel1));
        const RECT promo2 = PlaceIn(window, run.Control(TForm1::kPromoLabel2));
        const RECT promo3 = PlaceIn(window, run.Control(TForm1::kPromoLabel3));
        EXPECT_EQ(promo1.top, 111);
        EXPECT_EQ(promo3.top, 111);
        // The gap is measured in the labels' own font: the first label's left edge, plus its text,
        // plus one space, must give the link's left edge. One pixel is allowed for widths measured
        // in separate pieces.
        EXPECT_NEAR(promo1.left + width(L"Want more performance? Try") + width(L" "), promo2.left, 1);
        EXPECT_NEAR(promo2.left + width(L"Zephyrix") + width(L" "), promo3.left, 1);
    }

    HWND logo = run.Control(TForm1::kLogoImage);
    // The reply is the picture's handle, and 0 when the control has none.
    EXPECT_TRUE(SendMessageW(logo, STM_GETIMAGE, IMAGE_BITMAP, 0)) << "the logo picture";

    HWND list = run.Control(TForm1::kLvToolbarList);
    wchar_t kind[64] = {};
    GetClassNameW(list, kind, 64);
    EXPECT_EQ(std::wstring(kind), WC_LISTVIEWW);
    const LONG style = GetWindowLongW(list, GWL_STYLE);
    EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
    EXPECT_TRUE(style & LVS_NOCOLUMNHEADER);
    const LRESULT extended = SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    EXPECT_TRUE(extended & LVS_EX_CHECKBOXES);
    EXPECT_TRUE(extended & LVS_EX_GRIDLINES);
    EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 575);
    // The list answers 0 for a column it does not have. These messages carry plain numbers both
    // ways, so they work across processes, which a message with a pointer to a structure of this
    // process would not.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 0) << "one column";
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);

    std::string why;
    EXPECT_TRUE(Screenshots::Save(window, L"main-window-english", &why)) << why;
}

// Asks the window what lies at a point instead of dragging it. When the answer is HTCAPTION,
// Windows itself moves the window with the mouse.
TEST_F(MainWindowTest, TheTitleBandLeftOfTheTopButtonsDragsTheWindow) {
    MainWindowRun run(ProgramUnderTest());
    HWND window = run.Window();
    ASSERT_TRUE(window);
    RECT bounds{};
    GetWindowRect(window, &bounds);
    struct Point {
        int x, y;
        bool drags;
    };
    // The points lie close to the band's edges: at x 561 the window still drags and at 562 it does
    // not; y 28 is inside and y 30 below it.
    for (Point p : {Point{600, 10, false}, Point{100, 10, true}, Point{100, 30, false}, Point{561, 28, true},
                    Point{562, 10, false}}) {
        const LRESULT hit =
            SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(bounds.left + p.x, bounds.top + p.y));
        EXPECT_EQ(hit == HTCAPTION, p.drags) << p.x << ", " << p.y << ": " << hit;
    }
}

TEST_F(MainWindowTest, ButtonsLightUnderTheMouseAndGoBackOverTheBackground) {
    // A toolbar to find: an empty scan would turn the Uninstall button off.
    places_.Seed().Key(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QMTest Hover Toolbar",
                       View::Default32, {{L"DisplayName", L"QMTest Hover Toolbar"}, {L"UninstallString", L"c:\\none.exe"}});
    MainWindowRun run(ProgramUnderTest());
    // Shows that the scan found the seeded toolbar. A disabled button would never light up, and
    // the step for it below would wait in vain.
    ASSERT_TRUE(IsWindowEnabled(run.Control(TForm1::kButton1)));
    HWND window = run.Window();
    ASSERT_TRUE(window);
    // The positions in this array are used as numbers below: 3 is the Uninstall button, 4 the
    // Close button.
    const int ids[] = {TForm1::kTopButton1, TForm1::kTopButton2, TForm1::kTopButton3, TForm1::kButton1,
                       TForm1::kButton2};
    RECT bounds{};
    GetWindowRect(window, &bounds);
    auto toBackground = [&] {
        MoveMouse(bounds.left + 320, bounds.top + 600);
        Settle(window);
    };
    // The mouse may stand over a button when the program starts, so it is moved away before the
    // normal pictures are taken; otherwise a lit one would count as normal.
    toBackground();
    std::vector<std::vector<std::uint8_t>> normal;
    for (int id : ids) normal.push_back(ScreenPixels(run.Control(id)));
    // Any pixel that differs from the normal picture counts as lit.
    auto lit = [&](size_t index) { return ScreenPixels(run.Control(ids[index])) != normal[index]; };
    auto onto = [&](int index) {
        const POINT at = CentreOf(run.Control(ids[index]));
        // Two steps, so that the move is seen over the button itself.
        MoveMouse(at.x - 3, at.y + 2);
        MoveMouse(at.x, at.y);
        Settle(window);
    };
    // All five as expected at one moment: the window may pass through
    // another state while it catches up with the mouse.
    auto expectOnlyLit = [&](int index) {
        // One character for each button: with the mouse on the Uninstall button the text must be
        // 00010, and for index -1, over the background, 00000.
        std::string seen;
        // Every try takes new pictures of all five buttons, and the last one seen goes into the
        // message when the time runs out.
        const bool reached = WaitUntil(
            [&] {
                seen.clear();
                for (size_t i = 0; i < std::size(ids); ++i) seen += lit(i) ? '1' : '0';
                std::string wanted(std::size(ids), '0');
                if (index >= 0) wanted[static_cast<size_t>(index)] = '1';
                return seen == wanted;
            },
            5000);
        EXPECT_TRUE(reached) << "lit: " << seen << ", wanted only button " << index;
    };

    // Does not go over the background in between, so each button also has to go dark when the next
    // one lights up. The loop ends on the Close button, where the step after it begins.
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        onto(index);
        expectOnlyLit(index);
    }
    SCOPED_TRACE("straight from the Close button onto the Uninstall button");
    onto(3);
    expectOnlyLit(3);
    toBackground();
    expectOnlyLit(-1);

    // Out of the window straight from a button: it stays lit until the mouse
    // is next over the background.
    onto(4);
    // 30 pixels right of the window's edge, so on the way out the mouse need not come to rest over
    // the background.
    MoveMouse(bounds.right + 30, bounds.bottom - 30);
    Settle(window);
    expectOnlyLit(4);
    toBackground();
    expectOnlyLit(-1);
}

TEST_F(MainWindowTest, StartUpWritesTheLayersValueAndThePromotionDefaultOnce) {
    const std::wstring program = ProgramUnderTest();
    {
        MainWindowRun run(program);
        ASSERT_TRUE(run.Window());
        auto layers = RawRegistry::GetValue(HKEY_CURRENT_USER, kLayersKey, program, View::Default32);
        ASSERT_TRUE(layers) << "the value is named by the program's full path";
        EXPECT_EQ(layers->type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(layers->data.data())),
                  L"RUNASADMIN ELEVATECREATEPROCESS");
        // The default goes under the company key; the product key, which decides whether the
        // promotion is shown on Close, must stay without the value.
        auto ads = RawRegistry::GetValue(HKEY_CURRENT_USER, kCompanyKey, kShowAds, View::Default32);
        ASSERT_TRUE(ads);
        EXPECT_EQ(ads->type, static_cast<DWORD>(REG_DWORD));
        // A DWORD is stored with its lowest byte first, so 1 is the bytes 1, 0, 0, 0.
        EXPECT_EQ(ads->data, (std::vector<BYTE>{1, 0, 0, 0}));
        EXPECT_FALSE(RawRegistry::GetValue(HKEY_CURRENT_USER, kProductKey, kShowAds, View::Default32))
            << "the product key is the promotion window's";
        // The first program is stopped before the values are changed, so that it and the second
        // run are not at work on them together.
        run.Process().Stop();
    }
    // Values the user changed stay as they are.
    RawRegistry::SetString(HKEY_CURRENT_USER, kLayersKey, program, L"~ HIGHDPIAWARE", View::Default32);
    RawRegistry::SetDword(HKEY_CURRENT_USER, kCompanyKey, kShowAds, 0, View::Default32);
    MainWindowRun again(program);
    ASSERT_TRUE(again.Window());
    auto layers = RawRegistry::GetValue(HKEY_CURRENT_USER, kLayersKey, program, View::Default32);
    ASSERT_TRUE(layers);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(layers->data.data())), L"~ HIGHDPIAWARE");
    auto ads = RawRegistry::GetValue(HKEY_CURRENT_USER, kCompanyKey, kShowAds, View::Default32);
    ASSERT_TRUE(ads);
    EXPECT_EQ(ads->data, (std::vector<BYTE>{0, 0, 0, 0}));
}

// A copy of the program in a folder of the test's own, with the language
// files the case asks for.
class MainWindowTextsTest : public MainWindowTest {
protected:
    // Writes the files beside the copy, where the program looks for its languages. Files left out
    // of the list are missing for the program too, as it runs from a folder of the test's own.
    std::wstring ProgramWith(const std::vector<std::pair<std::wstring, std::wstring>>& files) {
        const std::wstring copy = folder_.Str() + L"\\quillmere.exe";
        // TRUE makes the copy fail when the file is already there, so this works once for each
        // folder_.
        EXPECT_TRUE(CopyFileW(ProgramUnderTest().c_str(), copy.c_str(), TRUE));
        for (const auto& [name, text] : files) WriteUnicodeIni(folder_.Path() / name, text);
        return places_.Program(copy);
    }
    // Takes a value of any type, so a test can also store a text where the program expects a
    // number.
    void SetLanguage(const MachineSeed::Value& value) {
        places_.Seed().ForeignValue(HKEY_CURRENT_USER, kCompanyKey, L"Language", value, View::Default32);
    }

    TempFolder folder_;
};

TEST_F(MainWindowTextsTest, CaptionsComeFromTheChosenFileOrTheirDefaults) {
    const std::wstring english =
        L"[General]\r\nUninstall=Remove them\r\nClose=Quit\r\nSelectAll=Every one\r\nDeSelectAll=None\r\n";
    // Leaves out SelectAll on purpose. The caption must then be the built-in "Select all" and not
    // "Every one" from the English file, which lies beside it.
    const std::wstring germanWithoutSelectAll =
        L"[General]\r\nUninstall=Entfernen\r\nClose=Schließen\r\nDeSelectAll=Keine\r\n";
    struct Case {
        const char* what;
        std::optional<MachineSeed::Value> language;
        bool files;
        std::wstring uninstall, close, selectAll, deselectAll;
    };
    // The number 2 chooses German. With 6, or with 2 stored as text, the program takes the English
    // file and not its built-in captions. The case without a value comes first, because the others
    // write one to the same place.
    const Case cases[] = {
        {"no language file at all", std::nullopt, false, L"Uninstall", L"Close", L"Select all", L"Deselect all"},
        {"German, a key missing", MachineSeed::Value{DWORD{2}}, true, L"Entfernen", L"Schließen", L"Select all",
         L"Keine"},
        {"a number out of range", MachineSeed::Value{DWORD{6}}, true, L"Remove them", L"Quit", L"Every one", L"None"},
        {"a text holding 2", MachineSeed::Value{std::wstring(L"2")}, true, L"Remove them", L"Quit", L"Every one",
         L"None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that no language file is left over from the one before.
        TempFolder folder;
        const std::wstring copy = folder.Str() + L"\\quillmere.exe";
        ASSERT_TRUE(CopyFileW(ProgramUnderTest().c_str(), copy.c_str(), TRUE));
        places_.Program(copy);
        if (c.files) {
            WriteUnicodeIni(folder.Path() / L"English.ini", english);
            WriteUnicodeIni(folder.Path() / L"German.ini", germanWithoutSelectAll);
        }
        if (c.language) SetLanguage(*c.language);
        MainWindowRun run(copy);
        ASSERT_TRUE(run.Window());
        EXPECT_EQ(run.Text(TForm1::kButton1), c.uninstall);
        EXPECT_EQ(run.Text(TForm1::kButton2), c.close);
        EXPECT_EQ(run.Text(TForm1::kLabel1), c.selectAll);
        EXPECT_EQ(run.Text(TForm1::kLabel2), c.deselectAll);
        run.Process().Stop();
        // Windows does not delete a program file while it runs, so the process has to be gone
        // before the folder's turn comes at the end of the pass.
        ASSERT_TRUE(run.Process().WaitForExit(5000));
    }
}

TEST_F(MainWindowTextsTest, AnEmptyValueGivesAnEmptyCaption) {
    // An empty value is not a missing key: Close and SelectAll are there without text, the second
    // as a pair of quotes, and give empty captions, while Uninstall is missing and gets its
    // built-in text.
    const std::wstring program = ProgramWith({{L"English.ini", L"[General]\r\nClose=\r\nSelectAll=\"\"\r\n"}});
    MainWindowRun run(program);
    ASSERT_TRUE(run.Window());
    EXPECT_EQ(run.Text(TForm1::kButton2), L"");
    EXPECT_EQ(run.Text(TForm1::kLabel1), L"");
    EXPECT_EQ(run.Text(TForm1::kButton1), L"Uninstall");
}

TEST_F(MainWindowTest, GermanShippedFileGivesGermanCaptions) {
    // Set before the program starts, as the captions are checked on its first window. The program
    // runs from its usual place here, with the shipped files and not with ones written by the
    // test.
    places_.Seed().ForeignValue(HKEY_CURRENT_USER, kCompanyKey, L"Language", DWORD{2}, View::Default32);
    MainWindowRun run(ProgramUnderTest());
    ASSERT_TRUE(run.Window());
    EXPECT_EQ(run.Text(TForm1::kButton1), L"Entfernen");
    EXPECT_EQ(run.Text(TForm1::kButton2), L"Schließen");
    std::string why;
    EXPECT_TRUE(Screenshots::Save(run.Window(), L"main-window-german", &why)) << why;
}

TEST_F(MainWindowTest, CloseWithoutThePromotionEndsTheProgram) {
    // Closing ends the process, so each button gets a run of its own. The product key holds no
    // value that asks for the promotion, so no other window has to be closed first.
    for (int id : {TForm1::kButton2, TForm1::kTopButton3}) {
        SCOPED_TRACE(id);
        MainWindowRun run(ProgramUnderTest());
        ASSERT_TRUE(run.Window());
        Click(run.Control(id));
        EXPECT_EQ(run.Process().WaitForExit(10000), std::optional<DWORD>(0));
    }
}

TEST_F(MainWindowTest, MinimizeKeepsTheTaskbarButton) {
    MainWindowRun run(ProgramUnderTest());
    HWND window = run.Window();
    ASSERT_TRUE(window);
    Click(run.Control(TForm1::kTopButton2));
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }, 5000));
    // A minimized window still counts as visible, so this tells minimizing from hiding, which
    // would take the taskbar button away.
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr) << "an unowned window keeps its taskbar button";
    EXPECT_TRUE(run.Process().Running());
}

}  // namespace
