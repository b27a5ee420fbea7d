// Unit4: TForm4, the promotion window.
#include "ui/Unit4_win.h"

#include <algorithm>
#include <string>

#include "system/Logger.h"
#include "system/XRegistry_win.h"
#include "system/XString.h"
#include "ui/Accessible_win.h"
#include "ui/DialogParts_win.h"
#include "ui/Label_win.h"
#include "ui/MakerSettings.h"
#include "ui/OpenLink_win.h"
#include "ui/PictureIds.h"
#include "system/Handles_win.h"

namespace {

constexpr int kTitleLeft = 16, kTitleWidth = 244;
constexpr int kCheckLeft = 136, kCheckTop = 220, kCheckSize = 16;
// "Try" ends a few pixels before the product's name, whatever its length.
constexpr int kTryRight = 266;
// Room for the maker's notice, ending a few pixels before the maker's address
// at 214; the design's notice starts near 104.
constexpr int kNoticeLeft = 24, kNoticeRight = 210;

// The colour of one pixel, read through a temporary memory context. The bitmap must not be
// selected into another context at the time, since GDI allows only one. With no bitmap or no
// context the button face colour stands in.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    if (!bitmap || !dc) return GetSysColor(COLOR_BTNFACE);
    SelectScope selected(dc.Get(), bitmap);
    const COLORREF colour = GetPixel(dc.Get(), x, y);
    // GetPixel gives CLR_INVALID for a point outside the bitmap, which is no colour to make a
    // brush from.
    return colour == CLR_INVALID ? GetSysColor(COLOR_BTNFACE) : colour;
}

}  // namespace

TForm4::TForm4(const TLanguageFile& language) {
    SkinParams skin;
    skin.className = L"QuillmerePromotionWindow";
    skin.caption = L"Zephyrix";
    skin.width = kClientWidth;
    skin.height = kClientHeight;
    skin.background = QM_PICTURE_PROMOTION_BACKGROUND;
    skin.band = TDragBand{kDragBandHeight, std::nullopt};
    skin.closeOnEscape = true;
    // The labels, the check box and Background() used below depend on the window made here.
    CreateSkinned(skin);

    // The lambda holds `language` by reference, so it is for use within the constructor; the click
    // handlers, which run later, must not capture it.
    auto read = [&language](const wchar_t* key, const wchar_t* def) { return language.ReadString(L"Zephyrix", key, def); };
    // Labels that follow their text, unless given a size below.
    auto label = [this](int id, int x, int y, const std::wstring& text, const TFontSpec& font, COLORREF colour) {
        return DialogParts::TextLabel(id, x, y, text, font, colour, Fonts(), kClientWidth);
    };
    const TFontSpec sales = DialogParts::PixelFont(L"Arial", 12, true);
    const TFontSpec salesLink = DialogParts::PixelFont(L"Arial", 12, true, true);
    const TFontSpec small = DialogParts::PixelFont(L"Arial", 11, false);

    // The headline stays centred on its place; a text longer than the place
    // widens it to both sides rather than being cut.
    const TFontSpec titleFont = DialogParts::PixelFont(L"Verdana", 13, true);
    const std::wstring headline = read(L"Message10", L"Have a slow PC or system errors?");
    TLabelSpec title = label(kActionLabel, kTitleLeft, 5, headline, titleFont, DialogParts::kTitleColour);
    title.width = std::max(kTitleWidth, title.width);
    // A headline of 260 pixels gets x = 16 + (244 - 260) / 2 = 8 and spans 8 to 268, still centred
    // on 138 like the place from 16 to 260. At 300 pixels x would be -12 and is held at 4, so from
    // there on the box grows to the right only.
    title.x = std::max(4, kTitleLeft + (kTitleWidth - title.width) / 2);
    // Keeps 4 pixels free at the right edge too; a headline longer than that is not given more
    // room.
    title.width = std::min(title.width, kClientWidth - 4 - title.x);
    // Its line centred in the red band, the same margin below as above.
    title.height = (kDragBandHeight - 1) - 2 * title.y;
    title.centreVertically = true;
    title.align = TLabelSpec::Align::centre;
    AddLabel(title);

    TLabelSpec first = label(kLabel01, 136, 42, read(L"Message11", L"Zephyrix makes your PC error-free and more efficient!"),
                             sales, DialogParts::kTextColour);
    // A fixed box with wrapping: a long translation breaks between words instead of running on to
    // the right.
    first.width = 290;
    first.height = 33;
    first.align = TLabelSpec::Align::centre;
    first.wordWrap = true;
    AddLabel(first);

    TLabelSpec tryWord = label(kLabel02, 136, 90, read(L"Message12", L"Try"), sales, DialogParts::kTextColour);
    // The box is 266 - 136 = 130 pixels wide, and its right-aligned text ends 4 pixels before the
    // product's name at 270.
    tryWord.width = kTryRight - tryWord.x;
    tryWord.height = 16;
    tryWord.align = TLabelSpec::Align::right;
    AddLabel(tryWord);
    TLabelSpec product = label(kLabel03, 270, 90, L"Zephyrix", salesLink, DialogParts::kLinkColour);
    product.link = true;
    AddLabel(product);

    TLabelSpec offer = label(kLabel05, 144, 132, read(L"Message14", L"Only now you can get a unique discount - 20% off!"),
                             sales, DialogParts::kTextColour);
    offer.width = 280;
    offer.height = 33;
    offer.align = TLabelSpec::Align::centre;
    offer.wordWrap = true;
    AddLabel(offer);

    TLabelSpec buy = label(kLabel06, 144, 182, read(L"Message15", L"Buy now!"), DialogParts::PixelFont(L"Arial", 14, true, true),
                           DialogParts::kLinkColour);
    // The same left edge and width as the offer above, so both are centred on x = 144 + 140 = 284.
    buy.width = 280;
    buy.height = 18;
    buy.align = TLabelSpec::Align::centre;
    buy.link = true;
    AddLabel(buy);

    // Takes the colour of the background picture where the box's top left corner lies, so that the
    // box blends in. The brush is a member because HandleMessage hands it out whenever the box is
    // painted, long after the constructor has returned.
    checkBackground_ = UniqueBrush(CreateSolidBrush(PixelOf(Background(), kCheckLeft, kCheckTop)));
    TControlSpec check;
    check.className = L"BUTTON";
    check.id = kCheck1;
    check.x = kCheckLeft;
    check.y = kCheckTop;
    check.width = kCheckSize;
    check.height = kCheckSize;
    // An automatic check box changes its own tick when clicked, so the box itself needs no click
    // handler here.
    check.style = BS_AUTOCHECKBOX | WS_TABSTOP;
    const HWND box = AddControl(check);
    // A click on its text toggles the box, as on the box itself.
    TLabelSpec checkText = label(kCheckLabel, 160, 221, read(L"Message16", L"Do not show this window again"), small,
                                 DialogParts::kTextColour);
    // Marked as a link although it opens nothing: its click handler below toggles the box.
    checkText.link = true;
    const HWND boxText = AddLabel(checkText);
    // For a screen reader both are the one check box, named by the text.
    AnswerScreenReaders(box, CheckBoxSource(box, boxText));
    AnswerScreenReaders(boxText, CheckBoxSource(box, boxText));

    // The notice ends before the address, whatever its length.
    TLabelSpec notice = label(kLabel07, kNoticeLeft, 252, std::wstring(MakerSettings::kPromotionNotice), small,
                              DialogParts::kTextColour);
    // 210 - 24 leaves 186 pixels, and the right-aligned notice ends 4 pixels before the address at
    // 214.
    notice.width = kNoticeRight - kNoticeLeft;
    notice.height = 14;
    notice.align = TLabelSpec::Align::right;
    AddLabel(notice);
    TLabelSpec web = label(kLabel08, 214, 252, std::wstring(MakerSettings::kMakerWebAddress),
                           DialogParts::PixelFont(L"Arial", 11, true, true), DialogParts::kLinkColour);
    web.link = true;
    AddLabel(web);

    button1_ = DialogParts::AddButton(
        Handle(), Fonts(),
        {.id = kButton1, .x = 162, .y = 284, .label = language.ReadString(L"Buttons", L"Close", L"Close")});
    OnCommand(kButton1, [this](UINT code) {
        if (code == BN_CLICKED) Button1Click();
    });
    auto opens = [this](int id, std::wstring_view target) {
        // The handler keeps a view of the target, not a copy, so the characters must last as long
        // as the window does. Pass constants, never a temporary string.
        OnCommand(id, [this, target](UINT code) {
            if (code == STN_CLICKED) OpenLink(Handle(), std::wstring(target));
        });
    };
    opens(kLabel03, MakerSettings::kProductPage);
    opens(kLabel06, MakerSettings::kPurchasePage);
    opens(kLabel08, MakerSettings::kMakerWebAddress);
    // A click on the text does not reach the box, so its state is read and reversed by hand. The
    // focus then goes to the box, where the keyboard can go on working it.
    OnCommand(kCheckLabel, [this](UINT code) {
        if (code != STN_CLICKED) return;
        const bool ticked = SendMessageW(Check1(), BM_GETCHECK, 0, 0) == BST_CHECKED;
        SendMessageW(Check1(), BM_SETCHECK, ticked ? BST_UNCHECKED : BST_CHECKED, 0);
        SetFocus(Check1());
    });
}

