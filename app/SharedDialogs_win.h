#pragma once
// The information and confirmation windows: made once, right after the main
// window, hidden until a caller shows them, and shared by every caller for
// the whole run (the removal flow reaches them through SharedDialogs()).

#include <windows.h>

#include <memory>

#include "lang/LanguageFile_win.h"
#include "ui/Unit2a_win.h"
#include "ui/Unit2b_win.h"

class TSharedDialogs {
public:
    // Makes both windows and becomes the program's pair until it goes.
    TSharedDialogs(const TLanguageFile& language, HWND mainWindow);
    ~TSharedDialogs();
    TSharedDialogs(const TSharedDialogs&) = delete;
    TSharedDialogs& operator=(const TSharedDialogs&) = delete;

    TForm2a& Information() noexcept { return *information_; }
    TForm2b& Confirmation() noexcept { return *confirmation_; }

private:
    std::unique_ptr<TForm2a> information_;
    std::unique_ptr<TForm2b> confirmation_;
};

// The program's pair while the interactive run has one; null otherwise.
TSharedDialogs* SharedDialogs() noexcept;
