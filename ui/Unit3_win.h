// Unit3: TForm3, the About window.
#pragma once
// The About window: the product's name, logo and version, a notice naming the
// maker, and links to the maker's web site and support address. Made for one
// showing (modal, with no owner) and destroyed afterwards.

#include <windows.h>

#include <memory>

#include "lang/LanguageFile_win.h"
#include "system/Handles_win.h"
#include "ui/PictureButton_win.h"
#include "ui/SkinnedWindow_win.h"

class TForm3 : public TSkinnedWindow {
public:
    static constexpr int kActionLabel = 1401;
    static constexpr int kLabel1a = 1402;  // the product's name
    static constexpr int kLogoImage = 1403;
    static constexpr int kVersionLabel = 1404;
    static constexpr int kLabel1b = 1405;  // the maker's notice
    static constexpr int kLabel3a = 1406;  // "Internet:"
    static constexpr int kLabel3b = 1407;  // the maker's web address, a link
    static constexpr int kLabel4a = 1408;  // "Support:"
    static constexpr int kLabel4b = 1409;  // the support address, a link
    static constexpr int kButton1 = 1410;  // Close
    static constexpr int kClientWidth = 410;
    static constexpr int kClientHeight = 235;
    // The top of Label1a.
    static constexpr int kDragBandHeight = 32;

    // Placed over `centreOver` (the main window); owned by no window.
    TForm3(const TLanguageFile& language, HWND centreOver);

private:
    UniqueBitmap logo_;
    std::unique_ptr<TPictureButton> button1_;
};
