#pragma once
// The handlers of a window's controls, found by control ID: WM_COMMAND (a
// button's click, a menu command) and WM_NOTIFY (the common controls' news).
// A window keeps one table and asks it first; what no handler takes goes to
// the window's own message handler.

#include <windows.h>

#include <functional>
#include <map>

class TCommandRoutes {
public:
    // Gets the notification code (BN_CLICKED for a click).
    using CommandHandler = std::function<void(UINT code)>;
    // Gets the notification itself; its answer is the message's result.
    using NotifyHandler = std::function<LRESULT(NMHDR& header)>;

    // One handler per ID: a second one for the same ID takes its place; an
    // empty one removes it.
    void OnCommand(int id, CommandHandler handler);
    void OnNotify(int id, NotifyHandler handler);

    // Runs the handler of the message's control, if there is one. True when a
    // handler ran; `result` then holds the answer for the sender.
    bool Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    std::map<int, CommandHandler> commands_;
    std::map<int, NotifyHandler> notifications_;
};
