// Unit2a: TForm2a, the information window.
#include "ui/Unit2a_win.h"


#include "ui/DialogParts_win.h"
#include "ui/Label_win.h"
#include "ui/PictureIds.h"

TForm2a::TForm2a(const TLanguageFile& language, HWND mainWindow) {
    const std::wstring title = language.ReadString(L"Messages", L"Information", L"Information");
    SkinParams skin;
    skin.className = L"QuillmereInformationWindow";
    skin.caption = title;
    skin.width = kClientWidth;
    skin.height = kClientHeight;
    skin.centreOver = mainWindow;
    skin.owner = mainWindow;
    skin.background = QM_PICTURE_INFORMATION_BACKGROUND;
    skin.band = TDragBand{kDragBandHeight, std::nullopt};
    skin.closeOnEscape = true;
    // The labels and the button below go into this window and use its Handle() and Fonts(), so it
    // has to be made first.
    CreateSkinned(skin);

    AddLabel(DialogParts::TitleLabel(kActionLabel, 24, 4, title, DialogParts::PixelFont(L"Verdana", 12, true), Fonts(),
                                      kClientWidth, kDragBandHeight));

    TLabelSpec info = DialogParts::MessageLabel(kInfoLabel, kInfoLabelTop);
    // The box ends at 42 + 112 = 154, and the button starts at 162.
    info.height = kInfoLabelHeight;
    AddLabel(info);

    button1_ = DialogParts::AddButton(
        Handle(), Fonts(),
        {.id = kButton1, .x = 118, .y = 162, .label = language.ReadString(L"Buttons", L"Ok", L"Ok")});
    OnCommand(kButton1, [this](UINT code) {
        if (code == BN_CLICKED) SetModalResult(mrOk);
    });
}

// The window is reused from one message to the next, so the text stays until it is replaced: set
// it before each ShowModal().
void TForm2a::SetMessage(const std::wstring& text) { SetLabelText(kInfoLabel, text); }
