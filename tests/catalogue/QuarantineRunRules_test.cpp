/*
 * Checks two rules of the quarantine: whether an action belongs to the machine's quarantine or to
 * the user's, and which paths a restore may write to. Both tests walk a table of cases built in
 * memory. The second makes a manifest with one entry and one action for each row, then holds its
 * path against the places allowed for that extension kind in the quarantine where the manifest was
 * found. What a manifest says of itself therefore does not widen what may be restored from it.
 */
#include "catalogue/QuarantineRunRules.h"

#include <gtest/gtest.h>

#include "catalogue/RegistryPlans.h"

namespace {

using Quarantine::Place;

TEST(QuarantineRunRules, EachActionGoesToTheQuarantineOfItsPlace) {
    struct Case {
        PlanRoot root;
        // Decides only where the root is none, that is for files and folders: with rights of the
        // user the action goes to the user's quarantine, without them to the machine's. Both rows
        // with the user's root expect the user's quarantine, whatever this flag says.
        bool userRights;
        Place place;
    } cases[] = {
        {PlanRoot::machine, false, Place::machine},
        {PlanRoot::user, true, Place::user},
        // The user's keys are the user's even when a plan says nothing of rights.
        {PlanRoot::user, false, Place::user},
        {PlanRoot::none, true, Place::user},
        {PlanRoot::none, false, Place::machine},
    };
    for (const auto& c : cases) {
        PlanAction action;
        action.root = c.root;
        action.userRights = c.userRights;
        // The rows have no names, so a failure prints the root's number followed by the rights
        // flag.
        EXPECT_EQ(Quarantine::PlaceOf(action), c.place) << static_cast<int>(c.root) << c.userRights;
    }
}

// A manifest edited to name a machine place, found in the user's quarantine,
// restores nothing there; nor does one that names a key no kind touches.
TEST(QuarantineRunRules, ARestoreWritesOnlyInTheKindsPlacesOfItsQuarantine) {
    // The browser folders lie inside the user's folder given below. That overlap lets the table
    // show that a browser's entry may use its own data folder but not the rest of the user's
    // folder.
    const std::wstring chromeData = L"C:\\Users\\ann\\AppData\\Local\\Google\\Chrome\\User Data";
    const std::wstring edgeData = L"C:\\Users\\ann\\AppData\\Local\\Microsoft\\Edge\\User Data";
    const std::wstring firefoxData = L"C:\\Users\\ann\\AppData\\Roaming\\Mozilla\\Firefox";
    // In order: the folders of the machine's quarantine, those of the user's, and the data folder
    // of each browser kind.
    const Quarantine::KindFolders folders{
        {L"C:\\Program Files"},
        {L"C:\\Users\\ann"},
        {{ttChrome, chromeData}, {ttEdge, edgeData}, {ttFirefox, firefoxData}}};
    // True when the restore would be refused. The allowed places come from the kind and the
    // quarantine alone; the root and path under test go only into the manifest.
    auto outside = [&](TExtensionType kind, Place quarantine, PlanRoot root, const std::wstring& path) {
        Quarantine::Manifest manifest;
        Quarantine::Entry entry;
        entry.kind = kind;
        PlanAction action;
        // A root of none means that the path is a folder or file on disk; with the other roots it
        // is a registry key.
        action.type = root == PlanRoot::none ? PlanActionType::deleteFolder : PlanActionType::deleteKey;
        action.root = root;
        action.path = path;
        // The action carries no saved copy, as this check is about where the action points and not
        // about what would be written there.
        entry.actions.push_back({action, std::nullopt});
        manifest.entries.push_back(entry);
        return !Quarantine::PathsOutsidePlaces(manifest, Quarantine::RestorePlaces(kind, quarantine, folders)).empty();
    };
    const std::wstring uninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Bar";
    const std::wstring toolbar = kIeToolbarKey;
    struct Case {
        const char* what;
        TExtensionType kind;
        Place quarantine;
        PlanRoot root;
        std::wstring path;
        // Expected result. A folder root itself is refused while a path below it passes:
        // C:\Program Files\Bar is allowed, C:\Program Files is not. C:\Program Files\..\Windows
        // begins with an allowed folder yet leads out of it, so comparing the beginnings of the
        // texts would not be enough.
        bool refused;
    } cases[] = {
        {"the machine's uninstall key", ttUninstaller, Place::machine, PlanRoot::machine, uninstall, false},
        {"the user's uninstall key", ttUninstaller, Place::user, PlanRoot::user, uninstall, false},
        {"a machine key from the user's quarantine", ttUninstaller, Place::user, PlanRoot::machine, uninstall, true},
        {"a user's key from the machine's quarantine", ttUninstaller, Place::machine, PlanRoot::user, uninstall, true},
        {"a key of another kind", ttIE, Place::machine, PlanRoot::machine, uninstall, true},
        {"the toolbar key", ttIE, Place::machine, PlanRoot::machine, toolbar, false},
        {"a key beside the uninstall keys", ttUninstaller, Place::machine, PlanRoot::machine,
         L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", true},
        {"a folder in program files", ttUninstaller, Place::machine, PlanRoot::none, L"C:\\Program Files\\Bar", false},
        {"program files itself", ttUninstaller, Place::machine, PlanRoot::none, L"C:\\Program Files", true},
        {"program files from the user's quarantine", ttUninstaller, Place::user, PlanRoot::none,
         L"C:\\Program Files\\Bar", true},
        {"the user's folder", ttUninstaller, Place::user, PlanRoot::none, L"C:\\Users\\ann\\AppData\\Bar", false},
        {"climbing out with ..", ttUninstaller, Place::machine, PlanRoot::none, L"C:\\Program Files\\..\\Windows", true},
        {"an Internet Explorer folder", ttIE, Place::machine, PlanRoot::none, L"C:\\Program Files\\Bar", true},
        {"a Chrome profile's file", ttChrome, Place::user, PlanRoot::none, chromeData + L"\\Default\\Preferences", false},
        {"an Edge profile's file", ttEdge, Place::user, PlanRoot::none, edgeData + L"\\Default\\Preferences", false},
        {"Chrome's file from the machine's quarantine", ttChrome, Place::machine, PlanRoot::none,
         chromeData + L"\\Default\\Preferences", true},
        {"Edge's folder for a Chrome entry", ttChrome, Place::user, PlanRoot::none, edgeData + L"\\Default", true},
        {"the user's folder beside the browser's", ttChrome, Place::user, PlanRoot::none, L"C:\\Users\\ann\\x", true},
        {"User Data itself", ttChrome, Place::user, PlanRoot::none, chromeData, true},
        {"Chrome's user key", ttChrome, Place::user, PlanRoot::user, L"SOFTWARE\\Google\\Chrome\\Extensions\\abc", false},
        {"Chrome's machine key", ttChrome, Place::machine, PlanRoot::machine,
         L"SOFTWARE\\Google\\Chrome\\Extensions\\abc", false},
        {"Edge's key for a Chrome entry", ttChrome, Place::machine, PlanRoot::machine,
         L"SOFTWARE\\Microsoft\\Edge\\Extensions\\abc", true},
        {"a Firefox profile's extensions.json", ttFirefox, Place::user, PlanRoot::none,
         firefoxData + L"\\Profiles\\x.default\\extensions.json", false},
        {"a Firefox file from the machine's quarantine", ttFirefox, Place::machine, PlanRoot::none,
         firefoxData + L"\\Profiles\\x.default\\extensions.json", true},
        {"Firefox's machine value", ttFirefox, Place::machine, PlanRoot::machine, L"SOFTWARE\\Mozilla\\Firefox\\Extensions",
         false},
        {"a Firefox key from the user's quarantine, as the machine's", ttFirefox, Place::user, PlanRoot::machine,
         L"SOFTWARE\\Mozilla\\Firefox\\Extensions", true},
    };
    for (const auto& c : cases) EXPECT_EQ(outside(c.kind, c.quarantine, c.root, c.path), c.refused) << c.what;
}

}  // namespace
