#pragma once
// The registry places a catalogue key is looked for in, as one table walked
// in one loop: the machine's keys in the default view of this 32-bit program,
// the machine's native 64-bit keys (on 64-bit Windows only), and the user's
// own keys. Each row says whose rights its place is touched with: the
// machine's keys with the program's, the user's with the user's, so a key
// the user can write never has the program's rights used through it.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "system/UserRights.h"
#include "system/UserRights_win.h"

namespace RegistryPlaces {

struct Place {
    HKEY root;
    bool view64;
    UserRights::Place rights;
    const wchar_t* name;  // for the log
};

// In the order the lists show their entries.
inline const Place kPlaces[] = {
    {HKEY_LOCAL_MACHINE, false, UserRights::Place::Machine, L"HKEY_LOCAL_MACHINE"},
    {HKEY_LOCAL_MACHINE, true, UserRights::Place::Machine, L"HKEY_LOCAL_MACHINE (64-bit view)"},
    {HKEY_CURRENT_USER, false, UserRights::Place::User, L"HKEY_CURRENT_USER"},
};

// Whether this machine has the place: the 64-bit view only on 64-bit Windows.
bool Present(const Place& place);

// What the places are walked for: a read takes the user's keys with the
// user's rights where there is a user's token (else with the program's, as
// the hive is the user's own file), a change only as the user allows.
enum class Use { read, change };

// Calls `visit` for each place this machine has, inside the rights the place
// needs for the use. A place whose rights cannot be had is skipped and
// logged under `who`; `refused`, when given, hears of it too.
void ForEach(Use use, std::wstring_view who, const std::function<void(const Place&)>& visit,
             const std::function<void(const Place&, const UserRights::UserAccess&)>& refused = {});

}  // namespace RegistryPlaces
