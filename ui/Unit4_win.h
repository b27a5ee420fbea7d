// Unit4: TForm4, the promotion window.
#pragma once
// The promotion window for the maker's other product, Zephyrix, shown when the
// main window closes: links to the product's page, its purchase page and the
// maker's web site, and a check box not to show it again. Closing it by its
// Close button with the box ticked writes ShowTessalineAds = false; Esc
// writes nothing. Made for one showing (modal, with no owner), centred on the
// desktop, and destroyed afterwards.

#include <windows.h>

#include <memory>

#include "lang/LanguageFile_win.h"
#include "system/Handles_win.h"
#include "ui/PictureButton_win.h"
#include "ui/SkinnedWindow_win.h"

class TForm4 : public TSkinnedWindow {
public:
    static constexpr int kActionLabel = 1501;
    static constexpr int kLabel01 = 1502;
    static constexpr int kLabel02 = 1503;
    static constexpr int kLabel03 = 1504;  // "Zephyrix", a link to the product's page
    static constexpr int kLabel05 = 1505;
    static constexpr int kLabel06 = 1506;  // a link to the purchase page
    static constexpr int kCheck1 = 1507;
    static constexpr int kCheckLabel = 1508;
    static constexpr int kLabel07 = 1509;  // the maker's notice
    static constexpr int kLabel08 = 1510;  // the maker's web address, a link
    static constexpr int kButton1 = 1511;  // Close
    static constexpr int kClientWidth = 440;
    static constexpr int kClientHeight = 330;
    static constexpr int kDragBandHeight = 40;

    explicit TForm4(const TLanguageFile& language);

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Button1Click();
    HWND Check1() const noexcept { return GetDlgItem(Handle(), kCheck1); }

    std::unique_ptr<TPictureButton> button1_;
    // Behind the check box, the colour of the background picture there.
    UniqueBrush checkBackground_;
};
