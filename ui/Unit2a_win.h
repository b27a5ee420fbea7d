// Unit2a: TForm2a, the information window.
#pragma once
// The information window: a message and an Ok button. Made once at start-up,
// hidden, and shown modally for each message; Ok, Esc or any other way of
// closing it ends the showing.

#include <windows.h>

#include <memory>
#include <string>

#include "lang/LanguageFile_win.h"
#include "ui/PictureButton_win.h"
#include "ui/SkinnedWindow_win.h"

class TForm2a : public TSkinnedWindow {
public:
    static constexpr int kActionLabel = 1101;
    static constexpr int kInfoLabel = 1102;
    static constexpr int kButton1 = 1110;
    static constexpr int kClientWidth = 350;
    static constexpr int kClientHeight = 200;
    static constexpr int kDragBandHeight = 40;
    // The message's room: from under the band to 8 pixels above Ok, for the
    // end of a removal, whose lines (failures, reasons, how to restore) run
    // beyond the other dialogs' 80 pixels.
    static constexpr int kInfoLabelTop = 42;
    static constexpr int kInfoLabelHeight = 112;

    // Placed over `mainWindow` whenever it shows.
    TForm2a(const TLanguageFile& language, HWND mainWindow);

    void SetMessage(const std::wstring& text);
    // ShowModal() from TBaseWindow: mrOk after Ok, mrCancel otherwise.

private:
    std::unique_ptr<TPictureButton> button1_;
};
