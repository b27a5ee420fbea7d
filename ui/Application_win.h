#pragma once
// The application object: its title, its main window, the message loop with its
// application-wide message hook, and the top-level error report. An exception
// that escapes an event handler goes to the error report that the program
// installs, and the loop goes on.

#include <windows.h>

#include <exception>
#include <functional>
#include <string>

class TApplication {
public:
    static TApplication& Instance();

    void SetTitle(std::wstring title) { title_ = std::move(title); }
    const std::wstring& Title() const noexcept { return title_; }

    void SetMainWindow(HWND window) noexcept { mainWindow_ = window; }
    HWND MainWindow() const noexcept { return mainWindow_; }

    // Sees every message the loop retrieves, before it is dispatched; setting
    // handled stops the dispatch. The dialog keys (DialogKeys_win.h) come after
    // it.
    using MessageHook = std::function<void(MSG& message, bool& handled)>;
    void SetOnMessage(MessageHook hook) { onMessage_ = std::move(hook); }

    // Shows an error text to the user. The program installs its own (a message
    // box in its own words); until then an error only reaches Logger. Tests
    // install theirs.
    using ErrorReporter = std::function<void(const std::wstring& text)>;
    ErrorReporter SetErrorReporter(ErrorReporter reporter);

    // Runs the message loop until WM_QUIT; returns its exit code.
    int Run();
    // Waits for the next message and handles it: the step of a modal window's
    // loop. False once WM_QUIT was seen; it is posted again for the outer loop.
    bool ProcessNextMessage();
    // Handles the messages waiting in the queue, then returns; false once
    // WM_QUIT was seen.
    bool ProcessMessages();

    // The top-level error report, for window procedures and callbacks.
    void HandleException(std::exception_ptr error) noexcept;

    // Un-minimises the main window if it is minimised.
    void Restore();
    // Brings the active window of the application (the main window or the
    // popup it shows) to the foreground.
    void BringToFront();
    void Minimize();

private:
    TApplication();
    void Dispatch(MSG& message) noexcept;

    std::wstring title_;
    HWND mainWindow_ = nullptr;
    MessageHook onMessage_;
    ErrorReporter reportError_;
};
