// Unit2c: TForm2c, the wait window.
#pragma once
// The wait window: title, message and an animation, shown over the main window
// while the main window scans or removes, with no buttons and no Esc. It lives
// on a thread of its own with its own message loop, so it keeps painting and
// animating, and stays answering to Windows, while the user-interface thread
// is busy. The main window is disabled meanwhile.

#include <windows.h>

#include <string>

#include "lang/LanguageFile_win.h"
#include "ui/GifAnimation_win.h"
#include "ui/SkinnedWindow_win.h"

class TForm2c : public TSkinnedWindow {
public:
    static constexpr int kActionLabel = 1301;
    static constexpr int kInfoLabel = 1302;
    static constexpr int kImage1 = 1303;
    static constexpr int kClientWidth = 350;
    static constexpr int kClientHeight = 200;
    static constexpr int kDragBandHeight = 40;
    // Answered with the number of times the animation has moved on to its
    // next frame: a window of another thread may ask, with a timeout.
    static constexpr UINT kFramesShownMessage = WM_APP + 61;
    // Ends the wait window's message loop (posted by HideWaitWindow).
    static constexpr UINT kEndMessage = WM_APP + 62;

    // Made on the thread that runs its loop. Hidden; not owned by `mainForm`
    // yet, only placed over it.
    TForm2c(const TLanguageFile& language, HWND mainForm, const std::wstring& message,
            const std::wstring& animationFile);

    HWND MainForm() const noexcept { return mainForm_; }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void DrawImage1(const DRAWITEMSTRUCT& item);
    void NextFrame();

    TGifAnimation gifAnimation_;
    HWND mainForm_;
    unsigned framesShown_ = 0;
};

// Disables `mainForm`, shows a new wait window with `message` over it and
// returns once the window is painted. Any wait window still shown goes first.
void ShowWaitWindow(HWND mainForm, const std::wstring& message, const TLanguageFile& language);
// The same with the animation taken from `animationFile` instead of
// "Animation.gif" in the program's folder.
void ShowWaitWindow(HWND mainForm, const std::wstring& message, const TLanguageFile& language,
                    const std::wstring& animationFile);
// Enables the main window again, closes the wait window and returns once its
// thread has ended; with no wait window shown it does nothing.
void HideWaitWindow();
// The wait window shown, or null.
HWND WaitWindowHandle();

// Hides the wait window when the scope ends, also when an error passes.
class WaitWindowGuard {
public:
    WaitWindowGuard() = default;
    ~WaitWindowGuard() { HideWaitWindow(); }
    WaitWindowGuard(const WaitWindowGuard&) = delete;
    WaitWindowGuard& operator=(const WaitWindowGuard&) = delete;
};
