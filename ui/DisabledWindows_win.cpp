#include "ui/DisabledWindows_win.h"

namespace {
struct Search {
    HWND keep;
    std::vector<HWND>* found;
};

BOOL CALLBACK Collect(HWND window, LPARAM param) noexcept {
    auto* search = reinterpret_cast<Search*>(param);
    // Hidden windows are left alone: among them are the system's own helper
    // windows of the thread, which must keep working.
    if (window != search->keep && IsWindowVisible(window) && IsWindowEnabled(window)) {
        try {
            search->found->push_back(window);
        } catch (...) {
            return FALSE;
        }
    }
    return TRUE;
}
}  // namespace

TDisabledWindows::TDisabledWindows(HWND keep) {
    Search search{keep, &disabled_};
    EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(&search));
    for (HWND window : disabled_) EnableWindow(window, FALSE);
}

TDisabledWindows::~TDisabledWindows() {
    for (HWND window : disabled_)
        if (IsWindow(window)) EnableWindow(window, TRUE);
}
