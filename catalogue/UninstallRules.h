#pragma once
// The rules that pick toolbar programs out of the list of installed software
// and that prepare their removal. Pure: the registry and the file system are
// read by the caller.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace UninstallRules {

// Lower-casing as the system does it; the tests may use plain ASCII.
using LowerCase = std::function<std::wstring(std::wstring_view)>;

// A display name holding both "{" and "}" (a bare product code) is never listed.
bool HasBraces(std::wstring_view displayName);

// The integer that hides a program from the list ("NoRemove", "SystemComponent").
constexpr bool Hides(int value) { return value == 1; }

// The name tests: "funmoods" or "relevantknowledge" in the display name pass at
// once; otherwise "TOOLBAR" must stand in the subkey, the display name or the
// command, and the subkey must not hold "REMOVE" nor the name "toolbar remover".
bool PassesToolbarTests(std::wstring_view subkey, std::wstring_view displayName, std::wstring_view command,
                        const LowerCase& lower);

// Upper case for the letters a to z only.
std::wstring AsciiUpper(std::wstring_view text);

// The icon file a "DisplayIcon" value names: the quoted part when it begins
// with a quote, lower-cased, cut after the first ".exe" and then after the
// first ".ico". Empty for an empty value.
std::wstring IconFile(std::wstring_view displayIcon, const LowerCase& lower);

// The install folder: the value with a trailing "\" (the empty text becomes
// "\"), lower-cased.
std::wstring InstallFolder(std::wstring_view value, const LowerCase& lower);

// The command line that starts the uninstaller: an unquoted command holding
// ".exe" and at least two more characters gets its program path quoted, then
// one blank and at most 100 characters of arguments (both trimmed).
std::wstring CommandLine(std::wstring_view command, const LowerCase& lower);

// An absolute folder path in one canonical spelling: "\" separators, no doubled
// separators, no "." or ".." segments, a trailing "\". Nothing for a relative
// path or one whose ".." climbs above its root. Letter case is kept.
std::optional<std::wstring> CanonicalFolder(std::wstring_view path);

// Whether an install folder lies strictly inside one of the base folders.
// Both sides are compared in canonical form; a base folder that is empty or
// not an absolute path takes no part.
bool IsInsideBaseFolder(std::wstring_view installFolder, const std::vector<std::wstring>& baseFolders);

}  // namespace UninstallRules
