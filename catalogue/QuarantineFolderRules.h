#pragma once
// When a quarantine folder may be written to or restored from. The machine's
// quarantine (under the common application data folder) holds copies of
// what an administrator removed, from every user's places: a folder someone
// else made or may write, or a link to elsewhere, could hand those copies to
// another user or feed a restore that runs elevated. Pure: the Win32 half
// reads the folder's owner, grants and real place.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QuarantineFolders {

inline constexpr std::wstring_view kSystemSid = L"S-1-5-18";
inline constexpr std::wstring_view kAdministratorsSid = L"S-1-5-32-544";

// The machine's folders are made with this: owned by Administrators, SYSTEM
// and Administrators full control (files and folders inside inherit it),
// nothing inherited from above.
inline constexpr std::wstring_view kMachineFolderSddl = L"O:BAG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

struct Grant {
    std::wstring sid;  // as text, "S-1-5-18"
    bool allow = true;
    std::uint32_t mask = 0;
};

struct FolderSecurity {
    std::wstring ownerSid;
    bool hasDacl = false;    // none at all grants everyone everything
    bool protectedDacl = false;  // takes nothing from the folder above
    std::vector<Grant> grants;
};

// Why the machine's folder may not be used, for the log and the user; empty
// when it may. Owned by Administrators (or SYSTEM), its own protected list,
// and nothing granted to anyone but SYSTEM and Administrators (a denial is
// no grant).
std::wstring MachineFolderRefusal(const FolderSecurity& security);

// Why a folder whose real place (as the system gives it for an open handle,
// "\\?\" form or not) is `real` is not the folder at `expected`; empty when
// it is the same folder, letter case folded.
std::wstring PlaceRefusal(std::wstring_view expected, std::wstring_view real);

}  // namespace QuarantineFolders
