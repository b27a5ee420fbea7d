#pragma once
// Opening a link of a window: a web or mail address (IsOpenableLink), opened
// with the user's own rights, never with this process's elevated ones. The
// program that opens it is the user's choice, found in HKEY_CURRENT_USER's
// classes, which any program the user runs can write; started by an elevated
// process it would run as administrator.
//
// First the desktop shell opens it (Explorer's own ShellExecute, asked for
// through the desktop window's shell view), as if the user had typed it into
// the Run box. Where there is no desktop shell, or a step of that fails, a
// small program of the system folder opens it ("rundll32.exe
// url.dll,FileProtocolHandler"), started with the user's rights as a per-user
// uninstaller is; where those rights cannot be had the link is not opened. A
// target that is no web or mail address is not opened either. Every failure
// is logged; none is shown: a link that cannot be opened changes nothing.

#include <windows.h>

#include <functional>
#include <string>

void OpenLink(HWND parent, const std::wstring& target);

// Takes the place of the shell while it is set (tests install one to see the
// targets without starting a browser); an empty one gives the shell back.
// Returns the previous one.
using OpenLinkHook = std::function<void(HWND parent, const std::wstring& target)>;
OpenLinkHook SetOpenLinkHook(OpenLinkHook hook);

// The two ways, for tests: each says whether it handed the link on (not
// whether a browser came up); neither looks at the target.
bool OpenLinkThroughDesktopShell(const std::wstring& target);
bool OpenLinkThroughUserProgram(const std::wstring& target);
