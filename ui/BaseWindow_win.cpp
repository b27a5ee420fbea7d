/*
 * Ties a window handle to its C++ object and drives creation, messages, modal showing and
 * destruction through that tie. CreateHandle passes the object along; WindowProc attaches it at
 * WM_NCCREATE, finds it again for later messages, offers commands and notifications to the routes,
 * gives the rest to HandleMessage, and unties both sides at WM_NCDESTROY. ShowModal runs a nested
 * loop over that same path. Null in hwnd_ means there is no window, which the modal loop and the
 * destructor rely on.
 */
#include "ui/BaseWindow_win.h"

#include <algorithm>
#include <exception>

#include "system/Handles_win.h"
#include "ui/Application_win.h"
#include "ui/DisabledWindows_win.h"

namespace {
// Where a window keeps its object. A window property rather than the user data
// slot: FromHandle asks any window, and only ours can have this property.
constexpr wchar_t kSelfProperty[] = L"Quillmere.TBaseWindow";

// Tries the nearest monitor's work area, then the system's work area, then the whole primary
// screen.
RECT WorkAreaAt(const RECT& place) {
    RECT area{};
    MONITORINFO monitor{sizeof(monitor)};
    if (GetMonitorInfoW(MonitorFromRect(&place, MONITOR_DEFAULTTONEAREST), &monitor)) return monitor.rcWork;
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0))
        area = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return area;
}

RECT PrimaryWorkArea() {
    MONITORINFO monitor{sizeof(monitor)};
    if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor)) return monitor.rcWork;
    return WorkAreaAt(RECT{0, 0, 1, 1});
}
}  // namespace

TBaseWindow::~TBaseWindow() {
    if (hwnd_) {
        // The derived part is gone: detach first so that the messages of the
        // destruction go to the default handler only.
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        Detach(hwnd);
        DestroyWindow(hwnd);
    }
}

TBaseWindow* TBaseWindow::FromHandle(HWND hwnd) noexcept {
    if (!hwnd) return nullptr;
    return static_cast<TBaseWindow*>(GetPropW(hwnd, kSelfProperty));
}

void TBaseWindow::Attach(HWND hwnd, TBaseWindow* self) noexcept { SetPropW(hwnd, kSelfProperty, self); }

void TBaseWindow::Detach(HWND hwnd) noexcept { RemovePropW(hwnd, kSelfProperty); }

bool TBaseWindow::CreateHandle(const CreateParams& params) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{sizeof(existing)};
    // Registration happens once per class name, so cursor, background and icon come from the first
    // window made with it; later params do not change them.
    if (!GetClassInfoExW(instance, params.className, &existing)) {
        WNDCLASSEXW wc{sizeof(wc)};
        wc.lpfnWndProc = &TBaseWindow::WindowProc;
        wc.hInstance = instance;
        wc.hCursor = params.cursor ? params.cursor : LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = params.background;
        wc.lpszClassName = params.className;
        wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
        if (!RegisterClassExW(&wc)) return false;
    }
    // For a child window this argument carries the control ID; for any other it would be taken as
    // a menu handle, so it stays null.
    HMENU id = (params.style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(params.id)) : nullptr;
    CreateWindowExW(params.exStyle, params.className, params.caption.c_str(), params.style, params.x, params.y,
                    params.width, params.height, params.parent, id, instance, this);
    // WindowProc sets hwnd_ during the call, at WM_NCCREATE, and clears it if the window is
    // destroyed before the call returns, so testing it covers both failures.
    return hwnd_ != nullptr;
}

int TBaseWindow::ShowModal() {
    if (!hwnd_ || modal_) return mrCancel;
    const HWND hwnd = hwnd_;
    // Read before this window shows, since activating it changes the answer.
    const HWND previous = GetActiveWindow();
    modal_ = true;
    modalResult_ = mrNone;
    {
        TDisabledWindows others(hwnd);
        ShowWindow(hwnd, SW_SHOW);
        SetActiveWindow(hwnd);
        TApplication& application = TApplication::Instance();
        // Ends on a result, on the window's destruction or on WM_QUIT; the last two can leave
        // mrNone, which turns into mrCancel below.
        while (hwnd_ && modalResult_ == mrNone)
            if (!application.ProcessNextMessage()) break;
        // The others are enabled again before this window hides, so that the
        // activation goes back to one of them and not to another program.
    }
    const int result = modalResult_ == mrNone ? mrCancel : modalResult_;
    modalResult_ = result;
    if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
    // The loop may have run long enough for the earlier window to be destroyed, hence IsWindow.
    if (previous && previous != hwnd && IsWindow(previous)) SetActiveWindow(previous);
    modal_ = false;
    return result;
}

