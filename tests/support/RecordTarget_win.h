#pragma once
// Where the recording uninstaller (support/RecordingUninstaller_win.cpp)
// writes, for every way a test's removal may start it: with this process's
// environment (a per-user entry's, inherited) or with the system's own (a
// machine-wide entry's, which never sees ours). The system's variable is
// seeded, and taken back at the end, by the seed.

#include <windows.h>

#include <string>

#include "support/MachineSeed_win.h"

inline constexpr wchar_t kSystemEnvironmentKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// A variable of this process's environment and of the system's.
inline void SetEverywhere(MachineSeed& seed, const wchar_t* name, const std::wstring& value) {
    SetEnvironmentVariableW(name, value.c_str());
    seed.ForeignValue(HKEY_LOCAL_MACHINE, kSystemEnvironmentKey, name, value, RawRegistry::View::Default32);
}

inline void RecordInto(MachineSeed& seed, const std::wstring& file) {
    SetEverywhere(seed, L"QUILLMERE_RECORD_FILE", file);
}
