#pragma once
// Starting a program's own uninstaller and waiting for it.

#include <windows.h>

#include <string>

#include "catalogue/UninstallRules.h"
#include "system/UserRights_win.h"

struct UninstallerRun {
    bool started = false;  // the process was created
    bool ended = false;    // and it ended within the wait
    DWORD error = 0;       // why it was not started, when it was not
    std::wstring reason;   // for the user, when it was refused for want of the user's rights
};

// Starts the command line (as UninstallerStart gives it) at high priority,
// detached from any console, with a start-up record that lets the
// uninstaller show its windows as it chooses; then waits for it, at most
// waitMilliseconds, without processing messages. A program named without a
// folder is taken from the system folder alone, and one named with a
// relative folder is not started (see UninstallRules::StartOf; the reason is
// the refusal's). The system folder is GetSystemDirectory's: for the 32-bit
// program on 64-bit Windows, the 32-bit one the system maps it to, as with
// the libraries we load. Both folders are the administrators' alone, and
// Windows Installer's msiexec removes 32-bit and 64-bit products alike. The
// user's program (a per-user entry's, or one whose file lies in the user's
// profile folder) starts with this program's environment and folder, and
// with the user's unelevated rights when this process is elevated, not at
// all when those rights cannot be had. Any other program starts with the
// system's own environment (no user's variables) in the system folder.
UninstallerRun RunUninstaller(const UninstallRules::ProgramStart& start, bool usersProgram, DWORD waitMilliseconds);

// How a command line of UninstallRules::CommandLine starts, with this
// machine's system folder.
UninstallRules::ProgramStart UninstallerStart(const std::wstring& commandLine);

using UserRights::IsProcessElevated;
