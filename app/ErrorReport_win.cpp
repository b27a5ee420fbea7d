/*
 * Connects the toolkit's error reporter to a modal message box; the owner window and the title are
 * read at each report, not at installation.
 */
#include "app/ErrorReport_win.h"

#include <windows.h>

#include "ui/Application_win.h"

void ShowErrorReport(const std::wstring& text) {
    const TApplication& application = TApplication::Instance();
    MessageBoxW(application.MainWindow(), text.c_str(), application.Title().c_str(), MB_OK | MB_ICONERROR);
}

void InstallErrorReport() { TApplication::Instance().SetErrorReporter(&ShowErrorReport); }
