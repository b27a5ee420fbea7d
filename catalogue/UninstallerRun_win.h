#pragma once
// Starting a program's own uninstaller and waiting for it.

#include <windows.h>

#include <string>

#include "system/UserRights_win.h"

struct UninstallerRun {
    bool started = false;  // the process was created
    bool ended = false;    // and it ended within the wait
    DWORD error = 0;       // why it was not started, when it was not
    std::wstring reason;   // for the user, when it was refused for want of the user's rights
};

// Starts the command line at high priority, detached from any console, with
// this program's environment and folder and a start-up record that lets the
// uninstaller show its windows as it chooses; then waits for it, at most
// waitMilliseconds, without processing messages. The user's program (a
// per-user entry's, or one whose file lies in the user's profile folder)
// starts with the user's unelevated rights when this process is elevated,
// and not at all when those rights cannot be had.
UninstallerRun RunUninstaller(const std::wstring& commandLine, bool usersProgram, DWORD waitMilliseconds);

using UserRights::IsProcessElevated;
