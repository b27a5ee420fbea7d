/*
 * Shows one of two pictures with a label over it and turns mouse input into a command for the
 * parent. Each mouse move, whether over a button or reported by the parent for its background,
 * goes through MouseMoved, which works out the lit state of all sibling buttons together, so no
 * button has to notice the mouse leaving. A press is followed by capture until release, and both a
 * completed press and BM_CLICK end in Click. State changes only invalidate the window; Paint later
 * reads the state.
 */
#include "ui/PictureButton_win.h"

#include <windowsx.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "ui/Accessible_win.h"
#include "ui/HoverRules.h"

namespace {
constexpr COLORREF kDisabledTextColour = RGB(140, 140, 140);
}  // namespace

TPictureButton::TPictureButton(HWND parent, const Spec& spec, UniqueBitmap normal, UniqueBitmap highlighted)
    : normal_(std::move(normal)), highlightedPicture_(std::move(highlighted)), font_(spec.font),
      textColour_(spec.textColour) {
    CreateParams params;
    params.className = L"QuillmerePictureButton";
    params.caption = spec.label;
    params.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    params.x = spec.x;
    params.y = spec.y;
    params.width = spec.width;
    params.height = spec.height;
    params.parent = parent;
    params.id = spec.id;
    params.cursor = LoadCursorW(nullptr, IDC_HAND);
    if (!CreateHandle(params)) throw std::runtime_error("A picture button could not be created.");
    AnswerScreenReaders(Handle(), PushButtonSource(Handle()));
}

void TPictureButton::SetHighlighted(bool highlighted) {
    // Mouse moves arrive in streams, so an unchanged state must not cause a repaint. The
    // invalidation below skips erasing because the picture covers the client area.
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    InvalidateRect(Handle(), nullptr, FALSE);
}

void TPictureButton::MouseMoved(HWND parent, HWND over) {
    // The lists run in parallel: entry i of each describes the same button. With three buttons and
    // the mouse over the last, index is 2; over the background it stays empty.
    std::vector<TPictureButton*> buttons;
    std::vector<bool> lit, canLight;
    std::optional<std::size_t> index;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        auto* button = dynamic_cast<TPictureButton*>(TBaseWindow::FromHandle(child));
        if (!button) continue;
        if (child == over) index = buttons.size();
        buttons.push_back(button);
        lit.push_back(button->Highlighted());
        canLight.push_back(IsWindowEnabled(child) != FALSE);
    }
    if (over && !index) return;  // not one of the buttons
    const std::vector<bool> after = HoverRules::AfterMove(lit, canLight, index);
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->SetHighlighted(after[i]);
}

void TPictureButton::Click() {
    // SendMessage returns only after the parent has handled the command, which may include closing
    // the window. Callers therefore touch no member after Click.
    SendMessageW(GetParent(Handle()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Handle()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(Handle()));
}

void TPictureButton::Paint(HDC dc, const RECT& client) {
    RECT area = client;
    const UniqueBitmap& picture = highlighted_ ? highlightedPicture_ : normal_;
    if (picture) {
        UniqueMemoryDc source(CreateCompatibleDC(dc));
        BITMAP size{};
        if (source && GetObjectW(picture.Get(), sizeof(size), &size)) {
            // Declared after source, so the bitmap is selected out before the memory context is
            // deleted.
            SelectScope selected(source.Get(), picture.Get());
            StretchBlt(dc, 0, 0, area.right, area.bottom, source.Get(), 0, 0, size.bmWidth,
                       size.bmHeight < 0 ? -size.bmHeight : size.bmHeight, SRCCOPY);
        }
    }
    const int length = GetWindowTextLengthW(Handle());
    if (length <= 0) return;
    // Room for the terminator that GetWindowTextW writes: "Close" needs 6 characters, and the
    // resize to the returned 5 drops it again.
    std::wstring label(static_cast<std::size_t>(length) + 1, L'\0');
    label.resize(static_cast<std::size_t>(GetWindowTextW(Handle(), label.data(), length + 1)));
    SetBkMode(dc, TRANSPARENT);
    // Disabled, the label is drawn greyed on the normal picture.
    SetTextColor(dc, IsWindowEnabled(Handle()) ? textColour_ : kDisabledTextColour);
    HGDIOBJ font = font_ ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT);
    SelectScope selected(dc, font);
    DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

LRESULT TPictureButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ENABLE:
            // A button that goes disabled while lit goes back to normal.
            if (!wParam) SetHighlighted(false);
            // Needed even if the button was not lit, because the label's colour depends on the
            // enabled state.
            InvalidateRect(Handle(), nullptr, FALSE);
            return 0;
        case WM_MOUSEMOVE:
            MouseMoved(GetParent(Handle()), Handle());
            return 0;
        case WM_LBUTTONDOWN:
            pressed_ = true;
            SetCapture(Handle());
            return 0;
        case WM_LBUTTONUP: {
            // Read before ReleaseCapture, which sends WM_CAPTURECHANGED at once and so clears
            // pressed_.
            const bool wasPressed = pressed_;
            pressed_ = false;
            if (GetCapture() == Handle()) ReleaseCapture();
            RECT area{};
            GetClientRect(Handle(), &area);
            // The coordinates are signed: under capture the mouse may be released 5 pixels left of
            // the button, at x = -5, which PtInRect rejects, so dragging off cancels the click.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (wasPressed && PtInRect(&area, at)) Click();
            return 0;
        }
        case WM_CAPTURECHANGED:
            pressed_ = false;
            return 0;
        case BM_CLICK:
            Click();
            return 0;
        case WM_SETTEXT: {
            // The new text must be stored first, as Paint reads the label back from the window.
            const LRESULT result = DefaultHandler(message, wParam, lParam);
            InvalidateRect(Handle(), nullptr, FALSE);
            return result;
        }
        default:
            return TBaseWindow::HandleMessage(message, wParam, lParam);
    }
}
