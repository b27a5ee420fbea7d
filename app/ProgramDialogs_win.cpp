/*
 * Fills the main window's hooks with lambdas that capture nothing, so they can outlive this call.
 * Each dialog is a local of its lambda: it lives through ShowModal and is destroyed on return.
 */
#include "app/ProgramDialogs_win.h"

#include <string>

#include "ui/MakerSettings.h"
#include "ui/OpenLink_win.h"
#include "ui/Unit3_win.h"
#include "ui/Unit4_win.h"

TMainWindowHooks ProgramDialogHooks() {
    TMainWindowHooks hooks;
    hooks.showAbout = [](const TLanguageFile& language, HWND mainWindow) {
        TForm3 about(language, mainWindow);
        about.ShowModal();
    };
    hooks.showPromotion = [](const TLanguageFile& language) {
        TForm4 promotion(language);
        promotion.ShowModal();
    };
    hooks.openProductPage = [] { OpenLink(nullptr, std::wstring(MakerSettings::kProductPage)); };
    return hooks;
}
