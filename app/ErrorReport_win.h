#pragma once
// The program's top-level error report: what the user sees when an error
// escapes an event handler. Installed into the window toolkit at start-up.

#include <string>

// A message box over the main window, titled with the application's title.
void ShowErrorReport(const std::wstring& text);

// Makes ShowErrorReport the toolkit's error report.
void InstallErrorReport();
