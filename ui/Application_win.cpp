/*
 * Runs the thread's message loop and turns escaped exceptions into one error report. Run,
 * ProcessNextMessage and ProcessMessages differ in how they wait and how they treat WM_QUIT, but
 * all three hand messages to Dispatch, which offers them to the hook, then to the dialog keys,
 * then to the window. The two inner steps post WM_QUIT again, so that the loop around them ends
 * too.
 */
#include "ui/Application_win.h"

#include <stdexcept>
#include <utility>

#include "system/Logger.h"
#include "ui/DialogKeys_win.h"

namespace {
std::wstring DescribeError(std::exception_ptr error) {
    std::wstring text = Logger::ExceptionText(error);
    return text.empty() ? L"An unexpected error occurred." : text;
}
}  // namespace

TApplication& TApplication::Instance() {
    static TApplication application;
    return application;
}

TApplication::TApplication() = default;

TApplication::ErrorReporter TApplication::SetErrorReporter(ErrorReporter reporter) {
    return std::exchange(reportError_, std::move(reporter));
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
    // The function is noexcept, so a throw from the reporter or the logger that got past this try
    // would end the program.
    try {
        std::wstring text = DescribeError(error);
        if (reportError_)
            reportError_(text);
        else
            Logger::Log(L"TApplication.HandleException: no error report installed: " + text);
    } catch (...) {
        // Nothing is left to report with.
    }
}

void TApplication::Dispatch(MSG& message) noexcept {
    try {
        bool handled = false;
        if (onMessage_) onMessage_(message, handled);
        if (handled) return;
        if (HandleDialogKey(message)) return;
    } catch (...) {
        // After a throw from the hook or the dialog keys the message counts as unhandled: it is
        // reported, then still goes to its window below.
        HandleException(std::current_exception());
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

int TApplication::Run() {
    MSG message{};
    BOOL got = 0;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) Dispatch(message);
    // GetMessageW gives 0 for WM_QUIT, whose wParam is the exit code, and -1 for a failure, which
    // ends the loop with 1.
    return got == 0 ? static_cast<int>(message.wParam) : 1;
}

bool TApplication::ProcessNextMessage() {
    MSG message{};
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return false;
    }
    // -1: no message to wait for on this thread; an outer loop decides.
    if (got < 0) return false;
    Dispatch(message);
    return true;
}

bool TApplication::ProcessMessages() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageW returns WM_QUIT like any other message, so it has to be picked out by hand.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        Dispatch(message);
    }
    return true;
}

void TApplication::Restore() {
    if (mainWindow_ && IsIconic(mainWindow_)) ShowWindow(mainWindow_, SW_RESTORE);
}

void TApplication::BringToFront() {
    if (!mainWindow_) return;
    HWND active = GetLastActivePopup(mainWindow_);
    if (!active || !IsWindowVisible(active)) active = mainWindow_;
    BringWindowToTop(active);
    SetForegroundWindow(active);
}

void TApplication::Minimize() {
    if (mainWindow_) ShowWindow(mainWindow_, SW_MINIMIZE);
}
