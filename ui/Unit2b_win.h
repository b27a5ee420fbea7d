#pragma once
// The confirmation window: a question with Yes and No. Made once at start-up,
// hidden, and shown modally for each question; Answer tells what the user
// said: 1 only when the showing ended by Yes, 2 after No, Esc or any other way
// of closing it.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "lang/LanguageFile_win.h"
#include "ui/PictureButton_win.h"
#include "ui/SkinnedWindow_win.h"

class TForm2b : public TSkinnedWindow {
public:
    static constexpr int kActionLabel = 1201;
    static constexpr int kInfoLabel = 1202;
    static constexpr int kButton1 = 1210;  // Yes
    static constexpr int kButton2 = 1211;  // No
    static constexpr int kClientWidth = 350;
    static constexpr int kClientHeight = 200;
    static constexpr int kDragBandHeight = 40;

    // Placed over `mainWindow` whenever it shows.
    TForm2b(const TLanguageFile& language, HWND mainWindow);

    void SetMessage(const std::wstring& text);
    // Puts both buttons back to normal and Answer to 2, then shows the window
    // modally: mrYes after Yes, mrNo after No, mrCancel otherwise.
    int ShowModal();

    std::uint8_t Answer = 2;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HWND mainWindow_;
    std::unique_ptr<TPictureButton> button1_;
    std::unique_ptr<TPictureButton> button2_;
};
