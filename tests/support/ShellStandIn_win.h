#pragma once
// A shell window for the length of a test where the session has none (Wine
// runs no shell and its processes run elevated): the probe program takes that
// part, so that a per-user uninstaller can start with the shell's rights as it
// would on Windows. Where a shell runs already, nothing is started.

#include <windows.h>

#include <memory>

#include "support/ChildProcess_win.h"

class ShellStandIn {
public:
    ShellStandIn() {
        if (GetShellWindow()) return;
        probe_ = std::make_unique<ChildProcess>(BesideTestProgram(L"probe_window.exe"), L"shell");
        WaitUntil([] { return GetShellWindow() != nullptr; }, 20000);
    }
    ~ShellStandIn() {
        if (!probe_) return;
        probe_->Stop();
        WaitUntil([] { return GetShellWindow() == nullptr; }, 20000);
    }
    ShellStandIn(const ShellStandIn&) = delete;
    ShellStandIn& operator=(const ShellStandIn&) = delete;

private:
    std::unique_ptr<ChildProcess> probe_;
};
