#include "catalogue/CleanupRules.h"

#include <gtest/gtest.h>

#include "catalogue/UninstallRules.h"
#include "system/FileRules.h"
#include "system/XString.h"

using namespace CleanupRules;

namespace {

std::string Narrow(std::wstring_view text) { return XString::ToUtf8(text); }

// A 64-bit machine as the program sees it, for a user whose application data
// lies in the profile.
Facts Machine(bool machineEntry, const wchar_t* folder) {
    Facts facts;
    facts.uninstallerEnded = true;
    facts.machineEntry = machineEntry;
    facts.folder = folder;
    facts.programFiles = {L"c:\\program files (x86)\\", L"c:\\program files (x86)", L"c:\\program files\\"};
    facts.appData = L"c:\\users\\ann\\appdata\\roaming\\";
    facts.profile = L"c:\\users\\ann";
    facts.otherInstallFolders = {L"c:\\program files\\vendor\\app\\", L"", L"\\", L"relative\\path",
                                 L"c:\\users\\ann\\appdata\\roaming\\other\\sub"};
    return facts;
}

}  // namespace

TEST(CleanupRules, WhichEntryMayCleanUpWhere) {
    struct Case {
        bool machineEntry;
        const wchar_t* folder;
        const wchar_t* root;  // null: nothing is deleted
    } cases[] = {
        {true, L"c:\\program files\\bar toolbar\\", L"c:\\program files\\"},
        {true, L"c:\\program files (x86)\\bar\\bin", L"c:\\program files (x86)\\"},
        {true, L"c:\\users\\ann\\appdata\\roaming\\bar\\", L"c:\\users\\ann\\appdata\\roaming\\"},
        // a per-user entry only in the user's application data
        {false, L"c:\\users\\ann\\appdata\\roaming\\bar\\", L"c:\\users\\ann\\appdata\\roaming\\"},
        {false, L"c:\\program files\\bar toolbar\\", nullptr},
        {false, L"c:\\program files (x86)\\othervendor\\", nullptr},
        {false, L"c:\\users\\ann\\desktop\\bar\\", nullptr},
        // never a base folder itself, nor one that holds a base or the profile
        {true, L"c:\\program files\\", nullptr},
        {true, L"c:\\program files (x86)", nullptr},
        {false, L"c:\\users\\ann\\appdata\\roaming\\", nullptr},
        {true, L"c:\\users\\ann\\", nullptr},
        {true, L"c:\\", nullptr},
        // never another registered program's folder, nor one that holds it
        {true, L"c:\\program files\\vendor\\", nullptr},
        {true, L"c:\\program files\\vendor\\app\\", nullptr},
        {true, L"c:\\program files\\vendor\\app\\plugins\\", L"c:\\program files\\"},  // inside it is allowed
        {false, L"c:\\users\\ann\\appdata\\roaming\\other\\", nullptr},
        {true, L"c:\\program files\\vendorx\\", L"c:\\program files\\"},  // a name that only begins alike
        // spellings that climb out of a base
        {true, L"c:\\program files\\..\\windows\\", nullptr},
        {false, L"c:\\users\\ann\\appdata\\roaming\\..\\local\\bar\\", nullptr},
        {true, L"d:\\bar\\", nullptr},
        {true, L"", nullptr},
        {true, L"\\", nullptr},
        {true, L"\\\\server\\share\\bar\\", nullptr},
    };
    for (const auto& c : cases) {
        const auto cleanup = FolderToDelete(Machine(c.machineEntry, c.folder));
        SCOPED_TRACE(Narrow(c.folder) + (c.machineEntry ? " (machine)" : " (user)"));
        if (!c.root) {
            EXPECT_FALSE(cleanup) << Narrow(cleanup ? cleanup->folder : L"");
            continue;
        }
        ASSERT_TRUE(cleanup);
        EXPECT_EQ(cleanup->folder, *FileRules::CanonicalFolder(c.folder));
        EXPECT_EQ(cleanup->allowedRoot, c.root);
    }
}

