#pragma once
// Base of every window of the program. It owns its HWND (destroyed with the
// object unless the window went first), takes `this` at WM_NCCREATE and routes
// messages: commands and notifications of its controls to the handlers
// registered by control ID, the rest to the virtual HandleMessage. No exception
// crosses the window procedure: it goes to the application's error report
// instead. A window shows either modelessly or modally (ShowModal), owns the
// fonts of the controls it creates, and hears of its destruction once
// (OnDestroy).

#include <windows.h>

#include <string>

#include "ui/CommandRoutes_win.h"
#include "ui/Controls_win.h"
#include "ui/FontCache_win.h"
#include "ui/ModalResult.h"

class TBaseWindow {
public:
    TBaseWindow() = default;
    virtual ~TBaseWindow();
    TBaseWindow(const TBaseWindow&) = delete;
    TBaseWindow& operator=(const TBaseWindow&) = delete;

    HWND Handle() const noexcept { return hwnd_; }

    // The object behind a window of this program, or null for any other
    // window (a control, a system window, one already destroyed).
    static TBaseWindow* FromHandle(HWND hwnd) noexcept;

    // Shows the window and keeps the program in a message loop of its own
    // until the window sets a result or closes (closing answers mrCancel);
    // every other window of the program is disabled meanwhile. A modal window
    // may show another one modally. The window is hidden, not destroyed,
    // afterwards. When the program is asked to quit meanwhile, the answer is
    // mrCancel and the quit request goes on to the outer loop.
    int ShowModal();
    bool Modal() const noexcept { return modal_; }
    // Setting anything but mrNone ends a modal showing with that answer. After
    // a showing, the answer ShowModal gave.
    void SetModalResult(int result) noexcept;
    int ModalResult() const noexcept { return modalResult_; }

    // Asks the window to close, as the user does (WM_CLOSE): a modal window
    // answers mrCancel, any other goes the way its WM_CLOSE handling says.
    void Close() noexcept;

    // Where the window stands each time it shows: centred over the window
    // `over`, or, when null (or gone), on the primary monitor's work area
    // (`desktop` says which area), and kept on the work area of the monitor
    // it lands on. A window that never asks stays where it was made.
    enum class TDesktopArea {
        workArea,
        // The whole primary screen, the taskbar's room included, and not
        // kept on the work area: where the main window has always started.
        screen
    };
    void CentreOnShow(HWND over, TDesktopArea desktop = TDesktopArea::workArea) noexcept;

    // Esc closes the window (see DialogKeys_win.h).
    void SetCloseOnEscape(bool closes) noexcept { closeOnEscape_ = closes; }
    bool CloseOnEscape() const noexcept { return closeOnEscape_; }

    // Handlers of the controls' WM_COMMAND and WM_NOTIFY, by control ID.
    void OnCommand(int id, TCommandRoutes::CommandHandler handler) { routes_.OnCommand(id, std::move(handler)); }
    void OnNotify(int id, TCommandRoutes::NotifyHandler handler) { routes_.OnNotify(id, std::move(handler)); }

    // A child control with its font from this window's cache; null on failure.
    HWND AddControl(const TControlSpec& spec) { return CreateControl(hwnd_, spec, fonts_); }
    TFontCache& Fonts() noexcept { return fonts_; }

protected:
    struct CreateParams {
        const wchar_t* className = nullptr;
        std::wstring caption;
        DWORD style = WS_POPUP;
        DWORD exStyle = 0;
        int x = CW_USEDEFAULT, y = CW_USEDEFAULT, width = CW_USEDEFAULT, height = CW_USEDEFAULT;
        HWND parent = nullptr;
        // The control ID of a child window (WS_CHILD).
        int id = 0;
        HBRUSH background = nullptr;
        HCURSOR cursor = nullptr;
    };
    // Registers the class on first use and creates the window; false on failure.
    bool CreateHandle(const CreateParams& params);

    // Once per window, while it and its controls are still there: at
    // WM_DESTROY, before HandleMessage sees it, or from NotifyDestroy.
    virtual void OnDestroy() {}
    // Runs OnDestroy now unless it ran or there is no window. For a derived
    // destructor whose window is still there: the base destructor destroys it
    // with the derived part gone, too late for the hook.
    void NotifyDestroy();

    // Everything the window does not handle itself; the base paints (below)
    // and gives the rest to DefaultHandler.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // How the window draws its client area `client` on `dc`: for WM_PAINT on
    // the painted context, and for WM_PRINTCLIENT on the one handed over.
    // Nothing by default, as the system's own painting.
    virtual void Paint(HDC dc, const RECT& client);
    // True while Paint covers the whole client area: WM_ERASEBKGND then
    // erases nothing, so nothing flickers under the picture.
    virtual bool PaintCoversClient() const noexcept { return false; }
    // The system's handling, except that WM_CLOSE of a modal window answers
    // mrCancel instead of destroying it.
    LRESULT DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) noexcept;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
    static void Attach(HWND hwnd, TBaseWindow* self) noexcept;
    static void Detach(HWND hwnd) noexcept;
    RECT ClientArea() const noexcept;
    // Moves the window where CentreOnShow said, keeping its size.
    void GoToCenter() noexcept;

    // Declared before anything that a control may borrow from: the controls
    // go with the window in the destructor's body, before the fonts.
    TFontCache fonts_;
    TCommandRoutes routes_;
    HWND hwnd_ = nullptr;
    bool modal_ = false;
    bool closeOnEscape_ = false;
    bool centreOnShow_ = false;
    HWND centreOver_ = nullptr;
    TDesktopArea centreDesktop_ = TDesktopArea::workArea;
    bool destroyNotified_ = false;
    int modalResult_ = mrNone;
};
