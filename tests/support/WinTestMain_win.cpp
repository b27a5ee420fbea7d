// Test entry for the Windows test programs: no crash dialogs, wide arguments,
// COM as the program has it.

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>

#include "support/QuarantineTestRoots_win.h"
#include "support/TestFiles_win.h"

int wmain(int argc, wchar_t** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // The program initialises COM on its user-interface thread; so do the tests.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ::testing::InitGoogleTest(&argc, argv);
    // Every removal a test makes, here or in the program copies it starts,
    // saves into this folder, which goes with all in it at the end.
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring quarantine = std::wstring(temp) + L"quillmere-quarantine-" +
                                    std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    QuarantineTestRoots::Use(quarantine);
    SetEnvironmentVariableW(QuarantineTestRoots::kVariable, quarantine.c_str());
    const int result = RUN_ALL_TESTS();
    TestFiles::RemoveTree(quarantine);
    return result;
}
