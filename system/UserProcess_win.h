#pragma once
// Starting a program with the user's own rights, whatever rights this process
// has: a program that the user's settings choose (a browser, a mail program, a
// handler the user's software registered) must not inherit an administrator's.

#include <windows.h>

#include <string>

#include "system/Handles_win.h"
#include "system/UserRights_win.h"

struct UserProcessStart {
    bool started = false;
    UniqueHandle process;  // the started process, for whoever waits for it
    DWORD error = 0;      // why it was not started, when it was not
    std::wstring reason;  // for the user, when the user's rights could not be had
};

// Starts the program at `application` (a full path: no search of the program's
// or the current folder; empty where the command line names the program in
// full) with the command line, in `folder` (empty: this process's), with the
// creation flags, without waiting for it: with this process's own token where
// that is the user's (not elevated, or no separate unelevated token), with
// the desktop shell's token where this process is elevated, and not at all
// where neither is to be had. The new process gets this process's
// environment.
UserProcessStart StartWithUserRights(const UserRights::UserAccess& access, const std::wstring& application,
                                     const std::wstring& commandLine, const std::wstring& folder,
                                     DWORD creationFlags = 0);