TEST(CleanupRules, AFolderWithANulIsNeverChosen) {
    // The system would take only the part before the NUL: a different folder
    // from the one checked.
    using namespace std::string_literals;
    Facts facts = Machine(true, L"");
    facts.folder = L"c:\\program files\\bar\0x\\"s;
    EXPECT_FALSE(FolderToDelete(facts));
    facts = Machine(true, L"c:\\program files\\bar\\");
    facts.programFiles = {L"c:\\program files\0\\"s};
    EXPECT_FALSE(FolderToDelete(facts));
}

TEST(CleanupRules, NothingIsDeletedUnlessTheUninstallerEnded) {
    Facts facts = Machine(true, L"c:\\program files\\bar\\");
    ASSERT_TRUE(FolderToDelete(facts));
    facts.uninstallerEnded = false;  // never started, or still running after the wait
    EXPECT_FALSE(FolderToDelete(facts));
}

TEST(CleanupRules, ApplicationDataCountsOnlyInsideTheProfile) {
    struct Case {
        const wchar_t* appData;
        const wchar_t* profile;
        bool counts;
    } cases[] = {
        {L"c:\\users\\ann\\appdata\\roaming\\", L"c:\\users\\ann\\", true},
        {L"d:\\roaming\\", L"c:\\users\\ann\\", false},             // moved out of the profile
        {L"c:\\program files\\", L"c:\\users\\ann\\", false},       // pointed at a machine folder
        {L"c:\\users\\ann\\", L"c:\\users\\ann\\", false},           // the profile itself
        {L"c:\\users\\annex\\roaming\\", L"c:\\users\\ann\\", false},  // only begins alike
        {L"c:\\users\\ann\\appdata\\roaming\\", L"", false},        // no profile recorded
        {L"", L"c:\\users\\ann\\", false},
    };
    for (const auto& c : cases) {
        Facts facts;
        facts.uninstallerEnded = true;
        facts.appData = c.appData;
        facts.profile = c.profile;
        facts.folder = facts.appData + L"bar\\";
        EXPECT_EQ(FolderToDelete(facts).has_value(), c.counts) << Narrow(c.appData) << " in " << Narrow(c.profile);
    }
}

TEST(CleanupRules, TheInnermostBaseIsTheAllowedRoot) {
    Facts facts;
    facts.uninstallerEnded = true;
    facts.machineEntry = true;
    facts.programFiles = {L"c:\\apps\\"};
    facts.profile = L"c:\\apps\\users\\ann\\";
    facts.appData = L"c:\\apps\\users\\ann\\roaming\\";
    facts.folder = L"c:\\apps\\users\\ann\\roaming\\bar\\";
    auto cleanup = FolderToDelete(facts);
    ASSERT_TRUE(cleanup);
    EXPECT_EQ(cleanup->allowedRoot, L"c:\\apps\\users\\ann\\roaming\\");

    // A folder inside the base that holds the user's profile stays.
    facts.folder = L"c:\\apps\\users\\";
    EXPECT_FALSE(FolderToDelete(facts));
}

TEST(CleanupRules, SameOrInsideGoesByWholeFolders) {
    EXPECT_TRUE(IsSameOrInside(L"c:\\a\\", L"c:\\a\\"));
    EXPECT_TRUE(IsSameOrInside(L"c:\\a\\b\\", L"c:\\a\\"));
    EXPECT_FALSE(IsSameOrInside(L"c:\\ab\\", L"c:\\a\\"));
    EXPECT_FALSE(IsSameOrInside(L"c:\\a\\", L"c:\\a\\b\\"));
    EXPECT_FALSE(IsSameOrInside(L"c:\\a\\", L""));
}

TEST(UninstallRules, WhoseRightsTheUninstallerGets) {
    using UninstallRules::StartRights;
    struct Case {
        bool elevated, perUser, shell;
        StartRights rights;
    } cases[] = {
        {false, false, false, StartRights::Own},  {false, true, false, StartRights::Own},
        {false, true, true, StartRights::Own},    {true, false, false, StartRights::Own},
        {true, false, true, StartRights::Own},    {true, true, true, StartRights::Shell},
        {true, true, false, StartRights::Refused},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UninstallRules::UninstallerRights(c.elevated, c.perUser, c.shell), c.rights)
            << c.elevated << c.perUser << c.shell;
    }
}
