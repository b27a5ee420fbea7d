#pragma once
// The real quillmere.exe with its main window up, for the main window's tests:
// its controls found by ID, real mouse input sent to them, and the registry
// places the program writes put back as they were.

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/Unit1_win.h"
#include "support/ChildProcess_win.h"
#include "support/MachineSeed_win.h"
#include "support/RawRegistry_win.h"
#include "support/TestHttpServer_win.h"

namespace MainWindowTesting {

inline const wchar_t kCompanyKey[] = L"SOFTWARE\\Tessaline";
inline const wchar_t kProductKey[] = L"SOFTWARE\\Tessaline\\Quillmere";
inline const wchar_t kLayersKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
inline const wchar_t kShowAds[] = L"ShowTessalineAds";
inline constexpr DWORD kStartTimeoutMs = 20000;

// The window program as the tests start it: the program's own sources, with
// its quarantine where the test program points it, so no removal or undo of
// one test is seen by another (see support/QuarantineTestCopy_win.cpp).
inline std::wstring ProgramUnderTest() { return BesideTestProgram(L"quillmere-test.exe"); }

// A UTF-16LE file with a byte-order mark, the form the shipped files have.
inline void WriteUnicodeIni(const std::filesystem::path& file, const std::wstring& text) {
    std::ofstream out(file, std::ios::binary);
    out.write("\xFF\xFE", 2);
    for (wchar_t c : text) {
        char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF)};
        out.write(bytes, 2);
    }
}

inline std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// A rectangle in the client coordinates of `parent`.
inline RECT PlaceIn(HWND parent, HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Moves the real mouse pointer to the screen point, as a user does.
inline void MoveMouse(int x, int y) {
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = MulDiv(x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
    move.mi.dy = MulDiv(y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof(INPUT));
}

// Moves the real mouse pointer and waits until the system has it there, so
// that a press sent next lands where the pointer was sent and not where it
// was before (under Wine the move reaches the display a moment later).
inline void MoveMouseThere(int x, int y) {
    MoveMouse(x, y);
    const ULONGLONG end = GetTickCount64() + 2000;
    POINT at{};
    while (GetCursorPos(&at) && (std::abs(at.x - x) > 1 || std::abs(at.y - y) > 1) && GetTickCount64() < end) Sleep(5);
    Sleep(20);
}

inline POINT CentreOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// A left click at the middle of the window, with the real mouse.
inline void Click(HWND window) {
    const POINT at = CentreOf(window);
    MoveMouseThere(at.x, at.y);
    INPUT clicks[2]{};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, clicks, sizeof(INPUT));
}

// Waits until the other process has handled everything sent to the window so far.
inline void Settle(HWND window) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
}

// One start of the program; stopped by its own id when the object goes.
class MainWindowRun {
public:
    // The mouse waits in the screen's corner, so that the window comes up
    // with no button under it.
    explicit MainWindowRun(const std::wstring& program) : process_((MoveMouse(0, 0), program), L"") {
        window_ = process_.WaitForWindow(L"Quillmere", kStartTimeoutMs);
        if (window_) {
            SetForegroundWindow(window_);
            Settle(window_);
            scanned_ = WaitForScan(kStartTimeoutMs);
        }
    }

    // The scan that follows every start shows its total and hides its wait
    // window; true once both are so.
    bool WaitForScan(DWORD timeoutMs) const {
        const bool ended = WaitUntil(
            [&] { return Text(TForm1::kInfoLabel2).rfind(L"Total: ", 0) == 0 && !OtherWindow() && IsWindowEnabled(window_); },
            timeoutMs);
        // What the scan changed is painted before anyone looks.
        RedrawWindow(window_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        return ended;
    }
    // Whether the first scan ended while the start was awaited.
    bool Scanned() const noexcept { return scanned_; }

    HWND Window() const noexcept { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }
    std::wstring Text(int id) const { return WindowText(Control(id)); }
    ChildProcess& Process() noexcept { return process_; }

    // A visible top-level window of the process other than the main window
    // (tooltips aside, which come and go with the mouse).
    HWND OtherWindow() const {
        Search search{process_.Id(), window_, nullptr};
        EnumWindows(&MainWindowRun::Visit, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

private:
    struct Search {
        DWORD process;
        HWND main;
        HWND found;
    };
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
        auto* search = reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner != search->process || hwnd == search->main || !IsWindowVisible(hwnd)) return TRUE;
        wchar_t kind[64] = {};
        GetClassNameW(hwnd, kind, 64);
        if (std::wstring(kind) == L"tooltips_class32") return TRUE;
        search->found = hwnd;
        return FALSE;
    }

    ChildProcess process_;
    HWND window_ = nullptr;
    bool scanned_ = false;
};

// The places the program writes at start-up, made absent for the test and
// put back as they were afterwards; the install report goes to a local server.
class ProgramPlaces {
public:
    ProgramPlaces() : flags_(HKEY_CURRENT_USER, L"SOFTWARE\\Quillmere", RawRegistry::View::View64) {
        SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", server_.Url().c_str());
        seed_.Place(HKEY_CURRENT_USER, kProductKey, RawRegistry::View::Default32);
        seed_.AbsentValue(HKEY_CURRENT_USER, kCompanyKey, kShowAds, RawRegistry::View::Default32);
        seed_.AbsentValue(HKEY_CURRENT_USER, kProductKey, kShowAds, RawRegistry::View::Default32);
        seed_.AbsentValue(HKEY_CURRENT_USER, kCompanyKey, L"Language", RawRegistry::View::Default32);
        seed_.Place(HKEY_CURRENT_USER, kLayersKey, RawRegistry::View::Default32);
        Program(ProgramUnderTest());
    }
    ~ProgramPlaces() { SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", nullptr); }
    ProgramPlaces(const ProgramPlaces&) = delete;
    ProgramPlaces& operator=(const ProgramPlaces&) = delete;

    // A program file the test runs: the Layers value named by its path is
    // absent for the test and put back afterwards.
    std::wstring Program(const std::wstring& path) {
        seed_.AbsentValue(HKEY_CURRENT_USER, kLayersKey, path, RawRegistry::View::Default32);
        return path;
    }

    MachineSeed& Seed() noexcept { return seed_; }
    TestHttpServer& Server() noexcept { return server_; }

private:
    RawRegistry::KeyBackup flags_;
    TestHttpServer server_{200};
    MachineSeed seed_;
};

}  // namespace MainWindowTesting
