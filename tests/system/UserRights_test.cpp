/*
 * Tables of cases for the rules that decide whose rights an action runs with. ChooseUserToken
 * turns facts about the process and the shell into a token choice with a reason; ForChange and
 * ForRead take such a token together with a place and answer with whose rights to act, or Refused.
 * UninstallerPlace supplies the place for an uninstaller. The remaining tests pin the texts that
 * name a path and the check in FileRules for network and device paths.
 */
#include "system/UserRights.h"

#include <gtest/gtest.h>

#include "system/FileRules.h"

using namespace UserRights;

TEST(UserRights, WhoseTokenIsTheUsers) {
    struct Case {
        TokenFacts facts;
        UserToken token;
        std::wstring_view reason;
    };
    // The flags weigh in order: without the first, or without the second, the own token is taken
    // whatever the shell flags say. The last two count only once the third is true: {true, true,
    // false, true, true} still ends in kStartFromDesktop although both shell matches are set.
    const Case cases[] = {
        // Not elevated: whatever the shell is, the own token is the user's.
        {{false, true, true, false, false}, UserToken::Own, {}},
        {{false, false, false, false, false}, UserToken::Own, {}},
        // Elevated without a second token (Windows XP, UAC off).
        {{true, false, false, false, false}, UserToken::Own, {}},
        {{true, false, true, false, true}, UserToken::Own, {}},
        // Elevated with UAC: the shell's token, only this user's in this session.
        {{true, true, true, true, true}, UserToken::Shell, {}},
        {{true, true, true, false, true}, UserToken::None, kAnotherAccount},
        {{true, true, true, true, false}, UserToken::None, kAnotherAccount},
        {{true, true, true, false, false}, UserToken::None, kAnotherAccount},
        // No shell (a service, a remote start, Wine): none at all.
        {{true, true, false, false, false}, UserToken::None, kStartFromDesktop},
        {{true, true, false, true, true}, UserToken::None, kStartFromDesktop},
    };
    for (const Case& c : cases) {
        const UserTokenChoice choice = ChooseUserToken(c.facts);
        EXPECT_EQ(choice.token, c.token) << c.facts.elevated << c.facts.linkedToken << c.facts.shellToken
                                         << c.facts.shellSameUser << c.facts.shellSameSession;
        EXPECT_EQ(choice.reason, c.reason);
    }
    // The exact wording is pinned, so a changed text needs a change here too.
    EXPECT_EQ(kAnotherAccount, L"Quillmere runs with another account's rights; start it from your own desktop");
    EXPECT_EQ(kStartFromDesktop, L"start Quillmere from your desktop");
}

TEST(UserRights, WhichRightsForWhichPlace) {
    struct Case {
        Place place;
        UserToken token;
        bool insideProfile;
        Acting change;
        Acting read;
    };
    // Among these rows insideProfile matters only for Place::User with UserToken::None, where it
    // turns reading from Refused to Program. ForChange does not take it at all, and for
    // Place::Machine the token makes no difference.
    const Case cases[] = {
        {Place::Machine, UserToken::Own, false, Acting::Program, Acting::Program},
        {Place::Machine, UserToken::Shell, false, Acting::Program, Acting::Program},
        {Place::Machine, UserToken::None, false, Acting::Program, Acting::Program},
        {Place::User, UserToken::Own, false, Acting::Program, Acting::Program},
        {Place::User, UserToken::Own, true, Acting::Program, Acting::Program},
        {Place::User, UserToken::Shell, true, Acting::Impersonated, Acting::Impersonated},
        {Place::User, UserToken::Shell, false, Acting::Impersonated, Acting::Impersonated},
        // Without the user's token: read inside the profile folder only, never changed.
        {Place::User, UserToken::None, true, Acting::Refused, Acting::Program},
        {Place::User, UserToken::None, false, Acting::Refused, Acting::Refused},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ForChange(c.place, c.token), c.change);
        EXPECT_EQ(ForRead(c.place, c.token, c.insideProfile), c.read);
    }
}

TEST(UserRights, UninstallersOfTheUserStartWithTheUsersRights) {
    // One true flag is enough for Place::User; Place::Machine needs both false.
    EXPECT_EQ(UninstallerPlace(true, false), Place::User);
    EXPECT_EQ(UninstallerPlace(true, true), Place::User);
    EXPECT_EQ(UninstallerPlace(false, true), Place::User);
    EXPECT_EQ(UninstallerPlace(false, false), Place::Machine);
}

TEST(UserRights, ReasonsNameThePath) {
    EXPECT_EQ(CannotRemoveWithYourRights(L"c:\\users\\u\\appdata\\x"),
              L"cannot be removed with your rights: c:\\users\\u\\appdata\\x");
    EXPECT_EQ(SkippedOutsideProfile(L"d:\\profiles\\ff"), L"skipped: d:\\profiles\\ff (outside your profile folder)");
}

TEST(UserRights, NetworkAndDevicePathsInEverySpelling) {
    for (const wchar_t* path : {L"\\\\localhost\\C$\\x", L"//localhost/C$/x", L"\\/server/share", L"/\\server",
                                L"\\\\?\\UNC\\server\\share", L"\\\\.\\PhysicalDrive0", L"\\\\?\\c:\\x", L"\\\\"}) {
        EXPECT_TRUE(FileRules::IsNetworkOrDevicePath(path)) << path;
    }
    // One leading separator, a drive letter, a relative name and the empty path must not match.
    for (const wchar_t* path : {L"c:\\users\\x", L"c:/users/x", L"\\single", L"/single", L"", L"\\", L"relative"}) {
        EXPECT_FALSE(FileRules::IsNetworkOrDevicePath(path)) << path;
    }
}
