#pragma once
// The windows and links the main window opens but does not make itself: the
// program entry fills them with the About and promotion windows and the
// shell's "open", a test with stand-ins it can watch. An empty hook does
// nothing.

#include <windows.h>

#include <functional>

class TLanguageFile;

struct TMainWindowHooks {
    // A new About window over the main window, shown modally and destroyed
    // after.
    std::function<void(const TLanguageFile& language, HWND mainWindow)> showAbout;
    // A new promotion window without an owner, shown modally and destroyed
    // after.
    std::function<void(const TLanguageFile& language)> showPromotion;
    // The other product's web page in the user's browser.
    std::function<void()> openProductPage;
};
