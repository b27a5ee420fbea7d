#pragma once
// Chrome's profiles as "User Data\Local State" names them: each profile is a
// folder of "User Data" with its own settings files and extensions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ChromeRules.h"

namespace ChromeRules {

struct Profile {
    std::wstring folder;       // the member name in "info_cache": a folder of "User Data"
    std::wstring displayName;  // its "name", as the browser shows it
};

// Whether a name from Local State may name a profile's folder: exactly one
// plain path component (no "\", "/" or ":", not "." or "..", no control or
// wildcard characters, no trailing dot or blank, no device name such as
// "CON" or "com1.txt"). A file the user can write must not lead a scan, let
// alone a removal, anywhere but into a folder of "User Data".
bool IsProfileFolderName(std::wstring_view name);

// The profiles of "profile" → "info_cache", in file order, those with an
// unusable folder name left out. Nothing for a text that is not JSON (UTF-8,
// with or without its mark).
std::optional<std::vector<Profile>> ParseLocalState(Bytes file);

// The profiles a scan looks at: those Local State names, or "Default" alone
// when it is missing, unreadable or names none.
std::vector<Profile> ProfilesToScan(const std::optional<std::vector<Profile>>& localState);

}  // namespace ChromeRules
