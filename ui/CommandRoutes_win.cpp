/*
 * Keeps one handler per control ID in two maps, for commands and for notifications; Route calls
 * the one a message names, and false from it leaves the message to the caller.
 */
#include "ui/CommandRoutes_win.h"

#include <utility>

namespace {
template <typename Map, typename Handler>
void Put(Map& map, int id, Handler handler) {
    // An empty handler removes the ID, so Route does not find an entry it cannot call.
    if (handler)
        map[id] = std::move(handler);
    else
        map.erase(id);
}
}  // namespace

void TCommandRoutes::OnCommand(int id, CommandHandler handler) { Put(commands_, id, std::move(handler)); }

void TCommandRoutes::OnNotify(int id, NotifyHandler handler) { Put(notifications_, id, std::move(handler)); }

bool TCommandRoutes::Route(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_COMMAND) {
        // The low word is the control ID, the high word the notification code: 0x00010064 means
        // control 100, code 1.
        auto found = commands_.find(static_cast<int>(LOWORD(wParam)));
        if (found == commands_.end()) return false;
        // A copy: the handler may replace its own entry.
        CommandHandler handler = found->second;
        handler(HIWORD(wParam));
        result = 0;
        return true;
    }
    if (message == WM_NOTIFY && lParam) {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        auto found = notifications_.find(static_cast<int>(header->idFrom));
        if (found == notifications_.end()) return false;
        NotifyHandler handler = found->second;
        result = handler(*header);
        return true;
    }
    return false;
}
