#pragma once
// Driving the program's dialog windows in tests as a user would: clicks and
// keys posted to the controls found by their IDs, mouse moves for the hover
// pictures, a modal showing with steps run from inside its loop, and what the
// windows show read back (window texts, the lit state of picture buttons).

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/TestWindow_win.h"
#include "ui/BaseWindow_win.h"
#include "ui/PictureButton_win.h"

namespace DialogDriver {

inline std::wstring TextOf(HWND window) {
    wchar_t text[1024]{};
    GetWindowTextW(window, text, 1024);
    return text;
}

inline HWND Control(HWND window, int id) {
    HWND control = GetDlgItem(window, id);
    if (!control) throw std::runtime_error("no control of ID " + std::to_string(id));
    return control;
}

inline std::wstring TextOf(HWND window, int id) { return TextOf(Control(window, id)); }

// A press and release of the left button in the middle of the control.
inline void Click(HWND control) {
    RECT area{};
    GetClientRect(control, &area);
    const LPARAM at = MAKELPARAM(area.right / 2, area.bottom / 2);
    PostMessageW(control, WM_MOUSEMOVE, 0, at);
    PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(control, WM_LBUTTONUP, 0, at);
}

inline void PressKey(HWND target, WPARAM key) {
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

// The mouse moving over `target` (a control, or the window's background).
inline void MoveOver(HWND target) { SendMessageW(target, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); }

inline bool Lit(HWND window, int buttonId) {
    auto* button = dynamic_cast<TPictureButton*>(TBaseWindow::FromHandle(Control(window, buttonId)));
    if (!button) throw std::runtime_error("not a picture button: " + std::to_string(buttonId));
    return button->Highlighted();
}

// Size of the client area.
inline SIZE ClientSize(HWND window) {
    RECT area{};
    GetClientRect(window, &area);
    return SIZE{area.right, area.bottom};
}

inline POINT Centre(HWND window) {
    RECT place{};
    GetWindowRect(window, &place);
    return POINT{(place.left + place.right) / 2, (place.top + place.bottom) / 2};
}

// The hit test at a point of the window, counted from its top-left corner.
inline LRESULT HitAt(HWND window, int x, int y) {
    RECT place{};
    GetWindowRect(window, &place);
    return SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(place.left + x, place.top + y));
}

// Runs `showModal` with steps handed to its modal loop one at a time, each
// once the input the one before posted has been handled. When the window is
// still shown after the last step's input, it is closed so that the test
// cannot hang, and `stillShown` says so. One object per showing.
class ModalSteps {
public:
    ModalSteps() : stepper_(std::make_unique<TestWindow>(L"steps")) {}

    void Then(std::function<void()> step) { steps_.push_back(std::move(step)); }

    // `window` is the dialog; `showModal` shows it and returns its answer.
    int Run(TBaseWindow& window, const std::function<int()>& showModal) {
        window_ = &window;
        stepper_->Later([this] { RunNext(); });
        return showModal();
    }

    bool stillShown = false;

private:
    void RunNext() {
        if (steps_.empty()) {
            if (window_->Modal()) {
                stillShown = true;
                window_->Close();
            }
            return;
        }
        std::function<void()> step = std::move(steps_.front());
        steps_.pop_front();
        step();
        stepper_->Later([this] { RunNext(); });
    }

    std::deque<std::function<void()>> steps_;
    TBaseWindow* window_ = nullptr;
    std::unique_ptr<TestWindow> stepper_;
};

}  // namespace DialogDriver
