// Benchmark of the catalogue scan on a large machine: 2,000 uninstall keys
// over the three places and 200 Internet Explorer toolbars. It prints the
// scan's time and peak memory next to a bare loop that only enumerates the
// same keys and reads the same values, and the ratio of the two.
//
//   catalogue_bench [rounds]      (default 5; seeds, measures, cleans up)

#include <windows.h>
#include <objbase.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport_win.h"
#include "bench/ClutteredMachine_win.h"
#include "catalogue/ExtensionIcon_win.h"
#include "catalogue/ExtensionsIE_win.h"
#include "catalogue/ExtensionsUninstaller_win.h"
#include "support/ChildProcess_win.h"
#include "support/MachineSeed_win.h"

using namespace ClutteredMachine;

namespace {

// What the scan reads, without any of its decisions: every key listed, every
// value read as text.
size_t BareLoop() {
    // Adds up the sizes of the values read, which the report prints beside the bare loop's time.
    size_t bytes = 0;
    auto readText = [&](HKEY key, const wchar_t* name) {
        wchar_t buffer[1024];
        // RegQueryValueExW overwrites size with the value's length, so it starts afresh at the
        // full 2048 bytes on each call. A longer value fails and adds nothing.
        DWORD size = sizeof(buffer), type = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS) {
            bytes += size;
        }
    };
    static const wchar_t* kValues[] = {L"DisplayName", L"NoRemove", L"SystemComponent", L"InstallLocation",
                                        L"Inno Setup: App Path", L"QuietUninstallString", L"UninstallString",
                                        L"DisplayIcon", L"Publisher"};
    for (const Place& place : kPlaces) {
        HKEY list = nullptr;
        if (RegOpenKeyExW(place.root, kUninstall.c_str(), 0, KEY_READ | RawRegistry::Sam(place.view), &list) !=
            ERROR_SUCCESS) {
            continue;
        }
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            // In: the buffer's capacity; out: the name's length. Without the reset, a 10-character
            // name would leave 10 here, and a following 20-character name would fail and end the
            // loop early.
            DWORD chars = 256;
            if (RegEnumKeyExW(list, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            HKEY entry = nullptr;
            if (RegOpenKeyExW(list, name, 0, KEY_READ | RawRegistry::Sam(place.view), &entry) != ERROR_SUCCESS) continue;
            for (const wchar_t* value : kValues) readText(entry, value);
            RegCloseKey(entry);
        }
        RegCloseKey(list);
    }
    HKEY toolbar = nullptr;
    // The toolbars and their classes are read in the 32-bit registry view, whatever the bitness of
    // this program.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kToolbar.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &toolbar) == ERROR_SUCCESS) {
        wchar_t name[256];
        for (DWORD i = 0;; ++i) {
            DWORD chars = 256;
            if (RegEnumValueW(toolbar, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            // The value's name is the class id; its own data is not read. Two keys are tried for
            // each toolbar, the class and its InprocServer32, and one that cannot be opened is
            // skipped.
            for (const std::wstring& key : {kClasses + name, kClasses + name + L"\\InprocServer32"}) {
                HKEY cls = nullptr;
                if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &cls) == ERROR_SUCCESS) {
                    readText(cls, L"");
                    RegCloseKey(cls);
                }
            }
        }
        RegCloseKey(toolbar);
    }
    return bytes;
}

// The list is local, so rounds do not add to each other and its destruction counts in the measured
// time. The same holds for ScanIe and Scan.
size_t ScanPrograms() {
    TExtensionList list;
    GetUninstallerExtensions(list, true);
    return list.size();
}

size_t ScanIe() {
    TExtensionList list;
    GetIeExtensions(list, true);
    return list.size();
}

size_t Scan() {
    TExtensionList list;
    GetUninstallerExtensions(list, true);
    GetIeExtensions(list, true);
    return list.size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // No argument gives 5 rounds; 0, a negative number or text that is no number gives 1, because
    // MedianMs needs at least one time to pick from.
    const int rounds = argc > 1 ? std::max(1, _wtoi(argv[1])) : 5;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A child of the run below, on the keys it seeded.
    if (const wchar_t* side = SideAsked(argc, argv)) {
        // The child returns before the seeding below, so it works on its parent's keys. A side
        // other than "bare" runs the scan.
        if (std::wcscmp(side, L"bare") == 0) return RunSide(rounds, [] { BareLoop(); });
        return RunSide(rounds, [] { Scan(); });
    }
    // Stays in scope until wmain returns, and so outlives the children started at the end, which
    // read the same keys.
    MachineSeed seed;
    SeedClutteredMachine(seed);

    size_t bytes = BareLoop();  // warm-up: the registry's own caches
    const double bareMs = MedianMs(rounds, [&] { bytes = BareLoop(); });
    // The peak working set of a process never falls, so the bare loop must be measured before the
    // first scan. If it peaked at 12 MiB and the scan needed only 10, scanPeak would still show at
    // least 12.
    const double barePeak = PeakMiB();
    // One untimed scan first, so that both sides are timed warm.
    size_t entries = Scan();
    const double scanMs = MedianMs(rounds, [&] { entries = Scan(); });
    const double scanPeak = PeakMiB();
    const double programsMs = MedianMs(rounds, [] { ScanPrograms(); });
    const double ieMs = MedianMs(rounds, [] { ScanIe(); });
    const std::wstring iconFile = BesideTestProgram(L"quillmere.exe");
    const double iconMs = MedianMs(rounds, [&] { LoadEntryIcon(iconFile); });

    std::printf("catalogue scan benchmark: 2000 uninstall keys (3 places), 200 IE toolbars, %d rounds\n", rounds);
    std::printf("  bare loop: median %8.1f ms, peak working set %6.1f MiB (%zu bytes of values read)\n", bareMs,
                barePeak, bytes);
    std::printf("  scan:      median %8.1f ms, peak working set %6.1f MiB (%zu entries)\n", scanMs, scanPeak, entries);
    std::printf("             of which programs %8.1f ms, Internet Explorer %8.1f ms\n", programsMs, ieMs);
    std::printf("             one icon from a program file %6.1f ms (40 programs have one)\n", iconMs);
    // A time ratio of 1.50 means 30 ms of scan against 20 ms of bare loop. The memory ratio here
    // cannot drop below 1, as both peaks come from one process.
    std::printf("  ratio scan/bare: time %.2f, peak memory %.2f\n", scanMs / bareMs, scanPeak / barePeak);
    // Each call starts this program again and waits for it, so the two children never overlap. A
    // child that fails yields -1, and the ratio is then printed as 0.00.
    PrintSidePeaks("bare loop", SidePeakMiB(rounds, L"bare"), "scan", SidePeakMiB(rounds, L"scan"));
    return 0;
}
