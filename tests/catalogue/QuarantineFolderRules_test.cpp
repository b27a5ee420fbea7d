/*
 * Checks the two verdicts on a quarantine folder: whether its owner and access list keep it to
 * administrators, and whether its real place is the expected one. Both work on plain data, so no
 * folder is made. An empty string means accepted, and other text is the reason for refusing. The
 * first test changes one thing at a time in an acceptable folder, and the second compares
 * spellings of a path.
 */
#include "catalogue/QuarantineFolderRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace QuarantineFolders;

namespace {

const std::wstring kUsers = L"S-1-5-32-545";
const std::wstring kSomeone = L"S-1-5-21-1-2-3-1001";

// The acceptable starting point: owned by Administrators, with a protected list that grants only
// SYSTEM and Administrators access.
FolderSecurity Made() {
    return {std::wstring(kAdministratorsSid), true, true,
            {{std::wstring(kSystemSid), true, 0x1F01FF}, {std::wstring(kAdministratorsSid), true, 0x1F01FF}}};
}

TEST(QuarantineFolderRules, OnlyAFolderOfAdministratorsIsUsed) {
    struct Case {
        const char* label;
        void (*edit)(FolderSecurity&);
        std::wstring reason;  // empty: usable
    };
    const std::vector<Case> cases = {
        {"as made", [](FolderSecurity&) {}, L""},
        {"owned by SYSTEM", [](FolderSecurity& s) { s.ownerSid = kSystemSid; }, L""},
        {"a denial of someone", [](FolderSecurity& s) { s.grants.push_back({kSomeone, false, 0x1F01FF}); }, L""},
        {"a grant of nothing", [](FolderSecurity& s) { s.grants.push_back({kUsers, true, 0}); }, L""},
        {"owned by a user", [](FolderSecurity& s) { s.ownerSid = kSomeone; }, L"owned by " + kSomeone},
        {"owner unknown", [](FolderSecurity& s) { s.ownerSid.clear(); }, L"owned by nobody known"},
        {"no list", [](FolderSecurity& s) { s.hasDacl = false; }, L"no access list"},
        {"inherits", [](FolderSecurity& s) { s.protectedDacl = false; }, L"folder above"},
        {"users may read", [](FolderSecurity& s) { s.grants.push_back({kUsers, true, 0x120089}); }, L"access to " + kUsers},
        {"someone may write", [](FolderSecurity& s) { s.grants.insert(s.grants.begin(), {kSomeone, true, 0x2}); },
         L"access to " + kSomeone},
    };
    for (const auto& c : cases) {
        FolderSecurity security = Made();
        c.edit(security);
        const std::wstring refusal = MachineFolderRefusal(security);
        if (c.reason.empty()) {
            EXPECT_EQ(refusal, L"") << c.label;
        } else {
            // Only a part of the text is compared, so the wording around the reason may change.
            EXPECT_NE(refusal.find(c.reason), std::wstring::npos) << c.label << ": " << testing::PrintToString(refusal);
        }
    }
}

TEST(QuarantineFolderRules, TheRealPlaceMustBeTheFolderItself) {
    const std::wstring expected = L"C:\\ProgramData\\Quillmere\\Quarantine";
    for (const wchar_t* same : {L"\\\\?\\C:\\ProgramData\\Quillmere\\Quarantine", L"c:\\programdata\\quillmere\\quarantine\\",
                                L"C:\\ProgramData\\Quillmere\\Quarantine"}) {
        EXPECT_EQ(PlaceRefusal(expected, same), L"") << testing::PrintToString(std::wstring(same));
    }
    // The folder above the expected one and an empty path are refused like any other place.
    for (const wchar_t* other : {L"\\\\?\\C:\\Users\\Public\\Quarantine", L"\\\\?\\UNC\\server\\share\\Quarantine",
                                 L"C:\\ProgramData\\Quillmere", L""}) {
        EXPECT_NE(PlaceRefusal(expected, other), L"") << testing::PrintToString(std::wstring(other));
    }
}

}  // namespace
