#pragma once
// The cluttered machine the benchmarks measure on: 2,000 programs registered
// for uninstall over the three places (one in ten a toolbar, one toolbar in
// five with an icon) and 200 Internet Explorer toolbars, half of them with a
// server file that is not there. Seeded into the registry and taken away by
// the seed's end.

#include <windows.h>

#include <cwchar>
#include <string>

#include "support/ChildProcess_win.h"
#include "support/MachineSeed_win.h"

namespace ClutteredMachine {

using RawRegistry::View;

inline const std::wstring kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
inline const std::wstring kToolbar = L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
inline const std::wstring kClasses = L"SOFTWARE\\Classes\\CLSID\\";

struct Place {
    HKEY root;
    View view;
};
inline const Place kPlaces[] = {{HKEY_LOCAL_MACHINE, View::Default32}, {HKEY_LOCAL_MACHINE, View::View64},
                                {HKEY_CURRENT_USER, View::Default32}};

inline std::wstring ClassId(int i) {
    wchar_t text[64];
    swprintf(text, 64, L"{5B000000-0000-0000-0000-%012d}", i);
    return text;
}

inline void SeedClutteredMachine(MachineSeed& seed) {
    const std::wstring icon = BesideTestProgram(L"quillmere.exe") + L",0";
    const std::wstring dll = BesideTestProgram(L"fixtures\\version_match.dll");
    for (int i = 0; i < 2000; ++i) {
        const Place& place = kPlaces[i % 3];
        // One program in ten is a toolbar, one toolbar in five has an icon.
        const bool toolbar = i % 10 == 0;
        MachineSeed::Values values = {
            {L"DisplayName", (toolbar ? L"Bench Toolbar " : L"Bench Program ") + std::to_wstring(i)},
            {L"UninstallString", L"c:\\bench\\" + std::to_wstring(i) + L"\\uninstall.exe /S"},
            {L"Publisher", L"Bench Publisher"},
            {L"InstallLocation", L"c:\\bench\\" + std::to_wstring(i)},
        };
        if (toolbar && i % 50 == 0) values.push_back({L"DisplayIcon", icon});
        seed.Key(place.root, kUninstall + L"QMBench " + std::to_wstring(i), place.view, values);
    }
    for (int i = 0; i < 200; ++i) {
        const std::wstring clsid = ClassId(i);
        seed.Key(HKEY_LOCAL_MACHINE, kClasses + clsid, View::Default32, {{L"", L"Bench IE Bar " + std::to_wstring(i)}});
        seed.Key(HKEY_LOCAL_MACHINE, kClasses + clsid + L"\\InprocServer32", View::Default32,
                 {{L"", i % 2 ? dll : L"c:\\bench\\missing.dll"}});
        seed.ForeignValue(HKEY_LOCAL_MACHINE, kToolbar, clsid, std::wstring(), View::Default32);
    }
}

}  // namespace ClutteredMachine
