#pragma once
// The start-up protocol: the report switch, the single-instance guard and the
// restore request a second start sends to the running instance.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Entry {

inline constexpr std::wstring_view kReportSwitch = L"/uninstall";
inline constexpr std::wstring_view kGuardName = L"Quillmere";
// The private namespace the guard lives in where the system offers one (its
// boundary is the Administrators group): the guard is "Quillmere\Quillmere".
inline constexpr std::wstring_view kGuardNamespace = L"Quillmere";
inline constexpr std::wstring_view kApplicationTitle = L"Quillmere";
inline constexpr std::wstring_view kRestoreMessageName = L"QuillmereRestore";
inline constexpr std::uintptr_t kRestoreCode = 1125;
inline constexpr unsigned kPauseAfterSignalMs = 500;

// True when the first argument (after the program's own name) is exactly
// "/uninstall": case-sensitive, whole text, first position only.
bool IsReportOnly(const std::vector<std::wstring>& arguments);

// True for the registered restore message carrying the restore code. A message
// number of 0 means the message was never registered and matches nothing.
bool IsRestoreRequest(unsigned message, std::uintptr_t wParam, unsigned restoreMessage);

}  // namespace Entry
