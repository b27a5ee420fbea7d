#include "catalogue/FirefoxWebExtensions_win.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "catalogue/ChromeRules.h"
#include "catalogue/ExtensionIcon_win.h"
#include "catalogue/ExtensionsFirefox_win.h"
#include "catalogue/FirefoxAddons.h"
#include "catalogue/FirefoxAddonsEdit.h"
#include "catalogue/FirefoxRules.h"
#include "catalogue/FirefoxToolbar.h"
#include "catalogue/QuarantineRun_win.h"
#include "catalogue/WebExtensionManifest.h"
#include "catalogue/ZipReader.h"
#include "system/FileRules.h"
#include "system/Logger.h"
#include "system/OpenedFolder_win.h"
#include "system/Sha256.h"
#include "system/UserRights_win.h"
#include "system/XFile_win.h"
#include "system/XRegistry_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

std::function<void()> WebExtensionRemovalSteps::afterPlan;

namespace {

using Bytes = std::vector<std::uint8_t>;

const FirefoxRules::LowerCase kLower = &XSystem::LowerCase;
using BrowserPlans::kExtensionsJson;
constexpr std::size_t kMaxProfileFile = static_cast<std::size_t>(ChromeRules::kMaxSettingsFileBytes);

// The files of an add-on, by their path inside it ("manifest.json",
// "_locales/en/messages.json"): from the packed file, read once into memory,
// or from the folder.
class AddOnFiles {
public:
    explicit AddOnFiles(Bytes archive) : archive_(std::move(archive)) {
        directory_ = ZipReader::ReadDirectory(*archive_);
    }
    // The folder's path ends in a backslash.
    explicit AddOnFiles(std::wstring folder) : file_(std::move(folder)) {}
    bool Readable() const { return !archive_ || directory_.has_value(); }

