#pragma once
// A plain window of the toolkit for the tests: it runs steps handed to it from
// inside whatever message loop is running (the main one or a modal one), and
// notes the WM_COMMAND messages that no control handler took.

#include <windows.h>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/BaseWindow_win.h"

class TestWindow : public TBaseWindow {
public:
    static constexpr UINT kStep = WM_APP + 40;

    explicit TestWindow(const wchar_t* caption = L"test window", HWND owner = nullptr, int x = 100, int y = 100) {
        CreateParams params;
        params.className = L"QuillmereTestToolkitWindow";
        params.caption = caption;
        // Borderless as the program's own windows (and so left alone by an X
        // window manager, whose answers Wine would wait for).
        params.style = WS_POPUP | WS_BORDER;
        params.x = x;
        params.y = y;
        params.width = 320;
        params.height = 200;
        params.parent = owner;
        params.background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        if (!CreateHandle(params)) throw std::runtime_error("test window not created");
    }

    // Runs `step` once the loop reaches it: steps run in the order given.
    void Later(std::function<void()> step) {
        steps_.push_back(std::move(step));
        PostMessageW(Handle(), kStep, 0, 0);
    }

    // Shows the window without taking the activation.
    void ShowQuietly() { ShowWindow(Handle(), SW_SHOWNA); }

    std::vector<int> unroutedCommands;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kStep) {
            if (steps_.empty()) return 0;
            std::function<void()> step = std::move(steps_.front());
            steps_.pop_front();
            step();
            return 0;
        }
        if (message == WM_COMMAND) unroutedCommands.push_back(LOWORD(wParam));
        return DefaultHandler(message, wParam, lParam);
    }

private:
    std::deque<std::function<void()>> steps_;
};
