#pragma once
// Toolbars registered for Internet Explorer.

#include <windows.h>

#include <string>

#include "catalogue/Extensions_win.h"
#include "catalogue/RegistryPlans.h"
#include "system/UserRights_win.h"

class TIeExtension : public TExtension {
public:
    // Reads the class's display name and server file; an unusable class id
    // gives an entry that is not valid.
    explicit TIeExtension(const std::wstring& CLSID);

    // Deletes the toolbar's registration values in every place that has one;
    // the class and its server file stay. Always true; a value that could not
    // be deleted shows in RemovalError.
    bool Remove() override;
    // The values in HKEY_LOCAL_MACHINE (both views on 64-bit Windows) and
    // HKEY_CURRENT_USER that list it now; the user's only where the user's
    // rights can be had.
    RemovalPlan PlanRemoval() override;
    void ExtractIcon() {}

    std::wstring Location() const override { return Path; }
    std::wstring Id() const override { return ID; }
    bool Valid() const noexcept { return IsValid; }

    // Deletes one value; true when it is gone (or its key cannot be opened).
    // A key or value that stays for want of rights, or a failed deletion,
    // leaves its system error code in *failure.
    static bool DeleteRegValue(HKEY root, const std::wstring& key, const std::wstring& name, bool view64,
                               unsigned long* failure = nullptr);

private:
    // Deletes each value of the plan: the machine's with the program's
    // rights, the user's with the user's; a refusal in the plan is reported.
    bool Carry(const RemovalPlan& plan);
    static std::wstring UserRefusal(const UserRights::UserAccess& access);

    bool IsValid = false;
    std::wstring Path;  // the class's server file; the inherited Path stays empty
    std::wstring ID;
};

// Every class id listed under the Toolbar key in HKEY_LOCAL_MACHINE (both
// views on 64-bit Windows) and HKEY_CURRENT_USER, in that order, not merged.
void GetIeExtensions(TExtensionList& list, bool toolbarsOnly);
