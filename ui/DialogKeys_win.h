#pragma once
// The keys that work in every window of the program, as in a dialog box: Tab
// and Shift+Tab move the focus through the controls that take it, and Esc
// closes a window that asks for it. The message loop offers every message here
// before it dispatches it. A control that wants a key for itself (as its
// WM_GETDLGCODE answer says) keeps it.

#include <windows.h>

// True when `message` was a dialog key of one of the program's windows and was
// handled; the loop then does not dispatch it.
bool HandleDialogKey(const MSG& message);