void TBaseWindow::SetModalResult(int result) noexcept {
    modalResult_ = result;
    // The modal loop waits in GetMessage, which returns only for a posted
    // message: one wakes it when the answer came from a sent one.
    if (modal_ && result != mrNone && hwnd_) PostMessageW(hwnd_, WM_NULL, 0, 0);
}

void TBaseWindow::Close() noexcept {
    if (hwnd_) SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void TBaseWindow::CentreOnShow(HWND over, TDesktopArea desktop) noexcept {
    centreOnShow_ = true;
    centreOver_ = over;
    centreDesktop_ = desktop;
}

void TBaseWindow::GoToCenter() noexcept {
    RECT place{};
    if (!GetWindowRect(hwnd_, &place)) return;
    const int width = place.right - place.left, height = place.bottom - place.top;
    // The size was taken first because place is reused here for the area to centre in. A null or
    // vanished centreOver_ leaves overWindow false, and the desktop is used.
    const bool overWindow = centreOver_ && GetWindowRect(centreOver_, &place);
    const bool onScreen = !overWindow && centreDesktop_ == TDesktopArea::screen;
    if (onScreen)
        place = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    else if (!overWindow)
        place = PrimaryWorkArea();
    // A 400 by 300 window over one from (100,100) to (900,700) lands at x = 100 + (800 - 400) / 2
    // = 300 and y = 100 + (600 - 300) / 2 = 250.
    POINT at{place.left + (place.right - place.left - width) / 2, place.top + (place.bottom - place.top - height) / 2};
    if (!onScreen) {
        const RECT area = WorkAreaAt(RECT{at.x, at.y, at.x + width, at.y + height});
        // Off the work area's right and bottom first, so that a window larger
        // than the area keeps its top-left corner (and its title) on it.
        at.x = std::max(std::min<LONG>(at.x, area.right - width), area.left);
        // With an area from 0 to 1040 and a height of 1200, min gives at most -160 and max lifts
        // it to 0.
        at.y = std::max(std::min<LONG>(at.y, area.bottom - height), area.top);
    }
    SetWindowPos(hwnd_, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TBaseWindow::NotifyDestroy() {
    if (!hwnd_ || destroyNotified_) return;
    // Set before the call, so that neither a nested destruction nor a throw from OnDestroy makes
    // the hook run twice.
    destroyNotified_ = true;
    OnDestroy();
}

LRESULT TBaseWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PaintScope paint(hwnd_);
            Paint(paint.Dc(), ClientArea());
            return 0;
        }
        case WM_PRINTCLIENT:
            Paint(reinterpret_cast<HDC>(wParam), ClientArea());
            return 0;
        case WM_ERASEBKGND:
            if (PaintCoversClient()) return 1;
            break;
        default:
            break;
    }
    return DefaultHandler(message, wParam, lParam);
}

void TBaseWindow::Paint(HDC, const RECT&) {}

RECT TBaseWindow::ClientArea() const noexcept {
    RECT client{};
    GetClientRect(hwnd_, &client);
    return client;
}

LRESULT TBaseWindow::DefaultHandler(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_CLOSE && modal_) {
        SetModalResult(mrCancel);
        return 0;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK TBaseWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    TBaseWindow* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<TBaseWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->hwnd_ = hwnd;
        Attach(hwnd, self);
    } else {
        self = FromHandle(hwnd);
    }
    // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, and those after Detach find no
    // object and get the system's handling.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);

    LRESULT result = 0;
    try {
        if (message == WM_DESTROY) self->NotifyDestroy();
        // WM_SHOWWINDOW comes before the window is visible, so the move is not seen; wParam is
        // zero when it is being hidden.
        if (message == WM_SHOWWINDOW && wParam && self->centreOnShow_) self->GoToCenter();
        if ((message == WM_COMMAND || message == WM_NOTIFY) && self->routes_.Route(message, wParam, lParam, result)) {
            // taken by a control's handler
        } else {
            result = self->HandleMessage(message, wParam, lParam);
        }
    } catch (...) {
        TApplication::Instance().HandleException(std::current_exception());
        // FALSE at WM_NCCREATE makes CreateWindowExW fail, so a window whose setup threw is not
        // used.
        result = message == WM_NCCREATE ? FALSE : 0;
    }
    // The last message a window receives. Standing outside the try, this runs even when the
    // handler threw, so hwnd_ does not keep a dead handle.
    if (message == WM_NCDESTROY) {
        Detach(hwnd);
        self->hwnd_ = nullptr;
    }
    return result;
}
