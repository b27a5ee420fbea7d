// The About and promotion windows driven by clicks and keys: their texts,
// their links (caught before the shell), and the promotion window's check box
// with the one registry value it may write.

#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/AccessibleReader_win.h"
#include "support/DialogTest_win.h"
#include "support/RawRegistry_win.h"
#include "ui/DialogParts_win.h"
#include "ui/MakerSettings.h"
#include "ui/TextSize_win.h"
#include "ui/Unit3_win.h"
#include "ui/Unit4_win.h"

using namespace DialogDriver;
using RawRegistry::View;

namespace {

class AboutWindow : public DialogTest {};

// Fixture for tests that may touch the registry: SetUp makes the value absent, Written() reads
// back what a window stored, and Ticked() asks the check box itself.
class PromotionWindow : public DialogTest {
protected:
    void SetUp() override {
        // The base is set up first, because the inherited seed_ is used right after it.
        DialogTest::SetUp();
        // The product key as the test found it comes back at the end; the
        // value starts absent.
        seed_.Place(HKEY_CURRENT_USER, kProductKey, View::Default32);
        seed_.AbsentValue(HKEY_CURRENT_USER, kProductKey, L"ShowTessalineAds", View::Default32);
    }

    // An empty optional means the value does not exist, which the tests keep apart from a stored
    // 0. Key, name and view match those in SetUp, so both look at the same value.
    static std::optional<RawRegistry::Value> Written() {
        return RawRegistry::GetValue(HKEY_CURRENT_USER, kProductKey, L"ShowTessalineAds", View::Default32);
    }

