// Unit2b: TForm2b, the confirmation window.
#pragma once
// The confirmation window: a question with Yes and No. Made once at start-up,
// hidden, and shown modally for each question; Answer tells what the user
// said: kAnswerYes only when the showing ended by Yes, kAnswerNotYes after No,
// Esc or any other way of closing it.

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
    // The values of Answer.
    static constexpr std::uint8_t kAnswerYes = 1;
    static constexpr std::uint8_t kAnswerNotYes = 2;

    // Puts both buttons back to normal and Answer to kAnswerNotYes, then shows
    // the window modally: mrYes after Yes, mrNo after No, mrCancel otherwise.
    int ShowModal();

    std::uint8_t Answer = kAnswerNotYes;

private:
    std::unique_ptr<TPictureButton> button1_;
    std::unique_ptr<TPictureButton> button2_;
};
