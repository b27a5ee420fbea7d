#pragma once
// A program started by a test. Whatever happens in the test, the process is
// stopped by its own handle when the object goes.

#include <windows.h>

#include <optional>
#include <utility>
#include <string>

#include "system/Handles_win.h"

class ChildProcess {
public:
    // Starts exe with the given argument text; throws std::runtime_error when it cannot.
    ChildProcess(const std::wstring& exe, const std::wstring& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    DWORD Id() const noexcept { return id_; }
    // When it started and, once it ended, when it ended (as GetProcessTimes
    // has them); nothing when the system cannot say.
    std::optional<std::pair<ULONGLONG, ULONGLONG>> Lifetime() const;
    bool Running() const;
    // The exit code, once the process ended within the time.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs) const;
    // A visible top-level window with that title owned by this process.
    HWND WaitForWindow(const std::wstring& title, DWORD timeoutMs) const;
    // Any top-level window (visible or not) owned by this process.
    bool OwnsTopLevelWindow() const;
    void Stop();

private:
    UniqueHandle process_;
    DWORD id_ = 0;
};

// Runs a console program to its end (or kills it after the time), with its
// output captured.
struct CapturedRun {
    std::optional<DWORD> exitCode;  // nothing when it had to be stopped
    std::string out;
    std::string err;
};
CapturedRun RunCaptured(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs = 60000);

// A file beside the running test program.
std::wstring BesideTestProgram(const std::wstring& fileName);

// Polls a condition until it holds or the time is up.
template <typename Condition>
bool WaitUntil(Condition condition, DWORD timeoutMs, DWORD stepMs = 50) {
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= end) return false;
        Sleep(stepMs);
    }
}
