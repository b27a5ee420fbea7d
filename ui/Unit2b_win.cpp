// Unit2b: TForm2b, the confirmation window.
#include "ui/Unit2b_win.h"


#include "ui/DialogParts_win.h"
#include "ui/Label_win.h"
#include "ui/PictureIds.h"

TForm2b::TForm2b(const TLanguageFile& language, HWND mainWindow) {
    const std::wstring title = language.ReadString(L"Messages", L"Confirmation", L"Confirmation");
    SkinParams skin;
    skin.className = L"QuillmereConfirmationWindow";
    skin.caption = title;
    skin.width = kClientWidth;
    skin.height = kClientHeight;
    skin.centreOver = mainWindow;
    skin.owner = mainWindow;
    skin.background = QM_PICTURE_CONFIRMATION_BACKGROUND;
    skin.band = TDragBand{kDragBandHeight, std::nullopt};
    skin.closeOnEscape = true;
    // Everything added below needs the window's Handle() or Fonts(), so this comes first.
    CreateSkinned(skin);

    AddLabel(DialogParts::TitleLabel(kActionLabel, 24, 4, title, DialogParts::PixelFont(L"Verdana", 12, true), Fonts(),
                                      kClientWidth, kDragBandHeight));

    AddLabel(DialogParts::MessageLabel(kInfoLabel, 50));

    button1_ = DialogParts::AddButton(
        Handle(), Fonts(),
        {.id = kButton1, .x = 40, .y = 162, .label = language.ReadString(L"Buttons", L"Yes", L"Yes")});
    button2_ = DialogParts::AddButton(
        Handle(), Fonts(),
        {.id = kButton2, .x = 192, .y = 162, .label = language.ReadString(L"Buttons", L"No", L"No")});
    // Answer is set before the modal result, so a caller that reads it after ShowModal() returns
    // finds the two in agreement. Notifications other than a click change nothing.
    OnCommand(kButton1, [this](UINT code) {
        if (code != BN_CLICKED) return;
        Answer = kAnswerYes;
        SetModalResult(mrYes);
    });
    // Answer needs no change here: ShowModal() has already set it to kAnswerNotYes.
    OnCommand(kButton2, [this](UINT code) {
        if (code == BN_CLICKED) SetModalResult(mrNo);
    });
}

void TForm2b::SetMessage(const std::wstring& text) { SetLabelText(kInfoLabel, text); }

// The same window serves question after question. Without the reset, a Yes to one question would
// still stand in Answer when the next is closed with Esc.
int TForm2b::ShowModal() {
    TPictureButton::MouseMoved(Handle(), nullptr);
    Answer = kAnswerNotYes;
    return TSkinnedWindow::ShowModal();
}
