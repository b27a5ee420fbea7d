#pragma once
// Operating-system helpers: WOW64 and file-system redirection, process
// windows, special folders and GUIDs.

#include <windows.h>

#include <string>
#include <string_view>

class XSystem {
public:
    // True for a 32-bit process on 64-bit Windows; computed once.
    static bool IsWow64();

    // True on 64-bit Windows, where the registry has a second view: a 32-bit
    // process under WOW64, or a 64-bit build of the program.
    static bool Is64BitWindows() { return sizeof(void*) == 8 || IsWow64(); }

    // Switch this thread's file-system redirection off and back on. Both
    // return false (and log nothing) where the process is not WOW64.
    static bool Wow64DisableWow64FsRedirection(PVOID& cookie);
    static bool Wow64RevertWow64FsRedirection(PVOID cookie);

    // True when the process has a visible top-level window (a minimised one
    // counts). SessionProcesses asks it for each process of a browser.
    static bool HasVisibleWindow(DWORD processId);

    // The full path of the running program's file, however long; empty when
    // the system cannot say.
    static std::wstring RunningProgramPath();

    // A shell folder by CSIDL, or empty; a missing folder is never created.
    static std::wstring GetSpecialFolder(int csidl);
    // Lower-cased, ending in "\", cached once found.
    static std::wstring GetAppDataFolder();
    static std::wstring GetLocalAppDataFolder();

    // Lower case as the system's locale has it; the length stays the same.
    static std::wstring LowerCase(std::wstring_view text);

    // A new GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
    static std::wstring NewGuidString();
};

// File-system redirection off for the length of a scope; restored on every way out.
class RedirectionOff {
public:
    RedirectionOff() { XSystem::Wow64DisableWow64FsRedirection(cookie_); }
    ~RedirectionOff() { XSystem::Wow64RevertWow64FsRedirection(cookie_); }
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;

private:
    PVOID cookie_ = nullptr;
};
