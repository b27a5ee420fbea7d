#pragma once
// Points the quarantine of the tests, and of the program copies they start,
// at a folder of the tests' own, never at the machine's or the user's real
// quarantine. Wine keeps no owner or access list of a folder, so the
// machine's quarantine folder is refused there by its check; the tests (and
// only they) accept it where a probe shows this system keeps no folder
// security at all. Where the system keeps it, the check stands as it is.

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <cwchar>
#include <optional>
#include <string>

#include "catalogue/QuarantineRun_win.h"

namespace QuarantineTestRoots {

// Set by the test program for the program copies it starts.
inline constexpr wchar_t kVariable[] = L"QUILLMERE_TEST_QUARANTINE";
// Set by a test around a start: the free bytes the copies see on the
// quarantine's volume, whatever it has.
inline constexpr wchar_t kFreeVariable[] = L"QUILLMERE_TEST_QUARANTINE_FREE";

// Whether a folder made with a protected access list keeps it here.
inline bool SystemKeepsFolderSecurity(const std::wstring& probeFolder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;OICI;FA;;;BA)", SDDL_REVISION_1, &descriptor,
                                                              nullptr)) {
        return true;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    const bool made = CreateDirectoryW(probeFolder.c_str(), &attributes) != FALSE;
    LocalFree(descriptor);
    if (!made) return true;
    bool keeps = false;
    PSECURITY_DESCRIPTOR read = nullptr;
    if (GetNamedSecurityInfoW(probeFolder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, nullptr, &read) == ERROR_SUCCESS) {
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        keeps = GetSecurityDescriptorControl(read, &control, &revision) && (control & SE_DACL_PROTECTED);
        LocalFree(read);
    }
    RemoveDirectoryW(probeFolder.c_str());
    return keeps;
}

// The user's quarantine goes below base\user, the machine's below base\machine.
inline void Use(const std::wstring& base) {
    const std::wstring user = base + L"\\user", machine = base + L"\\machine";
    CreateDirectoryW(base.c_str(), nullptr);
    CreateDirectoryW(user.c_str(), nullptr);
    CreateDirectoryW(machine.c_str(), nullptr);
    const bool keeps = SystemKeepsFolderSecurity(base + L"\\probe");
    Quarantine::RunHooks hooks;
    hooks.userBase = user;
    hooks.machineBase = machine;
    if (!keeps) hooks.acceptMachineFolder = [](const std::wstring&) { return true; };
    wchar_t free[32] = {};
    const DWORD chars = GetEnvironmentVariableW(kFreeVariable, free, 32);
    if (chars > 0 && chars < 32) {
        const std::uint64_t bytes = std::wcstoull(free, nullptr, 10);
        hooks.freeSpace = [bytes](const std::wstring&) -> std::optional<std::uint64_t> { return bytes; };
    }
    Quarantine::SetRunHooks(std::move(hooks));
}

}  // namespace QuarantineTestRoots
