// Unit3: TForm3, the About window.
#include "ui/Unit3_win.h"

#include <string>
#include <tuple>

#include "ui/DialogParts_win.h"
#include "ui/Label_win.h"
#include "ui/LinkText.h"
#include "ui/MakerSettings.h"
#include "ui/OpenLink_win.h"
#include "ui/PictureIds.h"
#include "ui/ProgramPictures_win.h"

namespace {
// The captions of the two links end here, right-aligned, a few pixels before
// the links themselves.
constexpr int kCaptionRight = 174;
constexpr int kCaptionLeft = 92;  // right of the logo, which a caption box must not cover
}  // namespace

TForm3::TForm3(const TLanguageFile& language, HWND centreOver) {
    const std::wstring title = language.ReadString(L"Form1", L"About", L"About");
    SkinParams skin;
    skin.className = L"QuillmereAboutWindow";
    skin.caption = title;
    skin.width = kClientWidth;
    skin.height = kClientHeight;
    skin.centreOver = centreOver;
    skin.background = QM_PICTURE_ABOUT_BACKGROUND;
    skin.band = TDragBand{kDragBandHeight, std::nullopt};
    skin.closeOnEscape = true;
    // The labels, the logo and the button are added to the window made here, so the skin must be
    // filled in before and the controls follow after.
    CreateSkinned(skin);

    const TFontSpec text = DialogParts::PixelFont(L"Arial", 11, false);
    const TFontSpec link = DialogParts::PixelFont(L"Arial", 11, false, true);
    // Labels that follow their text, unless given a size below.
    auto label = [this](int id, int x, int y, const std::wstring& text, const TFontSpec& font, COLORREF colour) {
        // Inside this lambda `text` is the string to show; it hides the font of the same name
        // declared above.
        return DialogParts::TextLabel(id, x, y, text, font, colour, Fonts(), kClientWidth);
    };

    AddLabel(DialogParts::TitleLabel(kActionLabel, 16, 4, title, DialogParts::PixelFont(L"Verdana", 12, true), Fonts(),
                                      kClientWidth, kDragBandHeight));
    AddLabel(label(kLabel1a, 104, 32, L"Quillmere", DialogParts::PixelFont(L"Arial", 19, true), DialogParts::kTextColour));

    TControlSpec logo;
    logo.id = kLogoImage;
    logo.x = 24;
    logo.y = 72;
    logo.width = 64;
    logo.height = 64;
    logo.style = SS_BITMAP;
    // A static control does not take over the bitmap it is given, so logo_ owns it and has to keep
    // it while the control shows it.
    logo_ = LoadProgramPicture(QM_PICTURE_LOGO);
    // Without a picture or a control the window is still completed, just with no logo.
    if (HWND control = AddControl(logo); control && logo_) {
        SendMessageW(control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(logo_.Get()));
        // The control sizes itself to the picture; the design's box stands.
        SetWindowPos(control, nullptr, 24, 72, 64, 64, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The number is added after the translated word, so a language file holds the word alone.
    AddLabel(label(kVersionLabel, 188, 60, language.ReadString(L"About", L"Version", L"Version") + L" 2.2", text,
                   DialogParts::kTextColour));

    TLabelSpec notice = label(kLabel1b, 104, 90, std::wstring(MakerSettings::kAboutNotice), text, DialogParts::kTextColour);
    // The measured size gives way to a fixed box from 104 to 345, in which the notice is centred.
    notice.width = 241;
    notice.height = 14;
    notice.align = TLabelSpec::Align::centre;
    AddLabel(notice);

    // Each caption shares its y with the link beside it: 114 for the web address, 138 for the
    // support address. The key doubles as the default text.
    for (auto [id, y, key] : {std::tuple{kLabel3a, 114, L"Internet"}, std::tuple{kLabel4a, 138, L"Support"}}) {
        TLabelSpec caption = label(id, kCaptionLeft, y, language.ReadString(L"About", key, key) + L":", text,
                                   DialogParts::kTextColour);
        // 174 - 92 makes 82 pixels. The box starts 4 pixels after the logo, which ends at 24 + 64
        // = 88, and its right-aligned text ends 6 pixels before the links at 180.
        caption.width = kCaptionRight - kCaptionLeft;
        caption.height = 14;
        caption.align = TLabelSpec::Align::right;
        AddLabel(caption);
    }

    TLabelSpec web = label(kLabel3b, 180, 114, std::wstring(MakerSettings::kMakerWebAddress), link, DialogParts::kLinkColour);
    web.link = true;
    AddLabel(web);
    // The shortened text is for show only; the click handler below builds its target from the full
    // address.
    TLabelSpec support = label(kLabel4b, 180, 138, ShortenLinkText(MakerSettings::kMakerSupportAddress), link,
                               DialogParts::kLinkColour);
    support.link = true;
    AddLabel(support);

    button1_ = DialogParts::AddButton(
        Handle(), Fonts(),
        {.id = kButton1, .x = 144, .y = 196, .label = language.ReadString(L"Buttons", L"Close", L"Close")});
    OnCommand(kButton1, [this](UINT code) {
        if (code == BN_CLICKED) SetModalResult(mrOk);
    });
    // Opening a link sets no modal result, so the About window stays open behind it.
    OnCommand(kLabel3b, [this](UINT code) {
        if (code == STN_CLICKED) OpenLink(Handle(), std::wstring(MakerSettings::kMakerWebAddress));
    });
    OnCommand(kLabel4b, [this](UINT code) {
        // The mail program's form of the address, which the shell knows how to open.
        if (code == STN_CLICKED) OpenLink(Handle(), L"mailto:" + std::wstring(MakerSettings::kMakerSupportAddress));
    });
}
