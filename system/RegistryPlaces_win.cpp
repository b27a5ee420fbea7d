/*
 * Walks the table of registry places and runs the visitor for each under the rights that place
 * needs. The user's access is taken once, before the loop; from it each place gets its mode and a
 * scope, which decides between a visit and a refusal.
 */
#include "system/RegistryPlaces_win.h"

#include "system/Logger.h"
#include "system/XSystem_win.h"

namespace RegistryPlaces {

bool Present(const Place& place) { return !place.view64 || XSystem::Is64BitWindows(); }

void ForEach(Use use, std::wstring_view who, const std::function<void(const Place&)>& visit,
             const std::function<void(const Place&, const UserRights::UserAccess&)>& refused) {
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    for (const Place& place : kPlaces) {
        if (!Present(place)) continue;
        UserRights::Acting acting = UserRights::Acting::Program;
        if (place.rights == UserRights::Place::User) {
            acting = use == Use::read ? access.ForUserKeysRead() : access.ForChange(UserRights::Place::User);
        }
        // Lives until the iteration ends, so both callbacks run before it is left.
        const UserRights::ActAsUser scope(access, acting);
        if (!scope.Allowed()) {
            Logger::Log(std::wstring(who) + L": " + place.name + L" is not touched without the user's rights");
            if (refused) refused(place, access);
            continue;
        }
        visit(place);
    }
}

}  // namespace RegistryPlaces