    std::optional<Bytes> Read(const std::wstring& inside) const {
        // Only a plain path below the add-on's own root is ever read.
        std::wstring relative = inside;
        while (!relative.empty() && (relative.front() == L'/' || relative.front() == L'\\')) relative.erase(0, 1);
        if (!FileRules::IsPlainRelativePath(relative)) return std::nullopt;
        if (directory_) {
            std::string name = XString::ToUtf8(relative);
            for (char& c : name) c = c == '\\' ? '/' : c;
            for (const ZipReader::Item& item : directory_->items) {
                if (item.name != name) continue;
                ZipReader::Extracted extracted = ZipReader::Extract(*archive_, *directory_, item);
                if (extracted.fault != ZipReader::Fault::None) return std::nullopt;
                return std::move(extracted.data);
            }
            return std::nullopt;
        }
        if (archive_) return std::nullopt;
        std::wstring path = file_ + relative;
        for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
        if (!XFile::FileExists(path)) return std::nullopt;
        try {
            const std::string text = ReadFirefoxFile(path);
            return Bytes(text.begin(), text.end());
        } catch (const FirefoxReadError&) {
            return std::nullopt;
        }
    }

private:
    std::wstring file_;
    std::optional<Bytes> archive_;
    std::optional<ZipReader::Directory> directory_;
};

// Where Firefox found the add-on, and the folder it lies in when Firefox
// itself chose the name (the add-on's id, packed or not).
struct Found {
    TWebExtension::Place place;
    std::wstring folder;  // the folder that holds "<id>.xpi" or "<id>\"; empty when the registry names it
    HKEY registryRoot = nullptr;
};

// The "browser\extensions" folder of a Firefox installed in a program-files
// folder that holds the path extensions.json gives; nothing for any other
// place. The file is the user's: only the machine's own folders are believed.
std::optional<std::wstring> ProgramExtensionsFolder(const std::wstring& path) {
    const size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos || FileRules::IsNetworkOrDevicePath(path)) return std::nullopt;
    const std::wstring folder = path.substr(0, cut + 1);
    // The system's program-files folders as this process sees them, and the
    // machine's own in both views (a 32-bit process sees "Program Files
    // (x86)" where a 64-bit Firefox is not).
    std::vector<std::wstring> programFolders{XSystem::GetSpecialFolder(CSIDL_PROGRAM_FILES),
                                             XSystem::GetSpecialFolder(CSIDL_PROGRAM_FILESX86)};
    for (const bool view64 : {false, true}) {
        if (view64 && !XSystem::Is64BitWindows()) break;
        for (const wchar_t* name : {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir"}) {
            programFolders.push_back(XRegistry::ReadString(
                HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", name, view64));
        }
    }
    for (std::wstring programFiles : programFolders) {
        if (programFiles.empty()) continue;
        XString::AddBackslash(programFiles);
        const std::wstring candidate = programFiles + L"Mozilla Firefox\\browser\\extensions\\";
        if (FileRules::IsSameFolder(folder, candidate, kLower)) return candidate;
    }
    return std::nullopt;
}

std::optional<Found> WhereFound(const FirefoxAddons::Addon& addon, const std::wstring& profile) {
    using Place = TWebExtension::Place;
    const std::wstring& location = addon.location;
    if (location == L"app-profile") return Found{Place::Profile, profile + L"extensions\\"};
    if (location == L"app-system-user") {
        const std::wstring appData = XSystem::GetAppDataFolder();
        if (appData.empty()) return std::nullopt;
        return Found{Place::UserFolder, appData + kFirefoxUserExtensions};
    }
    if (location == L"winreg-app-user") return Found{Place::UserRegistry, {}, HKEY_CURRENT_USER};
    if (location == L"winreg-app-global") return Found{Place::MachineRegistry, {}, HKEY_LOCAL_MACHINE};
    if (location == L"app-global") {
        if (const auto folder = ProgramExtensionsFolder(addon.path)) return Found{Place::ProgramFolder, *folder};
    }
    return std::nullopt;
}

// The folders add-ons may be deleted from, each resolved once a scan.
using KeptRoots = std::map<std::wstring, XFile::KeptRoot>;

const XFile::KeptRoot& KeptRootOf(const std::wstring& folder, KeptRoots& kept) {
    auto found = kept.find(folder);
    if (found == kept.end()) found = kept.emplace(folder, XFile::KeepRoot(folder)).first;
    return found->second;
}

// The add-on's packed file or folder, and the folder it may be deleted from;
// a packed file Firefox named is read into archive on the way.
bool Locate(const FirefoxAddons::Addon& addon, const Found& found, TWebExtension::Places& places, KeptRoots& kept,
            std::optional<Bytes>& archive) {
    if (!found.folder.empty()) {
        // Firefox names the file by the id: an id that is no plain file name names nothing.
        if (!ZipReader::IsPlainFileName(XString::ToUtf8(addon.id)) || !FirefoxRules::IsAddOnEntry(addon.id))
            return false;
        // Nearly every add-on is packed: its file is read at once, which
        // also tells that it is there.
        const std::wstring packedFile = found.folder + addon.id + L".xpi";
        if ((archive = ReadPackedAddOn(packedFile))) {
            places.file = packedFile;
            places.packed = true;
        } else if (XFile::FileExists(packedFile)) {
            return false;  // there, but not to be read
        } else if (XFile::FolderExists(found.folder + addon.id)) {
            places.file = found.folder + addon.id + L"\\";
        } else {
            return false;  // gone: Firefox drops it at its next start
        }
        places.removalRoot = KeptRootOf(found.folder, kept);
        return true;
    }
    // Another program named it in the registry: the value is what counts.
    std::wstring path;
    try {
        path = XRegistry::ReadString(found.registryRoot, kFirefoxExtensionsKey, addon.id, false);
    } catch (...) {
        Logger::LogCaught(L"GetWebExtensions: the registered path of " + addon.id + L": ");
        return false;
    }
    if (path.empty() || FileRules::IsNetworkOrDevicePath(path)) return false;
    places.packed = XFile::FileExists(path);
    if (!places.packed) {
        if (!XFile::FolderExists(path)) return false;
        XString::AddBackslash(path);
    }
    places.file = path;
    // It goes only from the folder that holds it, never with a profile, the
    // Firefox folder or a drive.
    std::vector<std::wstring> guarded = GetFirefoxProfiles();
    const std::wstring appData = XSystem::GetAppDataFolder();
    if (!appData.empty()) guarded.push_back(appData + L"Mozilla\\Firefox\\");
    std::wstring bare = path;
    if (!places.packed) bare.pop_back();
    if (const auto root = FirefoxRules::RegisteredRemovalRoot(bare, guarded, kLower)) {
        places.removalRoot = KeptRootOf(*root, kept);
    }
    return true;
}

// The entry of an add-on, judged; its icon is loaded only for an entry the
// list keeps (decoding pictures is most of a scan's time).
std::unique_ptr<TWebExtension> MakeEntry(const FirefoxAddons::Addon& addon, const std::wstring& profile,
                                         const XFile::KeptRoot& profileRoot, const std::wstring& profileName,
                                         const std::optional<std::set<std::wstring>>& placed, bool toolbarsOnly,
                                         KeptRoots& kept) {
    const std::optional<Found> found = WhereFound(addon, profile);
    if (!found) return nullptr;
    TWebExtension::Places places;
    places.place = found->place;
    places.profileFolder = profileRoot;
    places.profileName = profileName;
    places.byPolicy = addon.byPolicy;
    std::optional<Bytes> archive;
    if (!Locate(addon, *found, places, kept, archive)) return nullptr;
    if (places.packed && !archive) archive = ReadPackedAddOn(places.file);
    if (places.packed && !archive) return nullptr;

    const AddOnFiles files = places.packed ? AddOnFiles(std::move(*archive)) : AddOnFiles(places.file);
    if (!files.Readable()) return nullptr;
    const std::optional<Bytes> manifestFile = files.Read(L"manifest.json");
    if (!manifestFile) return nullptr;  // an older add-on, or none that can be read
    std::optional<FirefoxAddons::WebExtensionManifest> manifest =
        FirefoxAddons::ParseWebExtensionManifest(*manifestFile);
    if (!manifest) return nullptr;
    if (const auto locale = FirefoxAddons::MessagesFolder(*manifest)) {
        if (const auto messages = files.Read(L"_locales/" + *locale + L"/messages.json"))
            FirefoxAddons::Localize(*manifest, *messages);
    }
    // Firefox's own record has the name translated when the manifest's
    // placeholder found no message here.
    std::wstring name = manifest->name;
    if (name.empty() || ChromeRules::MessageName(name)) name = addon.name.empty() ? name : addon.name;
    std::wstring description = manifest->description;
    if (ChromeRules::MessageName(description) && !addon.description.empty()) description = addon.description;

    auto entry = std::make_unique<TWebExtension>(addon.id, std::move(places));
    entry->Name = name;
    entry->SetDescription(description);
    FirefoxAddons::ToolbarFacts facts;
    facts.widgetPlaced = placed && placed->count(FirefoxAddons::WidgetId(addon.id)) > 0;
    facts.overridesSearchOrHome = manifest->overridesSearchOrHome;
    facts.overridesNewTab = manifest->overridesNewTab;
    facts.name = name;
    entry->IsToolbar = FirefoxAddons::IsToolbar(facts);
    if (toolbarsOnly && !entry->IsToolbar) return nullptr;
    if (addon.byPolicy) entry->Name += kByPolicy;
    if (!profileName.empty()) entry->Name += L" (" + profileName + L")";

    const std::wstring icon = FirefoxAddons::ChooseWebExtensionIcon(manifest->icons);
    if (!icon.empty()) {
        if (const auto picture = files.Read(icon)) {
            if (auto loaded = LoadEntryIconFromBytes(FirefoxRules::FileName(icon), *picture))
                entry->Icon = std::move(*loaded);
        }
    }
    return entry;
}

// The profile's name as the list shows it: its folder's own name.
std::wstring ProfileName(const std::wstring& profile) {
    std::wstring folder = profile;
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return FirefoxRules::FileName(folder);
}

}  // namespace

TWebExtension::TWebExtension(std::wstring id, Places places)
    : TExtension(ttFirefox), FId(std::move(id)), FPlaces(std::move(places)) {
    Path = FPlaces.file;
}

BrowserPlans::Planned TWebExtension::Plan() const {
    BrowserPlans::WebExtensionFacts facts;
    facts.id = FId;
    facts.name = Name;
    facts.file = FPlaces.file;
    facts.packed = FPlaces.packed;
    facts.byPolicy = FPlaces.byPolicy;
    facts.policyReason = kByPolicyReason;
    facts.hasRemovalRoot = !FPlaces.removalRoot.path.empty();
    facts.registryKey = kFirefoxExtensionsKey;
    facts.profileFolder = FPlaces.profileFolder.path;
    if (facts.byPolicy || !facts.hasRemovalRoot) return BrowserPlans::PlanWebExtensionRemoval(facts);
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    const std::wstring noRights =
        access.Reason().empty() ? std::wstring(UserRights::kStartFromDesktop) : access.Reason();
    const bool machinePlace = FPlaces.place == Place::MachineRegistry || FPlaces.place == Place::ProgramFolder;
    facts.usersPlace = !machinePlace || access.InsideProfile(FPlaces.file);
    {
        const UserRights::ActAsUser scope(
            access, access.ForChange(facts.usersPlace ? UserRights::Place::User : UserRights::Place::Machine));
        facts.fileRights = scope.Allowed();
        if (!facts.fileRights) {
            facts.noRightsReason = noRights;
            return BrowserPlans::PlanWebExtensionRemoval(facts);
        }
    }
    if (FPlaces.place == Place::UserRegistry) {
        const UserRights::ActAsUser scope(access, access.ForChange(UserRights::Place::User));
        facts.userValue = scope.Allowed() && XRegistry::ValueExists(HKEY_CURRENT_USER, kFirefoxExtensionsKey, FId, false);
    }
    if (FPlaces.place == Place::MachineRegistry)
        facts.machineValue = XRegistry::ValueExists(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, FId, false);
    // The profile's record is the user's, whoever installed the add-on.
    const UserRights::ActAsUser scope(access, access.ForChange(UserRights::Place::User));
    facts.profileRights = scope.Allowed();
    if (!facts.profileRights) {
        facts.noRightsReason = noRights;
        return BrowserPlans::PlanWebExtensionRemoval(facts);
    }
    const OpenedFolder folder(FPlaces.profileFolder);
    facts.profileOpen = folder.IsOpen();
    if (facts.profileOpen) facts.extensionsJson = folder.Read(kExtensionsJson, kMaxProfileFile);
    return BrowserPlans::PlanWebExtensionRemoval(facts);
}

RemovalPlan TWebExtension::PlanRemoval() { return Plan().plan; }

TWebExtension::Carried TWebExtension::Carry(const RemovalPlan& plan) {
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    // Everything a removal deletes or edits is saved first: a quarantine
    // that cannot be used stops it before anything is done, and an action
    // whose save failed is not carried out.
    Quarantine::Using run;
    if (std::wstring refusal = run->Ready(plan); !refusal.empty()) {
        Logger::Log(L"TWebExtension.Remove: nothing removed: " + refusal);
        Refuse(ERROR_CANNOT_MAKE, std::move(refusal));
        return Carried::failed;
    }
    auto unsaved = [&](std::size_t index) {
        std::wstring failure = run->Save(plan, index);
        if (!failure.empty()) Refuse(ERROR_CANNOT_MAKE, failure);
        return !failure.empty();
    };
    for (std::size_t index = 0; index < plan.actions.size(); ++index) {
        const PlanAction& action = plan.actions[index];
        // An edit is saved once its file is known to hold the bytes it was planned from.
        if (action.type != PlanActionType::editFile && unsaved(index)) return Carried::failed;
        const UserRights::ActAsUser scope(
            access, access.ForChange(action.userRights ? UserRights::Place::User : UserRights::Place::Machine));
        if (!scope.Allowed()) {
            Refuse(ERROR_NO_TOKEN, access.Reason().empty() ? std::wstring(UserRights::kStartFromDesktop) : access.Reason());
            return Carried::failed;
        }
        switch (action.type) {
        case PlanActionType::deleteFile:
        case PlanActionType::deleteFolder: {
            const bool packed = action.type == PlanActionType::deleteFile;
            const XFile::DeleteResult deleted = packed ? XFile::DeleteFileInside(action.path, FPlaces.removalRoot)
                                                       : XFile::DeleteFolderInside(action.path, FPlaces.removalRoot);
            const bool stillThere = packed ? XFile::FileExists(action.path) : XFile::FolderExists(action.path);
            if (stillThere) {
                // Firefox would load it again: nothing else is changed.
                if (!deleted.notDeleted.empty() && scope.Acting() == UserRights::Acting::Impersonated) {
                    Refuse(ERROR_ACCESS_DENIED, UserRights::CannotRemoveWithYourRights(deleted.notDeleted.front()));
                } else {
                    Refuse(ERROR_ACCESS_DENIED, L"cannot delete " + action.path);
                }
                return Carried::failed;
            }
            break;
        }
        case PlanActionType::deleteValue:
            XRegistry::DeleteValue(action.root == PlanRoot::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, action.path,
                                   action.name);
            break;
        case PlanActionType::editFile: {
            const OpenedFolder folder(FPlaces.profileFolder);
            if (!folder.IsOpen()) {
                Refuse(ERROR_PATH_NOT_FOUND, L"cannot open the profile folder " + FPlaces.profileFolder.path);
                return Carried::failed;
            }
            const std::optional<Bytes> text = folder.Read(kExtensionsJson, kMaxProfileFile);
            if (!text) return Carried::stale;  // gone since the plan: Firefox rebuilds it
            // Only ever written over the very bytes the edit was computed from.
            if (Sha256::Hex(*text) != action.hash) return Carried::stale;
            FirefoxAddons::AddonsEdit edit;
            try {
                edit = FirefoxAddons::RemoveAddon(*text, XString::ToUtf8(FId));
            } catch (const ChromeRules::PreferencesReadError&) {
                return Carried::stale;
            }
            if (edit.members != action.members) return Carried::stale;
            if (unsaved(index)) return Carried::failed;
            if (!folder.CanWrite(kExtensionsJson) ||
                folder.Replace(kExtensionsJson, edit.bytes) != XFile::ReplaceOutcome::Replaced) {
                Refuse(ERROR_WRITE_FAULT, L"cannot write " + action.path);
                return Carried::failed;
            }
            break;
        }
        case PlanActionType::deleteKey: break;  // no WebExtension plan has one
        }
    }
    return Carried::done;
}

bool TWebExtension::Remove() {
    Refuse(0, {});
    for (int tries = 1;; ++tries) {
        const BrowserPlans::Planned planned = Plan();
        switch (planned.refusal) {
        case BrowserPlans::Refusal::none: break;
        case BrowserPlans::Refusal::byPolicy: Refuse(ERROR_NOT_SUPPORTED, planned.plan.refusal); return false;
        case BrowserPlans::Refusal::noSafePlace: Refuse(ERROR_ACCESS_DENIED, planned.plan.refusal); return false;
        case BrowserPlans::Refusal::noUserRights: Refuse(ERROR_NO_TOKEN, planned.plan.refusal); return false;
        case BrowserPlans::Refusal::cannotOpenProfile: Refuse(ERROR_PATH_NOT_FOUND, planned.plan.refusal); return false;
        case BrowserPlans::Refusal::notSettings: Refuse(ERROR_INVALID_DATA, planned.plan.refusal); return false;
        default: Refuse(ERROR_NOT_SUPPORTED, planned.plan.refusal); return false;
        }
        if (WebExtensionRemovalSteps::afterPlan) WebExtensionRemovalSteps::afterPlan();
        switch (Carry(planned.plan)) {
        case Carried::done: return true;
        case Carried::failed: return false;
        case Carried::stale: break;
        }
        if (tries == BrowserPlans::kPlanTries) {
            Refuse(ERROR_WRITE_FAULT, L"Firefox kept changing " + FPlaces.profileFolder.path + kExtensionsJson +
                                          L"; close it and try again");
            return false;
        }
        Logger::Log(L"TWebExtension.Remove: extensions.json changed after the plan; planning again: " + FId);
    }
}

void GetWebExtensions(const std::vector<std::wstring>& profiles, TExtensionList& list, bool toolbarsOnly) {
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    for (std::wstring profile : profiles) {
        // profiles.ini keeps its slashes; the paths shown have one kind.
        std::replace(profile.begin(), profile.end(), L'/', L'\\');
        const UserRights::ActAsUser scope(access, access.ForRead(UserRights::Place::User, profile));
        if (!scope.Allowed()) {
            NoteSkippedPlace(profile);
            continue;
        }
        XFile::KeptRoot profileRoot;
        const OpenedFolder folder = OpenedFolder::OpenKeeping(profile, profileRoot);
        if (!folder.IsOpen()) continue;
        const std::optional<Bytes> json = folder.Read(kExtensionsJson, kMaxProfileFile);
        if (!json) continue;  // a profile Firefox never started, or one too large to be Firefox's
        const std::optional<std::vector<FirefoxAddons::Addon>> addons = FirefoxAddons::ParseAddons(*json);
        if (!addons) {
            Logger::Log(L"GetWebExtensions: not a list of add-ons: " + profile + kExtensionsJson);
            continue;
        }
        std::optional<std::set<std::wstring>> placed;
        if (const std::optional<Bytes> prefs = folder.Read(L"prefs.js", kMaxProfileFile))
            placed = FirefoxAddons::PlacedWidgets(*prefs);
        const std::wstring profileName = profiles.size() > 1 ? ProfileName(profile) : std::wstring();
        KeptRoots kept;
        for (const FirefoxAddons::Addon& addon : *addons) {
            if (!FirefoxAddons::IsTaken(addon)) continue;
            try {
                std::unique_ptr<TWebExtension> entry =
                    MakeEntry(addon, profile, profileRoot, profileName, placed, toolbarsOnly, kept);
                if (entry) list.push_back(std::move(entry));
            } catch (...) {
                // One add-on that cannot be read costs only itself.
                Logger::LogCaught(L"GetWebExtensions: " + addon.id + L": ");
            }
        }
    }
}
