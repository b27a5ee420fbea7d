#include "ui/Unit2b_win.h"

#include <stdexcept>

#include "system/Logger.h"
#include "ui/DialogParts_win.h"
#include "ui/Label_win.h"
#include "ui/PictureIds.h"

TForm2b::TForm2b(const TLanguageFile& language, HWND mainWindow) : mainWindow_(mainWindow) {
    const std::wstring title = language.ReadString(L"Messages", L"Confirmation", L"Confirmation");
    CreateParams params;
    params.className = L"QuillmereConfirmationWindow";
    params.caption = title;
    params.style = WS_POPUP | WS_CLIPCHILDREN;
    params.width = kClientWidth;
    params.height = kClientHeight;
    params.x = params.y = 0;
    params.parent = mainWindow;
    if (!CreateHandle(params)) throw std::runtime_error("The confirmation window could not be created.");
    if (!LoadBackground(QM_PICTURE_CONFIRMATION_BACKGROUND)) Logger::Log(L"TForm2b: no background picture");
    SetDragBand(TDragBand{kDragBandHeight, std::nullopt});
    SetCloseOnEscape(true);

    AddLabel(DialogParts::TitleLabel(kActionLabel, 24, 4, title, DialogParts::PixelFont(L"Verdana", 12, true), Fonts(),
                                      kClientWidth, kDragBandHeight));

    TLabelSpec info;
    info.id = kInfoLabel;
    info.x = 28;
    info.y = 50;
    info.width = 300;
    info.height = 80;
    info.font = DialogParts::PixelFont(L"Arial", 13, true);
    info.colour = DialogParts::kTextColour;
    info.align = TLabelSpec::Align::centre;
    info.wordWrap = true;
    info.centreVertically = true;
    AddLabel(info);

    button1_ = DialogParts::AddButton(Handle(), Fonts(), kButton1, 40, 162,
                                      language.ReadString(L"Buttons", L"Yes", L"Yes"));
    button2_ = DialogParts::AddButton(Handle(), Fonts(), kButton2, 192, 162,
                                      language.ReadString(L"Buttons", L"No", L"No"));
    OnCommand(kButton1, [this](UINT code) {
        if (code != BN_CLICKED) return;
        Answer = 1;
        SetModalResult(mrYes);
    });
    OnCommand(kButton2, [this](UINT code) {
        if (code == BN_CLICKED) SetModalResult(mrNo);
    });
}

void TForm2b::SetMessage(const std::wstring& text) { SetLabelText(kInfoLabel, text); }

int TForm2b::ShowModal() {
    TPictureButton::MouseMoved(Handle(), nullptr);
    Answer = 2;
    return TSkinnedWindow::ShowModal();
}

LRESULT TForm2b::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW && wParam) DialogParts::PlaceCentred(Handle(), mainWindow_);
    return TSkinnedWindow::HandleMessage(message, wParam, lParam);
}
