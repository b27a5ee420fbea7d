/*
 * Judges facts already gathered about a folder and gives the reason to refuse it, or an empty text
 * when none is found; the first reason met is the one told.
 */
#include "catalogue/QuarantineFolderRules.h"

#include "system/FileRules.h"
#include "system/XString.h"

namespace QuarantineFolders {

std::wstring MachineFolderRefusal(const FolderSecurity& security) {
    if (security.ownerSid != kAdministratorsSid && security.ownerSid != kSystemSid) {
        return L"the quarantine folder is owned by " + (security.ownerSid.empty() ? L"nobody known" : security.ownerSid) +
               L", not by Administrators";
    }
    // Must come before the loop: with no access list there are no grants to find, and the folder
    // would pass.
    if (!security.hasDacl) return L"the quarantine folder has no access list: everyone may change it";
    if (!security.protectedDacl) return L"the quarantine folder takes its access from the folder above";
    for (const auto& grant : security.grants) {
        // An entry with an empty SID matches neither account, so it counts as a stranger's.
        if (grant.allow && grant.mask != 0 && grant.sid != kSystemSid && grant.sid != kAdministratorsSid) {
            return L"the quarantine folder grants access to " + grant.sid;
        }
    }
    return {};
}

std::wstring PlaceRefusal(std::wstring_view expected, std::wstring_view real) {
    const FileRules::LowerCase lower = [](std::wstring_view text) { return XString::AsciiLower(text); };
    // Told apart from a folder that leads elsewhere, since here nothing is known.
    if (real.empty()) return L"the quarantine folder's real place cannot be told";
    if (!FileRules::IsSameFolder(expected, real, lower)) {
        return L"the quarantine folder leads elsewhere: " + std::wstring(real);
    }
    return {};
}

}  // namespace QuarantineFolders
