// Unit2c: TForm2c, the wait window.
#include "ui/Unit2c_win.h"

#include <memory>

#include "system/Handles_win.h"
#include "system/Logger.h"
#include "ui/DialogParts_win.h"
#include "ui/Label_win.h"
#include "ui/PictureIds.h"

namespace {

constexpr UINT_PTR kAnimationTimer = 1;
constexpr int kImageLeft = 143, kImageTop = 99, kImageSize = 48;

}  // namespace

TForm2c::TForm2c(const TLanguageFile& language, HWND mainForm, const std::wstring& message,
                 const std::wstring& animationFile)
    : gifAnimation_(animationFile), mainForm_(mainForm) {
    const std::wstring title = language.ReadString(L"Messages", L"PleaseWait", L"Please wait");
    SkinParams skin;
    skin.className = L"QuillmereWaitWindow";
    skin.caption = title;
    skin.width = kClientWidth;
    skin.height = kClientHeight;
    skin.centreOver = mainForm;
    skin.background = QM_PICTURE_WAIT_BACKGROUND;
    skin.band = TDragBand{kDragBandHeight, std::nullopt};
    skin.closeOnEscape = false;
    CreateSkinned(skin);

    AddLabel(DialogParts::TitleLabel(kActionLabel, 24, 4, title, DialogParts::PixelFont(L"Arial", 12, true), Fonts(),
                                      kClientWidth, kDragBandHeight));

    TLabelSpec info;
    info.id = kInfoLabel;
    info.x = 28;
    info.y = 58;
    info.width = 300;
    info.height = 18;
    info.text = message;
    info.font = DialogParts::PixelFont(L"Arial", 13, true);
    info.colour = RGB(0, 0, 0);
    info.align = TLabelSpec::Align::centre;
    info.centreVertically = true;
    AddLabel(info);

    // Shown only with an animation to play.
    TControlSpec image;
    image.className = L"STATIC";
    image.id = kImage1;
    image.x = kImageLeft;
    image.y = kImageTop;
    image.width = kImageSize;
    image.height = kImageSize;
    image.style = SS_OWNERDRAW;
    if (HWND control = AddControl(image); control && !gifAnimation_.Loaded()) ShowWindow(control, SW_HIDE);
    if (gifAnimation_.FrameCount() > 1) SetTimer(Handle(), kAnimationTimer, gifAnimation_.Delay(), nullptr);
}

void TForm2c::NextFrame() {
    gifAnimation_.Advance();
    ++framesShown_;
    if (HWND image = GetDlgItem(Handle(), kImage1)) InvalidateRect(image, nullptr, FALSE);
    // The same timer again, with this frame's delay.
    SetTimer(Handle(), kAnimationTimer, gifAnimation_.Delay(), nullptr);
}

void TForm2c::DrawImage1(const DRAWITEMSTRUCT& item) {
    const RECT& area = item.rcItem;
    const int width = area.right - area.left, height = area.bottom - area.top;
    // Drawn off screen, the background under the picture first, so that a
    // frame with transparent pixels neither flickers nor leaves the last one.
    UniqueMemoryDc canvas(CreateCompatibleDC(item.hDC));
    UniqueBitmap bitmap(CreateCompatibleBitmap(item.hDC, width, height));
    if (!canvas || !bitmap) return;
    SelectScope selected(canvas.Get(), bitmap.Get());
    if (Background()) {
        UniqueMemoryDc source(CreateCompatibleDC(item.hDC));
        if (source) {
            SelectScope picture(source.Get(), Background());
            BitBlt(canvas.Get(), 0, 0, width, height, source.Get(), kImageLeft, kImageTop, SRCCOPY);
        }
    } else {
        FillRect(canvas.Get(), &area, GetSysColorBrush(COLOR_BTNFACE));
    }
    gifAnimation_.Draw(canvas.Get(), RECT{0, 0, width, height});
    BitBlt(item.hDC, area.left, area.top, width, height, canvas.Get(), 0, 0, SRCCOPY);
}

LRESULT TForm2c::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (item->CtlID != static_cast<UINT>(kImage1)) break;
            DrawImage1(*item);
            return TRUE;
        }
        case WM_TIMER:
            if (wParam != kAnimationTimer) break;
            NextFrame();
            return 0;
        case kFramesShownMessage:
            return static_cast<LRESULT>(framesShown_);
        case kEndMessage:
            KillTimer(Handle(), kAnimationTimer);
            PostQuitMessage(0);
            return 0;
        case WM_CLOSE:
            // Only HideWaitWindow ends a wait.
            return 0;
        default:
            break;
    }
    return TSkinnedWindow::HandleMessage(message, wParam, lParam);
}

