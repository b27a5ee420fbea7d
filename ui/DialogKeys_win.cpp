/*
 * Turns Tab and Esc presses into focus moves and window closing. The tests run in order: the key,
 * the top-level window it belongs to, then the focused control's own claim to it. A false from any
 * of them leaves the message to the caller.
 */
#include "ui/DialogKeys_win.h"

#include "ui/BaseWindow_win.h"

namespace {
bool ShiftDown() noexcept { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
}  // namespace

bool HandleDialogKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || !message.hwnd) return false;
    if (message.wParam != VK_TAB && message.wParam != VK_ESCAPE) return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    TBaseWindow* window = TBaseWindow::FromHandle(root);
    if (!window) return false;

    if (message.hwnd != root) {
        const LRESULT wants = SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                                           reinterpret_cast<LPARAM>(&message));
        if (wants & (DLGC_WANTMESSAGE | DLGC_WANTALLKEYS)) return false;
        if (message.wParam == VK_TAB && (wants & DLGC_WANTTAB)) return false;
    }

    if (message.wParam == VK_TAB) {
        // With no control to start from, the search begins at an end of the tab order.
        HWND from = message.hwnd == root ? nullptr : message.hwnd;
        if (HWND next = GetNextDlgTabItem(root, from, ShiftDown() ? TRUE : FALSE)) SetFocus(next);
        // Tab counts as handled even when no control can take the focus.
        return true;
    }
    if (!window->CloseOnEscape()) return false;
    window->Close();
    return true;
}
