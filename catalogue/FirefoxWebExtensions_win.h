#pragma once
// Firefox's WebExtensions: the add-ons each profile's "extensions.json" lists,
// judged by their own manifest.json (in the packed file, read in memory, or
// in the folder) and by where the profile's toolbars place their buttons.
// Add-ons with only an install.rdf are the older kind's (TFirefoxExtension).

#include <functional>
#include <string>
#include <vector>

#include "catalogue/BrowserRemovalPlans.h"
#include "catalogue/Extensions_win.h"
#include "system/XFile_win.h"

class TWebExtension : public TExtension {
public:
    // Where Firefox found the add-on: the profile's "extensions" folder, the
    // user's extensions folder of Firefox, a folder another program named
    // under the user's or the machine's registry key, or Firefox's own
    // program folder.
    enum class Place { Profile, UserFolder, UserRegistry, MachineRegistry, ProgramFolder };

    // What the scan that found it kept: its packed file or its folder (ending
    // in "\"), the folder it must still lie in to be deleted, the profile
    // whose extensions.json records it, and how it came there.
    struct Places {
        Place place = Place::Profile;
        std::wstring file;
        bool packed = false;
        XFile::KeptRoot removalRoot;  // empty: no place it may be deleted from
        XFile::KeptRoot profileFolder;
        std::wstring profileName;  // where Firefox has more than one profile
        bool byPolicy = false;
    };

    TWebExtension(std::wstring id, Places places);

    // Deletes its packed file or folder (never through a link, only inside
    // its removal root as it was when the entry was made), the registry value
    // that named it, and its element of the profile's extensions.json. The
    // user's places change with the user's rights alone; the machine's key
    // with the program's. Fails, with the reason, when a policy installed it
    // (Firefox would put it back), when the add-on is still there afterwards,
    // or when extensions.json could not be edited. Carries out the plan of
    // PlanRemoval, computed at that moment; an extensions.json that Firefox
    // wrote after the plan read it makes the plan be computed again.
    bool Remove() override;
    RemovalPlan PlanRemoval() override;

    std::wstring Id() const override { return FId; }
    std::wstring Profile() const override { return FPlaces.profileName; }
    const Places& Kept() const noexcept { return FPlaces; }

private:
    BrowserPlans::Planned Plan() const;
    enum class Carried { done, failed, stale };
    Carried Carry(const RemovalPlan& plan);

    std::wstring FId;
    Places FPlaces;
};

// A point inside a removal where Firefox could act: a test stages there
// what Firefox could write between the plan and its carrying out. Empty in
// the program.
struct WebExtensionRemovalSteps {
    static std::function<void()> afterPlan;
};

// The WebExtensions of each profile folder (each ending in "\") that count
// as toolbars, or every one with toolbarsOnly false. A profile whose
// extensions.json is missing or unreadable gives none; one add-on that cannot
// be read costs only itself.
void GetWebExtensions(const std::vector<std::wstring>& profiles, TExtensionList& list, bool toolbarsOnly);

// Firefox's folder of add-ons installed for the user by other programs, below
// the roaming application data.
inline constexpr wchar_t kFirefoxUserExtensions[] = L"Mozilla\\Extensions\\{ec8030f7-c20a-464f-9b0e-13a3a9e97384}\\";
