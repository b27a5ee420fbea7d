// The demo machine's desktop shell: Wine starts no shell window, and without
// one an elevated Quillmere has no user's token to run a per-user uninstaller
// with, so such entries could not be removed in the demo. This program's
// hidden window becomes the session's shell window, as Explorer's desktop is
// on Windows, and stays until it is closed or its process is stopped. Where a
// shell window exists already it ends at once.
//
//   demo_shell.exe [READY-FILE]   the file is created once a shell window is there

#include <windows.h>

namespace {

void SayReady(const wchar_t* readyFile) {
    if (!readyFile || !*readyFile) return;
    HANDLE ready = CreateFileW(readyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
}

LRESULT CALLBACK ShellProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    if (GetShellWindow()) {
        SayReady(commandLine);
        return 0;
    }
    // user32 exports it without a declaration in the headers.
    using SetShellWindowFn = BOOL(WINAPI*)(HWND);
    const auto setShell = reinterpret_cast<SetShellWindowFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetShellWindow")));
    if (!setShell) return 1;

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ShellProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"QuillmereDemoShell";
    if (!RegisterClassW(&windowClass)) return 1;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Quillmere demo shell", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, instance, nullptr);
    if (!window || !setShell(window)) return 1;
    SayReady(commandLine);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
