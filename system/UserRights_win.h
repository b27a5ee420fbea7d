#pragma once
// Acting with the user's own rights: the one way to get the shell's token,
// the check that it is this user's in this session, a scope in which the
// thread impersonates it, and HKEY_CURRENT_USER as the impersonated user
// sees it. The decisions are UserRights'; this is their Win32 half.

#include <windows.h>

#include <string>

#include "system/Handles_win.h"
#include "system/UserRights.h"

namespace UserRights {

// Whether this process runs with an elevated token; false before Windows Vista.
bool IsProcessElevated();

// The user's profile folder as the machine's profile list has it (the user
// cannot change that list, unlike the user's shell folders), in canonical
// folder form ending in "\"; empty when it cannot be told.
std::wstring ProfileFolder();

// The user's rights as things stand now: the shell may come and go, so each
// scan and each removal asks anew.
class UserAccess {
public:
    static UserAccess Now();

    UserToken Token() const noexcept { return choice_.token; }
    // Why there is no user token; empty when there is one.
    const std::wstring& Reason() const noexcept { return choice_.reason; }
    // A primary token of the shell for starting programs and impersonating;
    // none unless Token() is Shell.
    HANDLE ShellToken() const noexcept { return shell_.Get(); }
    // The profile folder of ProfileFolder(), for the reads made without a
    // user token.
    const std::wstring& Profile() const noexcept { return profile_; }
    // Whether a path's real place lies inside the user's profile folder.
    bool InsideProfile(const std::wstring& path) const;

    Acting ForChange(Place place) const { return UserRights::ForChange(place, choice_.token); }
    Acting ForRead(Place place, const std::wstring& path) const {
        return UserRights::ForRead(place, choice_.token, InsideProfile(path));
    }
    // HKEY_CURRENT_USER's keys are read as the user where there is a user's
    // token; without one they are still read (the hive is the one file of the
    // user's profile folder), with the program's rights.
    Acting ForUserKeysRead() const { return UserRights::ForRead(Place::User, choice_.token, true); }

private:
    UserTokenChoice choice_;
    UniqueHandle shell_;
    std::wstring profile_;
};

// The thread impersonates the user for the length of the scope when the
// user's token is the shell's; with the own token it changes nothing. A
// scope that could not impersonate says so (Acting() is Refused then), and
// whoever made it refuses the work.
class ActAsUser {
public:
    ActAsUser(const UserAccess& access, Acting acting);
    ~ActAsUser();
    ActAsUser(const ActAsUser&) = delete;
    ActAsUser& operator=(const ActAsUser&) = delete;

    Acting Acting() const noexcept { return acting_; }
    bool Allowed() const noexcept { return acting_ != UserRights::Acting::Refused; }

private:
    UserRights::Acting acting_;
    bool impersonating_ = false;
    bool previous_ = false;
};

// Whether this thread is inside an ActAsUser scope that impersonates.
bool ThreadActsAsUser() noexcept;

// HKEY_CURRENT_USER of the user the thread acts as: opened with
// RegOpenCurrentUser, never the process-wide handle, which belongs to the
// process's own user and is cached for the whole run.
UniqueHKey OpenCurrentUser(REGSAM access);

}  // namespace UserRights
