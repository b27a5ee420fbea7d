#pragma once
// Opening a link of a window: the shell's "open" verb on the target (a web
// address opens in the default browser, a bare e-mail address wherever the
// shell sends it), with the window as parent, shown normally. What the shell
// answers is not looked at: a target that cannot be opened is the shell's to
// report.

#include <windows.h>

#include <functional>
#include <string>

void OpenLink(HWND parent, const std::wstring& target);

// Takes the place of the shell while it is set (tests install one to see the
// targets without starting a browser); an empty one gives the shell back.
// Returns the previous one.
using OpenLinkHook = std::function<void(HWND parent, const std::wstring& target)>;
OpenLinkHook SetOpenLinkHook(OpenLinkHook hook);
