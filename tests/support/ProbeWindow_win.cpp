// A stand-in for a browser process in tests: copied under the name a test
// needs and started with one argument, it shows a visible, minimised or hidden
// window titled "QuillmereProbe", or none at all, and waits to be stopped.
// With "shell" its hidden window becomes the session's shell window, where
// there is none yet (Wine has none).

#include <windows.h>

#include <string>

namespace {
LRESULT CALLBACK ProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    const std::wstring mode = commandLine ? commandLine : L"";
    // A probe left behind by a broken test ends by itself.
    SetTimer(nullptr, 0, 120000, nullptr);
    if (mode == L"none") {
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (message.message == WM_TIMER) break;
        }
        return 0;
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = instance;
    wc.lpszClassName = L"QuillmereProbe";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"QuillmereProbe", L"QuillmereProbe", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100,
                                  nullptr, nullptr, instance, nullptr);
    if (mode == L"visible") ShowWindow(window, SW_SHOWNORMAL);
    if (mode == L"minimised") ShowWindow(window, SW_SHOWMINIMIZED);
    if (mode == L"shell" && !GetShellWindow()) {
        // user32 exports it without a declaration in the headers.
        using SetShellWindowFn = BOOL(WINAPI*)(HWND);
        if (auto setShell = reinterpret_cast<SetShellWindowFn>(
                reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetShellWindow")))) {
            setShell(window);
        }
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && !message.hwnd) break;
        DispatchMessageW(&message);
    }
    return 0;
}