namespace {

// A wait window's thread, from ShowWaitWindow to HideWaitWindow.
struct WaitThread {
    HWND mainForm = nullptr;
    UniqueHandle thread;
    HWND window = nullptr;
};

// What the thread needs until the window is painted; the caller waits for
// `painted` before it lets go of any of it.
struct StartOrder {
    const TLanguageFile* language;
    HWND mainForm;
    std::wstring message;
    std::wstring animationFile;
    HANDLE painted;
    HWND window = nullptr;
};

// User-interface thread only.
std::unique_ptr<WaitThread> g_current;

// Waits for `object` while handling the messages that other threads send to
// this one: the wait window's thread and the system may send to the main
// window while it is made or destroyed, and a plain wait would deadlock.
void WaitHandlingSentMessages(HANDLE object) {
    for (;;) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const DWORD woken = MsgWaitForMultipleObjects(1, &object, FALSE, INFINITE, QS_SENDMESSAGE);
        if (woken == WAIT_OBJECT_0 + 1) continue;
        if (woken == WAIT_FAILED) Logger::Log(L"ShowWaitWindow: MsgWaitForMultipleObjects fail");
        return;
    }
}

DWORD WINAPI RunWaitWindow(void* parameter) noexcept {
    auto* order = static_cast<StartOrder*>(parameter);
    try {
        TForm2c window(*order->language, order->mainForm, order->message, order->animationFile);
        // Owned by the main window, so that it stays above it; never active,
        // so that the user-interface thread is not asked to give up the
        // activation while it is busy.
        SetWindowLongPtrW(window.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(order->mainForm));
        ShowWindow(window.Handle(), SW_SHOWNOACTIVATE);
        UpdateWindow(window.Handle());
        order->window = window.Handle();
        SetEvent(order->painted);
        order = nullptr;  // gone once the caller has seen the event

        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    } catch (...) {
        // Nothing may leave a thread's function; the wait goes on without a window.
        Logger::Log(L"ShowWaitWindow: the wait window could not be made");
    }
    if (order) SetEvent(order->painted);
    return 0;
}

}  // namespace

void ShowWaitWindow(HWND mainForm, const std::wstring& message, const TLanguageFile& language,
                    const std::wstring& animationFile) {
    HideWaitWindow();
    auto wait = std::make_unique<WaitThread>();
    wait->mainForm = mainForm;
    if (mainForm) EnableWindow(mainForm, FALSE);
    g_current = std::move(wait);

    UniqueHandle painted(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!painted) {
        Logger::Log(L"ShowWaitWindow: CreateEvent fail");
        return;
    }
    StartOrder order{&language, mainForm, message, animationFile, painted.Get()};
    g_current->thread = UniqueHandle(CreateThread(nullptr, 0, &RunWaitWindow, &order, 0, nullptr));
    if (!g_current->thread) {
        Logger::Log(L"ShowWaitWindow: CreateThread fail");
        return;
    }
    WaitHandlingSentMessages(painted.Get());
    g_current->window = order.window;
}

void ShowWaitWindow(HWND mainForm, const std::wstring& message, const TLanguageFile& language) {
    ShowWaitWindow(mainForm, message, language, TLanguageFile::ProgramFolder() + L"\\Animation.gif");
}

void HideWaitWindow() {
    if (!g_current) return;
    const std::unique_ptr<WaitThread> wait = std::move(g_current);
    // Enabled before the wait window goes, so that the main window is the
    // one the system hands the activation to.
    if (wait->mainForm && IsWindow(wait->mainForm)) EnableWindow(wait->mainForm, TRUE);
    if (!wait->thread) return;
    if (!wait->window || !PostMessageW(wait->window, TForm2c::kEndMessage, 0, 0)) {
        // No window to end the loop through: the thread has ended or ends by itself.
        if (wait->window) Logger::Log(L"HideWaitWindow: PostMessage fail");
    }
    WaitHandlingSentMessages(wait->thread.Get());
}

HWND WaitWindowHandle() { return g_current ? g_current->window : nullptr; }
