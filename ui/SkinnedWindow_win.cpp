/*
 * Builds a borderless window whose look and outline both come from one bitmap. CreateSkinned makes
 * the window first and then loads the picture, because the shape is applied to an existing handle;
 * SetBackground derives the region and keeps the bitmap for Paint and for the labels drawn over
 * it. HandleMessage answers what the skin changes, namely dragging, label drawing, the link cursor
 * and button highlighting, and leaves the rest to the base class.
 */
#include "ui/SkinnedWindow_win.h"

#include <windowsx.h>

#include <stdexcept>

#include "system/Logger.h"
#include "system/XString.h"

#include "ui/PictureButton_win.h"
#include "ui/ProgramPictures_win.h"
#include "ui/SkinRegion_win.h"

bool TSkinnedWindow::SetBackground(UniqueBitmap bitmap) {
    // Worked out before anything is replaced, so a failure leaves the old picture and shape in
    // place. CreateSkinRegion also lets messages through while it works, and a paint in that time
    // still finds the old background.
    UniqueRegion shape = CreateSkinRegion(bitmap.Get());
    if (!shape) return false;
    background_ = std::move(bitmap);
    // Once set, the region belongs to the system.
    if (SetWindowRgn(Handle(), shape.Get(), TRUE)) (void)shape.Release();
    InvalidateRect(Handle(), nullptr, FALSE);
    return true;
}

void TSkinnedWindow::CreateSkinned(const SkinParams& skin) {
    CreateParams params;
    params.className = skin.className;
    params.caption = skin.caption;
    params.style = WS_POPUP | WS_CLIPCHILDREN;
    // Where it stands is decided when it shows.
    params.x = 0;
    params.y = 0;
    params.width = skin.width;
    params.height = skin.height;
    params.parent = skin.owner;
    if (!CreateHandle(params)) {
        throw std::runtime_error("A window of the program (" + XString::ToUtf8(skin.className) +
                                 ") could not be created.");
    }
    // A missing picture is not fatal: Paint then draws nothing and PaintCoversClient answers
    // false.
    if (!LoadBackground(skin.background)) Logger::Log(std::wstring(skin.className) + L": no background picture");
    SetDragBand(skin.band);
    SetCloseOnEscape(skin.closeOnEscape);
    CentreOnShow(skin.centreOver);
}

bool TSkinnedWindow::LoadBackground(int id) {
    UniqueBitmap bitmap = LoadProgramPicture(id);
    return bitmap && SetBackground(std::move(bitmap));
}

LRESULT TSkinnedWindow::WMNCHitTest(WPARAM wParam, LPARAM lParam) {
    const LRESULT hit = DefaultHandler(WM_NCHITTEST, wParam, lParam);
    RECT window{};
    GetWindowRect(Handle(), &window);
    // HTCAPTION makes Windows move the window as if by a title bar. The mouse position is in
    // screen coordinates, hence the window's corner beside it, and is read as signed because a
    // monitor left of the primary one has negative x.
    if (band_.Drags(window.left, window.top, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) return HTCAPTION;
    return hit;
}

void TSkinnedWindow::Paint(HDC dc, const RECT&) {
    if (!background_) return;
    UniqueMemoryDc source(CreateCompatibleDC(dc));
    if (!source) return;
    BITMAP size{};
    GetObjectW(background_.Get(), sizeof(size), &size);
    // Declared after source, so the background is selected out before that context goes and is
    // free for the next paint.
    SelectScope selected(source.Get(), background_.Get());
    BitBlt(dc, 0, 0, size.bmWidth, size.bmHeight < 0 ? -size.bmHeight : size.bmHeight, source.Get(), 0, 0, SRCCOPY);
}

LRESULT TSkinnedWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST:
            return WMNCHitTest(wParam, lParam);
        case WM_DRAWITEM:
            if (labels_.Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), Background())) return TRUE;
            return TBaseWindow::HandleMessage(message, wParam, lParam);
        case WM_SETCURSOR:
            // Asked by the control under the mouse first: a link shows the hand.
            if (labels_.IsLink(reinterpret_cast<HWND>(wParam))) {
                // Returning TRUE ends the cursor's handling here; passed on, the message could set
                // another cursor over the hand.
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
            return TBaseWindow::HandleMessage(message, wParam, lParam);
        case WM_MOUSEMOVE:
            // Over the background: every picture button goes back to normal.
            TPictureButton::MouseMoved(Handle(), nullptr);
            return 0;
        default:
            return TBaseWindow::HandleMessage(message, wParam, lParam);
    }
}
