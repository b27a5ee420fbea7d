#pragma once
// Whose rights the program acts with, place by place. The program runs
// elevated; what it removes runs as the user and writes the user's places
// (the profile, application data, the temporary folder, browser profiles,
// HKEY_CURRENT_USER). Work there is done with the user's own rights, so that
// nothing the user's files name can make an administrator delete or write
// it; work in machine places (HKEY_LOCAL_MACHINE, program files) is done
// with the program's rights, on roots taken from HKEY_LOCAL_MACHINE.
// Pure: the token facts are gathered by the Win32 half.

#include <string>
#include <string_view>

namespace UserRights {

// What is known of this process's token and of the shell's.
struct TokenFacts {
    bool elevated = false;         // this process runs elevated
    bool linkedToken = false;      // it has a separate unelevated token (UAC on)
    bool shellToken = false;       // the shell's token could be had
    bool shellSameUser = false;    // its user SID is this process's
    bool shellSameSession = false; // it is in this process's session
};

// Where the user's rights come from.
enum class UserToken {
    Own,    // this process's own token is the user's: not elevated, or no UAC
    Shell,  // the shell's token: the signed-in user, unelevated
    None,   // none to be had: changes in the user's places are refused
};

struct UserTokenChoice {
    UserToken token = UserToken::None;
    std::wstring reason;  // why there is none, for the user; empty otherwise
};

inline constexpr std::wstring_view kAnotherAccount =
    L"Quillmere runs with another account's rights; start it from your own desktop";
inline constexpr std::wstring_view kStartFromDesktop = L"start Quillmere from your desktop";

// The shell's token counts only when it is this very user's in this very
// session: an administrator's elevation prompt for a standard user runs the
// program as the administrator, and the shell's token is then another
// person's.
UserTokenChoice ChooseUserToken(const TokenFacts& facts);

// The places the program acts on.
enum class Place {
    Machine,  // HKEY_LOCAL_MACHINE, program files, the Windows folder
    User,     // the user's profile, app data, temp, browser profiles, HKEY_CURRENT_USER
};

enum class Acting {
    Program,       // with this process's own rights
    Impersonated,  // the thread impersonates the user's token
    Refused,       // not at all
};

// Every change (deletion, edit, program start) in a place.
Acting ForChange(Place place, UserToken token);

// A scan's reads. Without a user token the user's places are still read,
// with the program's rights, but only inside the user's profile folder (as
// the machine's profile list has it): nothing the user can point elsewhere
// is read with an administrator's rights.
Acting ForRead(Place place, UserToken token, bool insideProfileFolder);

// A program registered in HKEY_CURRENT_USER, or one whose file lies in the
// user's profile folder, is the user's to start.
Place UninstallerPlace(bool perUserEntry, bool programInsideProfileFolder);

// The reason a change that the user's rights could not make is reported
// with; it is never retried with the program's rights.
std::wstring CannotRemoveWithYourRights(std::wstring_view path);

// The line of a scan that left a place alone for want of the user's token.
std::wstring SkippedOutsideProfile(std::wstring_view path);

}  // namespace UserRights
