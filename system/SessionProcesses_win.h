#pragma once
// The processes of a program in the user's session (this process's session):
// whether they run and show a window, and ending them. Processes of other
// sessions belong to other users and are never counted or ended.

#include <windows.h>

#include <string>

#include "system/ProcessRules.h"

namespace SessionProcesses {

// What runs of that executable name (compared in the system's lower case with
// each process's image name) in this session. Processes that run without a
// window get up to `settleMs` to end by themselves, as a browser does for a
// moment after its last window closed. A process list that cannot be read
// counts as shown: the caller asks for the browser to be closed rather than
// go on blind.
ProcessPresence Presence(const std::wstring& exeName, DWORD settleMs = 0);

// Ends every process of that name in this session, and only those, waiting up
// to `waitMs` for each to end. Each is held open before a fresh process list
// shows that its id still names that program in this session, so an id that
// passed to another program meanwhile is never ended. True once none of them
// runs any more (at once when none ran).
bool EndAll(const std::wstring& exeName, DWORD waitMs = 5000);

}  // namespace SessionProcesses
