#include "app/Unit1_win.h"

#include <windowsx.h>

#include <stdexcept>

#include "app/Entry.h"
#include "reports/Statistics_win.h"
#include "system/Handles_win.h"
#include "ui/Application_win.h"
#include "ui/DragBand.h"
#include "ui/PaintScope_win.h"
#include "ui/SelectScope_win.h"

UINT RestoreMessage = 0;

namespace {
constexpr wchar_t kClassName[] = L"TForm1";
constexpr int kTitleBandHeight = 22;
// The drag band: above the description (top 29) and left of the About button
// (left 570) less a margin of 8.
constexpr TDragBand kDragBand{29, 570 - 8};
constexpr COLORREF kBodyColour = RGB(0xEE, 0xEE, 0xEE);
constexpr COLORREF kBandColour = RGB(0xC8, 0x1E, 0x1E);
}  // namespace

TForm1::TForm1() {
    CreateParams params;
    params.className = kClassName;
    params.caption = std::wstring(Entry::kApplicationTitle);
    params.style = WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX;
    params.width = kClientWidth;
    params.height = kClientHeight;
    params.x = (GetSystemMetrics(SM_CXSCREEN) - kClientWidth) / 2;
    params.y = (GetSystemMetrics(SM_CYSCREEN) - kClientHeight) / 2;
    if (!CreateHandle(params)) throw std::runtime_error("The main window could not be created.");
    TApplication::Instance().SetMainWindow(Handle());
    try {
        CreateForm();
    } catch (...) {
        TApplication::Instance().HandleException(std::current_exception());
    }
}

TForm1::~TForm1() {
    if (Handle() && !destroyed_) {
        destroyed_ = true;
        FormDestroy();
    }
}

void TForm1::CreateForm() {
    RestoreMessage = RegisterWindowMessageW(std::wstring(Entry::kRestoreMessageName).c_str());
}

void TForm1::Show() {
    FormShow();
    ShowWindow(Handle(), SW_SHOWNORMAL);
    UpdateWindow(Handle());
}

void TForm1::FormShow() { SendInstallStat(true, 2); }

void TForm1::CloseForm(TCloseAction& action) { action = TCloseAction::caFree; }

void TForm1::FormDestroy() {}

void TForm1::MessageEvent(MSG& message, bool& handled) {
    (void)handled;  // the request goes on to its window, where it does nothing
    if (!Entry::IsRestoreRequest(message.message, message.wParam, RestoreMessage)) return;
    TApplication& application = TApplication::Instance();
    application.Restore();
    application.BringToFront();
}

LRESULT TForm1::WMNCHitTest(WPARAM wParam, LPARAM lParam) {
    LRESULT hit = DefaultHandler(WM_NCHITTEST, wParam, lParam);
    RECT window{};
    GetWindowRect(Handle(), &window);
    if (kDragBand.Drags(window.left, window.top, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) return HTCAPTION;
    return hit;
}

void TForm1::Paint() {
    PaintScope paint(Handle());
    RECT client{};
    GetClientRect(Handle(), &client);

    UniqueGdiObj body(CreateSolidBrush(kBodyColour));
    FillRect(paint.Dc(), &client, static_cast<HBRUSH>(body.Get()));
    RECT band = client;
    band.bottom = kTitleBandHeight;
    UniqueGdiObj bandBrush(CreateSolidBrush(kBandColour));
    FillRect(paint.Dc(), &band, static_cast<HBRUSH>(bandBrush.Get()));

    UniqueGdiObj font(CreateFontW(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial"));
    SelectScope selected(paint.Dc(), font.Get());
    SetBkMode(paint.Dc(), TRANSPARENT);
    SetTextColor(paint.Dc(), RGB(0xFF, 0xFF, 0xFF));
    RECT title{16, 2, 16 + 180, 2 + 19};
    DrawTextW(paint.Dc(), Entry::kApplicationTitle.data(), static_cast<int>(Entry::kApplicationTitle.size()), &title,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

LRESULT TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST:
            return WMNCHitTest(wParam, lParam);
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_CLOSE: {
            TCloseAction action = TCloseAction::caFree;
            CloseForm(action);
            if (action != TCloseAction::caNone) DestroyWindow(Handle());
            return 0;
        }
        case WM_DESTROY:
            if (!destroyed_) {
                destroyed_ = true;
                FormDestroy();
            }
            PostQuitMessage(0);
            return 0;
        default:
            return DefaultHandler(message, wParam, lParam);
    }
}
