#include "catalogue/ExtensionsIE_win.h"

#include "catalogue/QuarantineRun_win.h"
#include "system/Logger.h"
#include "system/RegistryPlaces_win.h"
#include "system/RegistryRules.h"
#include "system/XFile_win.h"
#include "system/UserRights_win.h"
#include "system/XRegistry_win.h"

namespace {
const std::wstring kClasses = L"SOFTWARE\\Classes\\CLSID\\";
}

TIeExtension::TIeExtension(const std::wstring& CLSID) : TExtension(ttIE) {
    Name = XRegistry::ReadString(HKEY_LOCAL_MACHINE, kClasses + CLSID, L"", false);
    Path = XRegistry::ReadString(HKEY_LOCAL_MACHINE, kClasses + CLSID + L"\\InprocServer32", L"", false);
    ID = CLSID;
    std::wstring description, version, company, product;
    if (!Path.empty() && XFile::GetVersionInfo(Path, description, version, company, product)) {
        for (const std::wstring* text : {&description, &product, &company}) {
            if (!text->empty()) {
                SetDescription(*text);
                break;
            }
        }
    }
    IsValid = !Name.empty();
}

bool TIeExtension::DeleteRegValue(HKEY root, const std::wstring& key, const std::wstring& name, bool view64,
                                  unsigned long* failure) {
    HKEY raw = nullptr;
    const XRegistry::Root user(root);
    const LONG opened = RegOpenKeyExW(user.Get(), key.c_str(), 0, XRegistry::ViewAccess(RegistryRules::kKeyAllAccess, view64), &raw);
    if (opened != ERROR_SUCCESS) {
        // A missing key holds nothing to delete; a key we may not write still
        // holds the value, which the caller is told about.
        if (failure && opened != ERROR_FILE_NOT_FOUND) *failure = static_cast<unsigned long>(opened);
        return true;
    }
    UniqueHKey owned(raw);
    if (RegQueryValueExW(owned.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return true;
    const LONG deleted = RegDeleteValueW(owned.Get(), name.c_str());
    if (deleted != ERROR_SUCCESS && failure) *failure = static_cast<unsigned long>(deleted);
    return deleted == ERROR_SUCCESS;
}

RemovalPlan TIeExtension::PlanRemoval() {
    RegistryPlans::IeFacts facts;
    facts.id = ID;
    facts.name = Name;
    // The user's own toolbar list is looked at as its change is made.
    auto found = [&](const RegistryPlaces::Place& place) -> bool& {
        if (place.rights == UserRights::Place::User) return facts.user;
        return place.view64 ? facts.machine64 : facts.machine;
    };
    RegistryPlaces::ForEach(
        RegistryPlaces::Use::change, L"TIeExtension::PlanRemoval",
        [&](const RegistryPlaces::Place& place) {
            found(place) = XRegistry::ValueExists(place.root, kIeToolbarKey, ID, place.view64);
        },
        [&](const RegistryPlaces::Place& place, const UserRights::UserAccess& access) {
            // Still looked at, so that the removal says why the user's list stays.
            found(place) = XRegistry::ValueExists(place.root, kIeToolbarKey, ID, place.view64);
            facts.userRefusal = UserRefusal(access);
        });
    return RegistryPlans::IePlan(facts);
}

std::wstring TIeExtension::UserRefusal(const UserRights::UserAccess& access) {
    return access.Reason().empty() ? std::wstring(UserRights::kStartFromDesktop) : access.Reason();
}

bool TIeExtension::Remove() { return Carry(PlanRemoval()); }

bool TIeExtension::Carry(const RemovalPlan& plan) {
    // Every value is saved before the first goes: a quarantine that cannot
    // keep one of them stops the removal with nothing deleted.
    Quarantine::Using run;
    std::wstring unsaved = run->Ready(plan);
    for (std::size_t i = 0; unsaved.empty() && i < plan.actions.size(); ++i) {
        if (plan.actions[i].type == PlanActionType::deleteValue) unsaved = run->Save(plan, i);
    }
    if (!unsaved.empty()) {
        Logger::Log(L"TIeExtension.Remove: nothing removed: " + unsaved);
        Refuse(ERROR_CANNOT_MAKE, std::move(unsaved));
        return true;
    }
    unsigned long failure = 0;
    std::wstring reason;
    for (const PlanAction& action : plan.actions) {
        if (action.type != PlanActionType::deleteValue) continue;  // the only kind of action a toolbar's plan has
        if (action.root == PlanRoot::machine) {
            DeleteRegValue(HKEY_LOCAL_MACHINE, action.path, action.name, action.view64, &failure);
            continue;
        }
        // The user's own toolbar list is changed with the user's rights alone.
        const UserRights::UserAccess access = UserRights::UserAccess::Now();
        const UserRights::ActAsUser scope(access, access.ForChange(UserRights::Place::User));
        if (scope.Allowed()) {
            DeleteRegValue(HKEY_CURRENT_USER, action.path, action.name, action.view64, &failure);
        } else {
            failure = ERROR_NO_TOKEN;
            reason = UserRefusal(access);
        }
    }
    if (!plan.refusal.empty()) {
        failure = ERROR_NO_TOKEN;
        reason = plan.refusal;
    }
    Refuse(failure, std::move(reason));
    return true;
}

void GetIeExtensions(TExtensionList& list, bool /*toolbarsOnly: every Internet Explorer toolbar is one*/) {
    // The user's toolbars are listed with the user's rights.
    XRegistry::Names names;
    RegistryPlaces::ForEach(RegistryPlaces::Use::read, L"GetIeExtensions", [&](const RegistryPlaces::Place& place) {
        XRegistry::Names more;
        XRegistry::GetValueNames(place.root, kIeToolbarKey, more, place.view64);
        names.insert(names.end(), more.begin(), more.end());
    });

    for (const std::wstring& clsid : names) {
        if (clsid.empty()) continue;
        auto entry = std::make_unique<TIeExtension>(clsid);
        if (!entry->Valid()) continue;
        entry->IsToolbar = true;
        entry->ExtractIcon();
        list.push_back(std::move(entry));
    }
}
