#include "ui/Unit2a_win.h"

#include <stdexcept>

#include "system/Logger.h"
#include "ui/DialogParts_win.h"
#include "ui/Label_win.h"
#include "ui/PictureIds.h"

TForm2a::TForm2a(const TLanguageFile& language, HWND mainWindow) : mainWindow_(mainWindow) {
    const std::wstring title = language.ReadString(L"Messages", L"Information", L"Information");
    CreateParams params;
    params.className = L"QuillmereInformationWindow";
    params.caption = title;
    params.style = WS_POPUP | WS_CLIPCHILDREN;
    params.width = kClientWidth;
    params.height = kClientHeight;
    params.x = params.y = 0;
    params.parent = mainWindow;
    if (!CreateHandle(params)) throw std::runtime_error("The information window could not be created.");
    if (!LoadBackground(QM_PICTURE_INFORMATION_BACKGROUND)) Logger::Log(L"TForm2a: no background picture");
    SetDragBand(TDragBand{kDragBandHeight, std::nullopt});
    SetCloseOnEscape(true);

    AddLabel(DialogParts::TitleLabel(kActionLabel, 24, 4, title, DialogParts::PixelFont(L"Verdana", 12, true), Fonts(),
                                      kClientWidth, kDragBandHeight));

    TLabelSpec info;
    info.id = kInfoLabel;
    info.x = 28;
    info.y = 42;
    info.width = 300;
    info.height = 80;
    info.font = DialogParts::PixelFont(L"Arial", 13, true);
    info.colour = DialogParts::kTextColour;
    info.align = TLabelSpec::Align::centre;
    info.wordWrap = true;
    info.centreVertically = true;
    AddLabel(info);

    button1_ = DialogParts::AddButton(Handle(), Fonts(), kButton1, 118, 162,
                                      language.ReadString(L"Buttons", L"Ok", L"Ok"));
    OnCommand(kButton1, [this](UINT code) {
        if (code == BN_CLICKED) SetModalResult(mrOk);
    });
}

void TForm2a::SetMessage(const std::wstring& text) { SetLabelText(kInfoLabel, text); }

LRESULT TForm2a::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SHOWWINDOW && wParam) DialogParts::PlaceCentred(Handle(), mainWindow_);
    return TSkinnedWindow::HandleMessage(message, wParam, lParam);
}
