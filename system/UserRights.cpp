/*
 * Decides from plain values whose rights a piece of work gets, without touching the system.
 * ChooseUserToken reduces the token facts to one choice, and ForChange and ForRead combine that
 * choice with the place. Machine places get the program's rights whatever the token is.
 */
#include "system/UserRights.h"

namespace UserRights {

UserTokenChoice ChooseUserToken(const TokenFacts& facts) {
    // Not elevated, or elevated without a second token (Windows XP, UAC off):
    // the program's rights are all the user has, and they are the user's.
    if (!facts.elevated || !facts.linkedToken) return {UserToken::Own, {}};
    // Tested before the user and session facts, which UserAccess::Now fills in only once it has a
    // shell token; otherwise a missing shell would be reported as another account.
    if (!facts.shellToken) return {UserToken::None, std::wstring(kStartFromDesktop)};
    if (!facts.shellSameUser || !facts.shellSameSession) return {UserToken::None, std::wstring(kAnotherAccount)};
    return {UserToken::Shell, {}};
}

Acting ForChange(Place place, UserToken token) {
    if (place == Place::Machine) return Acting::Program;
    switch (token) {
        case UserToken::Own: return Acting::Program;
        case UserToken::Shell: return Acting::Impersonated;
        case UserToken::None: break;
    }
    return Acting::Refused;
}

Acting ForRead(Place place, UserToken token, bool insideProfileFolder) {
    if (place == Place::Machine) return Acting::Program;
    switch (token) {
        case UserToken::Own: return Acting::Program;
        case UserToken::Shell: return Acting::Impersonated;
        case UserToken::None: break;
    }
    // Reached only for the user's places without a token, where ForChange refuses outright.
    return insideProfileFolder ? Acting::Program : Acting::Refused;
}

Place UninstallerPlace(bool perUserEntry, bool programInsideProfileFolder) {
    return perUserEntry || programInsideProfileFolder ? Place::User : Place::Machine;
}

std::wstring CannotRemoveWithYourRights(std::wstring_view path) {
    return L"cannot be removed with your rights: " + std::wstring(path);
}

std::wstring SkippedOutsideProfile(std::wstring_view path) {
    return L"skipped: " + std::wstring(path) + L" (outside your profile folder)";
}

}  // namespace UserRights
