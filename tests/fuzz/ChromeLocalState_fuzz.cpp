// Random Local State texts: reading never fails badly, and every profile it
// gives is one plain folder name of "User Data", each once, with a name fit
// for a list row.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "catalogue/ChromeProfiles.h"
#include "system/XString.h"

using namespace ChromeRules;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto profiles = ParseLocalState(Bytes(data, size));
    const auto scanned = ProfilesToScan(profiles);
    if (scanned.empty()) std::abort();
    std::set<std::wstring> folders;
    for (const Profile& profile : scanned) {
        if (!IsProfileFolderName(profile.folder)) std::abort();
        if (!folders.insert(XString::AsciiLower(profile.folder)).second) std::abort();
        if (profile.displayName.empty()) std::abort();
        for (wchar_t c : profile.displayName) {
            if (c < 0x20 || c == 0x7F) std::abort();
        }
    }
    return 0;
}