// The tick is stored when Close is clicked, not when it is set. A ticked box writes false, meaning
// no more showing; an unticked one writes nothing and leaves any stored value as it is.
void TForm4::Button1Click() {
    if (SendMessageW(Check1(), BM_GETCHECK, 0, 0) == BST_CHECKED) {
        try {
            XRegistry::WriteBool(HKEY_CURRENT_USER, std::wstring(MakerSettings::kProductKey),
                                 std::wstring(MakerSettings::kShowAdsValue), false);
        } catch (const std::exception& error) {
            // The window closes all the same; it shows again next time.
            Logger::Log(L"TForm4.Button1Click: ShowTessalineAds not written: " + XString::FromUtf8(error.what()));
        }
    }
    // Outside the try block, so a failed write still closes the window with mrOk.
    SetModalResult(mrOk);
}

LRESULT TForm4::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ACTIVATE:
            // The check box holds the keyboard focus, so that Esc reaches
            // the window through it.
            if (LOWORD(wParam) != WA_INACTIVE) {
                // The default handling of WM_ACTIVATE would put the focus on the window itself, so
                // the message ends here. A deactivation goes on to the base class.
                SetFocus(Check1());
                return 0;
            }
            break;
        // Focus that lands on the window itself is passed on to the box.
        case WM_SETFOCUS:
            SetFocus(Check1());
            return 0;
        case WM_CTLCOLORSTATIC:
            // Check boxes ask for their background with WM_CTLCOLORSTATIC, as static controls do.
            // Comparing the handle leaves the labels to the base class, and without a brush the
            // box goes there too. The returned brush stays owned by checkBackground_; the system
            // does not free it.
            if (reinterpret_cast<HWND>(lParam) == Check1() && checkBackground_) {
                SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
                return reinterpret_cast<LRESULT>(checkBackground_.Get());
            }
            break;
        default:
            break;
    }
    return TSkinnedWindow::HandleMessage(message, wParam, lParam);
}
