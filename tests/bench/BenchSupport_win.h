#pragma once
// What the benchmarks measure with: the median of several timed rounds and
// the process's peak working set.

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <string>
#include <vector>
#include <cstdio>

#include "system/Handles_win.h"

inline double PeakMiB() {
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

template <typename Work>
double MedianMs(int rounds, Work work) {
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Two sides timed in turns, round by round, so that a machine busy with
// other work weighs on both alike: each side's median, and the median of
// the rounds' ratios (second over first).
struct Paired {
    double firstMs = 0;
    double secondMs = 0;
    double ratio = 0;
};
template <typename First, typename Second>
Paired PairedMs(int rounds, First first, Second second) {
    std::vector<double> a, b, ratios;
    auto time = [](auto& work) {
        auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int r = 0; r < rounds; ++r) {
        a.push_back(time(first));
        b.push_back(time(second));
        ratios.push_back(b.back() / a.back());
    }
    for (auto* times : {&a, &b, &ratios}) std::sort(times->begin(), times->end());
    return {a[a.size() / 2], b[b.size() / 2], ratios[ratios.size() / 2]};
}

// Peak memory of one side of a benchmark in a process of its own, so that
// one side's peak never hides the other's. The benchmark starts itself as
// "<program> <rounds> --side NAME [ARGUMENT]"; the child (see SideAsked) runs
// that side once to warm up and then its rounds, and ends with its peak
// working set in KiB as its exit code. Nothing (negative) when the child
// could not be started or failed.
inline double SidePeakMiB(int rounds, const wchar_t* side, const std::wstring& argument = {}) {
    wchar_t self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return -1;
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + std::to_wstring(rounds) + L" --side " + side;
    // Backslashes before a closing quote are doubled, or the quote would count as escaped.
    if (!argument.empty()) {
        command += L" \"" + argument;
        if (argument.back() == L'\\') command += argument.substr(argument.find_last_not_of(L'\\') + 1);
        command += L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return -1;
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD kib = 0;
    if (!GetExitCodeProcess(process.Get(), &kib) || kib < 1024) return -1;  // no real process peaks below 1 MiB
    return static_cast<double>(kib) / 1024.0;
}

// The side a child process started by SidePeakMiB is to run, or null; its
// argument, if any, in *argument.
inline const wchar_t* SideAsked(int argc, wchar_t** argv, std::wstring* argument = nullptr) {
    if (argc < 4 || std::wcscmp(argv[2], L"--side") != 0) return nullptr;
    if (argument && argc > 4) *argument = argv[4];
    return argv[3];
}

// What a side's child ends with: its peak working set in KiB.
inline int SideExitCode() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters))) return 0;
    return static_cast<int>(counters.PeakWorkingSetSize / 1024);
}

// The side's work, once to warm up and then for the rounds.
template <typename Work>
int RunSide(int rounds, Work work) {
    for (int r = 0; r <= rounds; ++r) work();
    return SideExitCode();
}

inline void PrintSidePeaks(const char* baseline, double baselineMiB, const char* measured, double measuredMiB) {
    std::printf("  peak memory, each side in a process of its own: %s %6.1f MiB, %s %6.1f MiB, ratio %.2f\n", baseline,
                baselineMiB, measured, measuredMiB,
                baselineMiB > 0 && measuredMiB > 0 ? measuredMiB / baselineMiB : 0.0);
}
