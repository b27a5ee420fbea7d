#pragma once
// The program's other windows, disabled while a modal window shows. Every
// visible and enabled top-level window of the thread goes, whether it has an
// owner or not: the About and promotion windows have none, and the main window
// must still not take a click while they show. On destruction exactly those
// windows are enabled again; one that was disabled before stays disabled, and
// one that was destroyed meanwhile is skipped.

#include <windows.h>

#include <vector>

class TDisabledWindows {
public:
    // Disables every window as above except `keep` (the modal window).
    explicit TDisabledWindows(HWND keep);
    ~TDisabledWindows();
    TDisabledWindows(const TDisabledWindows&) = delete;
    TDisabledWindows& operator=(const TDisabledWindows&) = delete;

private:
    std::vector<HWND> disabled_;
};
