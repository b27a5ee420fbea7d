/*
 * Sorts each plan action into one of the two quarantines and, for a restore, turns an entry's kind
 * and the quarantine it was found in into the registry keys and folders that may be written. The
 * registry root follows from the quarantine alone, so nothing read from a manifest can widen it.
 */
#include "catalogue/QuarantineRunRules.h"

#include "catalogue/ChromiumBrowsers.h"
#include "catalogue/FirefoxRules.h"
#include "catalogue/RegistryPlans.h"

namespace Quarantine {

namespace {
constexpr wchar_t kUninstallKeys[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
}

Place PlaceOf(const PlanAction& action) noexcept {
    if (action.root == PlanRoot::user) return Place::user;
    if (action.root == PlanRoot::machine) return Place::machine;
    // An action whose root is neither of the two has no registry hive to decide by, so the rights
    // it runs with do.
    return action.userRights ? Place::user : Place::machine;
}

Places RestorePlaces(TExtensionType kind, Place quarantine, const KindFolders& folders) {
    Places places;
    const PlanRoot root = quarantine == Place::user ? PlanRoot::user : PlanRoot::machine;
    switch (kind) {
        case ttIE: places.keys.push_back({root, kIeToolbarKey}); break;
        case ttUninstaller:
            places.keys.push_back({root, kUninstallKeys});
            // A machine's entry may have its folder in program files; a
            // user's, in the user's own folders.
            places.folders = quarantine == Place::user ? folders.user : folders.machine;
            break;
        case ttChrome:
        case ttEdge:
        case ttFirefox: {
            const ChromiumBrowser* chromium = FindChromiumBrowser(kind);
            // A kind with no Chromium record here is taken to be Firefox. ttEdge from the
            // machine's quarantine thus yields one key under the machine root and no folders.
            places.keys.push_back({root, chromium ? chromium->extensionsKey : FirefoxRules::kExtensionsKey});
            if (quarantine != Place::user) break;
            for (const auto& [browser, folder] : folders.browsers) {
                if (browser == kind) places.folders.push_back(folder);
            }
            break;
        }
        // Other kinds get an empty list, which names no place at all.
        default: break;
    }
    return places;
}

}  // namespace Quarantine
