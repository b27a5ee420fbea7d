#pragma once
// Starting a program's own uninstaller and waiting for it.

#include <windows.h>

#include <string>

struct UninstallerRun {
    bool started = false;  // the process was created
    bool ended = false;    // and it ended within the wait
    DWORD error = 0;       // why it was not started, when it was not
};

// Starts the command line at high priority, detached from any console, with
// this program's environment and folder and a start-up record that lets the
// uninstaller show its windows as it chooses; then waits for it, at most
// waitMilliseconds, without processing messages. A per-user entry's
// uninstaller starts with the user's unelevated rights when this process is
// elevated, and not at all when those rights cannot be had.
UninstallerRun RunUninstaller(const std::wstring& commandLine, bool perUserEntry, DWORD waitMilliseconds);

// Whether this process runs with an elevated token; false before Windows Vista.
bool IsProcessElevated();