    // BM_GETCHECK reads the control's own state, so the answer does not depend on what TForm4
    // remembers.
    bool Ticked(const TForm4& window) const {
        return SendMessageW(Control(window.Handle(), TForm4::kCheck1), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    static constexpr wchar_t kProductKey[] = L"SOFTWARE\\Tessaline\\Quillmere";
};

TEST_F(AboutWindow, ShowsTheVersionAndTheLinkCaptionsWithTheirEndings) {
    struct Case {
        const char* what;
        DWORD language;
        const wchar_t* file;
        const wchar_t* content;
        const wchar_t* title;
        const wchar_t* version;
        const wchar_t* internet;
        const wchar_t* support;
        const wchar_t* close;
    };
    // The window adds the endings to the file's texts: "Version=Release" becomes "Release 2.2",
    // and an empty "Support=" still leaves ":". The title is read from [Form1], so the third case,
    // which has only [About], keeps the default. The literals are cut after \x00DC and \x00DF
    // because a hex escape swallows each hex digit that follows, and the "b" and "e" of "ber" and
    // the "e" of "en" are such digits.
    const Case cases[] = {
        {"no language file", 0, nullptr, nullptr, L"About", L"Version 2.2", L"Internet:", L"Support:", L"Close"},
        {"a German file without an About section", 2, L"German.ini",
         L"[Form1]\r\nAbout=\x00DC" L"ber\r\n[Buttons]\r\nClose=Schlie\x00DF" L"en\r\n", L"\x00DC" L"ber",
         L"Version 2.2", L"Internet:", L"Support:", L"Schlie\x00DF" L"en"},
        {"a file with its own texts, one empty", 0, L"English.ini",
         L"[About]\r\nVersion=Release\r\nInternet=Web\r\nSupport=\r\n", L"About", L"Release 2.2", L"Web:", L":",
         L"Close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLanguage(c.language);
        if (c.file) WriteIni(c.file, c.content);
        TForm3 window(OwnLanguage(), Main());
        const HWND hwnd = window.Handle();
        EXPECT_EQ(TextOf(hwnd, TForm3::kActionLabel), c.title);
        EXPECT_EQ(TextOf(hwnd, TForm3::kVersionLabel), c.version);
        EXPECT_EQ(TextOf(hwnd, TForm3::kLabel3a), c.internet);
        EXPECT_EQ(TextOf(hwnd, TForm3::kLabel4a), c.support);
        EXPECT_EQ(TextOf(hwnd, TForm3::kButton1), c.close);
        // These four texts are the same in each case, whatever the language file holds.
        EXPECT_EQ(TextOf(hwnd, TForm3::kLabel1a), L"Quillmere");
        EXPECT_EQ(TextOf(hwnd, TForm3::kLabel1b), MakerSettings::kAboutNotice);
        EXPECT_EQ(TextOf(hwnd, TForm3::kLabel3b), L"https://www.tessaline.com");
        EXPECT_EQ(TextOf(hwnd, TForm3::kLabel4b), L"support@tessaline.com");
    }
}

TEST_F(AboutWindow, ItsLinksOpenTheMakersAddressesAndCloseLeavesItAsItWas) {
    TForm3 window(OwnLanguage(), Main());
    const HWND hwnd = window.Handle();
    ModalSteps steps;
    // Each click is a step of its own within one showing. The third step checks that the window is
    // still modal after both links, and only then closes it with the button, which gives mrOk.
    steps.Then([&] { Click(Control(hwnd, TForm3::kLabel3b)); });
    steps.Then([&] { Click(Control(hwnd, TForm3::kLabel4b)); });
    steps.Then([&] {
        EXPECT_TRUE(window.Modal()) << "a link leaves the window open";
        Click(Control(hwnd, TForm3::kButton1));
    });
    EXPECT_EQ(steps.Run(window, [&] { return window.ShowModal(); }), mrOk);
    EXPECT_FALSE(steps.stillShown);
    // The list is compared whole, so the order of the clicks, the owner window passed along and
    // the absence of further calls count too. The mail link gains a "mailto:" that its label does
    // not show.
    const std::vector<std::pair<HWND, std::wstring>> expected = {
        {hwnd, L"https://www.tessaline.com"}, {hwnd, L"mailto:support@tessaline.com"}};
    EXPECT_EQ(opened, expected);
}

TEST_F(AboutWindow, TheLinksCaptionsEndBeforeTheLinks) {
    SetLanguage(2);
    // No file is written here: the captions measured are those of ShippedLanguage() for language
    // 2.
    TForm3 window(ShippedLanguage(), Main());
    for (auto [caption, link] : {std::pair{TForm3::kLabel3a, TForm3::kLabel3b}, std::pair{TForm3::kLabel4a, TForm3::kLabel4b}}) {
        RECT captionPlace{}, linkPlace{};
        GetWindowRect(Control(window.Handle(), caption), &captionPlace);
        GetWindowRect(Control(window.Handle(), link), &linkPlace);
        // Both rectangles are in screen coordinates and can be compared directly. A RECT's right
        // edge is exclusive, so the strict comparison asks for at least one free column between
        // caption and link.
        EXPECT_LT(captionPlace.right, linkPlace.left);
    }
}

TEST_F(PromotionWindow, CloseWithTheBoxTickedWritesFalseAndEscWritesNothing) {
    struct Case {
        const char* what;
        bool tickByLabel;  // else the box itself
        int ticks;
        bool close;  // else Esc
        std::optional<DWORD> written;
    };
    // A value is written only when the box is ticked at the moment of Close. Two clicks on the
    // text give 2 % 2 = 0, an unticked box and no value; one click followed by Esc leaves the box
    // ticked but still writes nothing.
    const Case cases[] = {
        {"box ticked, Close", false, 1, true, DWORD{0}},
        {"ticked by its text, Close", true, 1, true, DWORD{0}},
        {"ticked and unticked, Close", true, 2, true, std::nullopt},
        {"not ticked, Close", false, 0, true, std::nullopt},
        {"box ticked, Esc", false, 1, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, not for each case, so a value written by the case
        // before has to go first.
        RawRegistry::DeleteValue(HKEY_CURRENT_USER, kProductKey, L"ShowTessalineAds", View::Default32);
        TForm4 window(OwnLanguage());
        const HWND hwnd = window.Handle();
        const HWND check = Control(hwnd, TForm4::kCheck1);
        // The first two start at the opposite of what is expected, so they fail if the first step
        // never runs.
        bool focusedAtFirst = false, tickedBefore = true, tickedAfter = false;
        ModalSteps steps;
        steps.Then([&] {
            focusedAtFirst = GetFocus() == check;
            tickedBefore = Ticked(window);
            // A click on the text must toggle the same box as a click on the box, so both routes
            // share the expectations below.
            for (int i = 0; i < c.ticks; ++i) Click(c.tickByLabel ? Control(hwnd, TForm4::kCheckLabel) : check);
        });
        steps.Then([&] {
            tickedAfter = Ticked(window);
            if (c.close)
                Click(Control(hwnd, TForm4::kButton1));
            else
                PressKey(GetFocus(), VK_ESCAPE);
        });
        EXPECT_EQ(steps.Run(window, [&] { return window.ShowModal(); }), c.close ? mrOk : mrCancel);
        EXPECT_FALSE(steps.stillShown);
        EXPECT_TRUE(focusedAtFirst) << "the check box holds the focus";
        EXPECT_FALSE(tickedBefore);
        EXPECT_EQ(tickedAfter, c.ticks % 2 == 1);
        const std::optional<RawRegistry::Value> value = Written();
        // Once this holds, a present value also means that c.written is set, so it can be
        // dereferenced below. ASSERT ends the test here otherwise.
        ASSERT_EQ(value.has_value(), c.written.has_value());
        if (value) {
            EXPECT_EQ(value->type, static_cast<DWORD>(REG_DWORD));
            // The size is asserted before the bytes are read as a DWORD, since a shorter value
            // would be read past its end.
            ASSERT_EQ(value->data.size(), sizeof(DWORD));
            EXPECT_EQ(*reinterpret_cast<const DWORD*>(value->data.data()), *c.written);
        }
    }
}

TEST_F(PromotionWindow, AScreenReaderHearsOneCheckBoxNamedByItsTextWithItsState) {
    TForm4 window(OwnLanguage());
    const HWND hwnd = window.Handle();
    // The box and the text beside it are the one check box.
    for (const int id : {TForm4::kCheck1, TForm4::kCheckLabel}) {
        SCOPED_TRACE(id);
        const AccessibleReader reader(Control(hwnd, id));
        ASSERT_TRUE(reader.Ok());
        EXPECT_EQ(reader.Role(), ROLE_SYSTEM_CHECKBUTTON);
        EXPECT_EQ(reader.Name(), L"Do not show this window again");
        // The click below leaves the box toggled for the next round, so the state is compared with
        // what it was at the start of the round, not with a fixed value.
        const bool ticked = Ticked(window);
        EXPECT_EQ((reader.State() & STATE_SYSTEM_CHECKED) != 0, ticked);
        // The click goes to the box even when the reader sits on the text, so the second round
        // shows that the text's object follows the box. SendMessageW returns after the click is
        // handled, so the state can be read at once.
        SendMessageW(Control(hwnd, TForm4::kCheck1), BM_CLICK, 0, 0);
        EXPECT_EQ((reader.State() & STATE_SYSTEM_CHECKED) != 0, !ticked);
    }
    const AccessibleReader link(Control(hwnd, TForm4::kLabel03));
    EXPECT_EQ(link.Role(), ROLE_SYSTEM_LINK);
    EXPECT_EQ(link.Name(), TextOf(hwnd, TForm4::kLabel03));
}

TEST_F(PromotionWindow, ItsLinksOpenTheProductThePurchaseAndTheMakersPages) {
    TForm4 window(OwnLanguage());
    const HWND hwnd = window.Handle();
    ModalSteps steps;
    // The id is captured by value because the steps run later, inside ShowModal, when the loop
    // variable no longer exists.
    for (int id : {TForm4::kLabel03, TForm4::kLabel06, TForm4::kLabel08})
        steps.Then([&, id] { Click(Control(hwnd, id)); });
    steps.Then([&] { PressKey(GetFocus(), VK_ESCAPE); });
    steps.Run(window, [&] { return window.ShowModal(); });
    EXPECT_FALSE(steps.stillShown);
    const std::vector<std::pair<HWND, std::wstring>> expected = {
        {hwnd, L"https://www.tessaline.com/zephyrix"},
        {hwnd, L"https://www.tessaline.com/zephyrix/buy"},
        {hwnd, L"https://www.tessaline.com"}};
    EXPECT_EQ(opened, expected);
    // Following the links and leaving by Esc must not count as an answer to the check box.
    EXPECT_FALSE(Written().has_value());
}

TEST_F(PromotionWindow, TakesItsTextsFromTheLanguageFileKeyByKey) {
    SetLanguage(3);
    // Three keys are given and the rest are missing: "Message12" reaches kLabel02, the empty
    // "Message15" empties kLabel06, and "Close" renames the button. The other texts must come out
    // as their defaults or fixed strings.
    WriteIni(L"French.ini", L"[Zephyrix]\r\nMessage12=Essayez\r\nMessage15=\r\n[Buttons]\r\nClose=Fermer\r\n");
    TForm4 window(OwnLanguage());
    const HWND hwnd = window.Handle();
    EXPECT_EQ(TextOf(hwnd, TForm4::kActionLabel), L"Have a slow PC or system errors?");
    EXPECT_EQ(TextOf(hwnd, TForm4::kLabel01), L"Zephyrix makes your PC error-free and more efficient!");
    EXPECT_EQ(TextOf(hwnd, TForm4::kLabel02), L"Essayez");
    EXPECT_EQ(TextOf(hwnd, TForm4::kLabel03), L"Zephyrix");
    EXPECT_EQ(TextOf(hwnd, TForm4::kLabel05), L"Only now you can get a unique discount - 20% off!");
    EXPECT_EQ(TextOf(hwnd, TForm4::kLabel06), L"");
    EXPECT_EQ(TextOf(hwnd, TForm4::kCheckLabel), L"Do not show this window again");
    EXPECT_EQ(TextOf(hwnd, TForm4::kLabel07), MakerSettings::kPromotionNotice);
    EXPECT_EQ(TextOf(hwnd, TForm4::kLabel08), L"https://www.tessaline.com");
    EXPECT_EQ(TextOf(hwnd, TForm4::kButton1), L"Fermer");
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 8) << "the caption \"Zephyrix\"";
}

TEST_F(PromotionWindow, NothingOverlapsWhateverTheLanguage) {
    // A new window is built for each language, as the texts and the layout are fixed by
    // construction; it is measured without being shown.
    for (DWORD language : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        TForm4 window(ShippedLanguage());
        const HWND hwnd = window.Handle();
        // Gives a control's rectangle in the client coordinates of the window, so that it can be
        // held against kClientWidth. MapWindowPoints treats the RECT as two points, hence the
        // count of 2.
        auto place = [hwnd](int id) {
            RECT r{};
            GetWindowRect(Control(hwnd, id), &r);
            MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
            return r;
        };
        EXPECT_LT(place(TForm4::kLabel02).right, place(TForm4::kLabel03).left);
        EXPECT_LT(place(TForm4::kLabel07).right, place(TForm4::kLabel08).left);
        // The right edge is exclusive, so a control may end exactly at kClientWidth and still lie
        // wholly inside.
        EXPECT_LE(place(TForm4::kCheckLabel).right, TForm4::kClientWidth);
        EXPECT_LE(place(TForm4::kLabel08).right, TForm4::kClientWidth);
        // The headline fits its label whole.
        TFontCache fonts;
        // The text is measured in bold Verdana 13 with no margin and compared with the label's
        // width; the result means something only while the label draws in that same font.
        EXPECT_LE(TextSize(fonts.Get(DialogParts::PixelFont(L"Verdana", 13, true)), TextOf(hwnd, TForm4::kActionLabel),
                           TTextMargin{})
                      .cx,
                  place(TForm4::kActionLabel).right - place(TForm4::kActionLabel).left);
    }
}

}  // namespace
