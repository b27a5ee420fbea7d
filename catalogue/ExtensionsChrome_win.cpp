#include "catalogue/ExtensionsChrome_win.h"

#include <windows.h>

#include <vector>

#include "catalogue/ChromeProfiles.h"
#include "catalogue/ChromeSettingsEdit.h"
#include "catalogue/QuarantineRun_win.h"
#include "system/FileHandles_win.h"
#include "system/FileRules.h"

#include "catalogue/ChromeRules.h"
#include "system/Logger.h"
#include "system/RegistryPlaces_win.h"
#include "system/OpenedFolder_win.h"
#include "system/Sha256.h"
#include "system/UserRights_win.h"
#include "system/XFile_win.h"
#include "system/XRegistry_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

std::wstring ChromeExtensionsFolder;
std::wstring ChromePreferencesFile;
std::function<void()> ChromeRemovalSteps::afterPreferencesRead;
std::function<void()> ChromeRemovalSteps::afterPlan;

namespace {


// A settings file whole, refused (ChromePreferencesError) when it holds more
// than maxBytes: it is neither read nor listed from then.
std::vector<std::uint8_t> ReadWholeFile(const std::wstring& path,
                                        std::uint64_t maxBytes = ChromeRules::kMaxSettingsFileBytes) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw ChromePreferencesError("Cannot open " + XString::ToUtf8(path));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) throw ChromePreferencesError("Cannot read " + XString::ToUtf8(path));
    // A settings file that large is no browser's: it is neither listed from nor edited.
    if (size.QuadPart > static_cast<LONGLONG>(maxBytes)) {
        throw ChromePreferencesError("Cannot read " + XString::ToUtf8(path) + ": larger than " +
                                     std::to_string(maxBytes >> 20) + " MiB");
    }
    // Room for one byte more: the parser reads the file in place up to a NUL put after it.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(size.QuadPart) + 1);
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() && (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
                           got != bytes.size())) {
        throw ChromePreferencesError("Cannot read " + XString::ToUtf8(path));
    }
    return bytes;
}

// Writes the new text beside the file and then puts it in the file's place,
// both in the profile folder opened before the read, so that a failed write
// (a full disk, a locked or read-only file) leaves the old file whole, nothing
// planted beside it is ever written through, and a profile folder swapped for
// a link after the read leads the new text nowhere else.
void ReplaceWholeFile(const OpenedFolder& folder, const std::wstring& name, const std::wstring& path,
                      const std::vector<std::uint8_t>& bytes) {
    // A file that cannot be opened for writing (read-only, or held by Chrome)
    // is not replaced either: renaming over it would succeed on some systems,
    // and a process with every right opens even a read-only file.
    if (!folder.CanWrite(name)) throw ChromePreferencesError("Cannot write " + XString::ToUtf8(path));
    switch (folder.Replace(name, bytes)) {
    case XFile::ReplaceOutcome::Replaced: return;
    case XFile::ReplaceOutcome::CannotWrite: throw ChromePreferencesError("Cannot write " + XString::ToUtf8(path));
    case XFile::ReplaceOutcome::CannotReplace: throw ChromePreferencesError("Cannot replace " + XString::ToUtf8(path));
    }
}

// What the log says a failure happened in: the source and its browser.
std::wstring Where(const ChromiumBrowser& browser) {
    return L"GetChromiumExtensions(" + std::wstring(browser.name) + L"): ";
}

// The toolbar ids registered for a browser, by the place they are registered in.
struct ToolbarKeys {
    XRegistry::Names machine, machine64, user;
};

// The machine's registrations are read with the program's rights, the user's
// with the user's.
ToolbarKeys ReadToolbarKeys(const ChromiumBrowser& browser) {
    ToolbarKeys keys;
    RegistryPlaces::ForEach(RegistryPlaces::Use::read, Where(browser), [&](const RegistryPlaces::Place& place) {
        XRegistry::Names& names = place.rights == UserRights::Place::User ? keys.user
                                  : place.view64                          ? keys.machine64
                                                                          : keys.machine;
        XRegistry::GetKeyNames(place.root, browser.extensionsKey, names, place.view64);
    });
    return keys;
}


void DeleteMachineKey(const std::wstring& key, bool view64) {
    if (XRegistry::KeyExists(HKEY_LOCAL_MACHINE, key, view64)) XRegistry::DeleteKey(HKEY_LOCAL_MACHINE, key, view64);
}

// The two settings files of a profile, the one Chrome keeps the extensions'
// settings in on Windows first.
constexpr const wchar_t* kSettingsFiles[] = {L"Secure Preferences", L"Preferences"};

// A small file of an extension's folder (its manifest, its messages).
constexpr std::size_t kMaxExtensionFileBytes = std::size_t{4} << 20;

std::optional<std::vector<std::uint8_t>> ReadSmallFile(const std::wstring& path) {
    if (!XFile::FileExists(path)) return std::nullopt;
    try {
        return ReadWholeFile(path, kMaxExtensionFileBytes);
    } catch (const ChromePreferencesError&) {
        return std::nullopt;
    }
}

// The extension's folder: below the Extensions folder, or its own one when
// it is unpacked (an absolute path). Empty when the settings name no usable one.
std::wstring ExtensionFolder(const ChromeRules::Extension& extension, const std::wstring& extensionsFolder) {
    if (ChromeRules::IsUnpacked(extension.location)) {
        if (extension.path.size() < 3 || extension.path[1] != L':' || FileRules::IsNetworkOrDevicePath(extension.path))
            return {};
        std::wstring folder = extension.path;
        XString::AddBackslash(folder);
        return folder;
    }
    // A relative "path" of the settings must stay below the Extensions folder.
    if (!FileRules::IsPlainRelativePath(extension.path)) return {};
    std::wstring folder = extensionsFolder + extension.path;
    XString::AddBackslash(folder);
    return folder;
}

// A "__MSG_name__" text resolved from the folder's _locales, else as it is.
std::wstring Translated(const std::wstring& text, const ChromeRules::Extension& extension, const std::wstring& folder) {
    const std::optional<std::string> name = ChromeRules::MessageName(text);
    if (!name || folder.empty()) return text;
    for (const std::wstring& locale : ChromeRules::LocaleFolders(extension)) {
        const auto messages = ReadSmallFile(folder + L"_locales\\" + locale + L"\\messages.json");
        if (!messages) continue;
        if (auto message = ChromeRules::FindMessage(*messages, *name)) return *message;
    }
    return text;
}

// What the extension's own folder tells: its manifest, where the settings
// kept none (today's Chrome keeps none for unpacked extensions), and the
// translations of its name and description.
void ReadFromFolder(ChromeRules::Extension& extension, const std::wstring& folder) {
    if (folder.empty()) return;
    if (!extension.hasManifest) {
        if (const auto file = ReadSmallFile(folder + L"manifest.json")) {
            if (const auto manifest = ChromeRules::ParseManifest(*file)) ChromeRules::TakeManifest(extension, *manifest);
        }
    }
    extension.name = Translated(extension.name, extension, folder);
    extension.description = Translated(extension.description, extension, folder);
}

std::optional<ChromeRules::Preferences> ReadSettingsFile(const ChromiumBrowser& browser, const std::wstring& path) {
    if (!XFile::FileExists(path)) return std::nullopt;
    try {
        auto preferences = ChromeRules::ParsePreferences(ReadWholeFile(path));
        if (!preferences) Logger::Log(Where(browser) + L"not JSON: " + path);
        return preferences;
    } catch (const ChromePreferencesError& error) {
        Logger::Log(Where(browser) + XString::FromUtf8(error.what()));
        return std::nullopt;
    }
}

// One profile's entries, appended to the list.
// settingsFolder holds the profile's settings files: its own folder, or, for
// the oldest Chrome, the Chrome folder above "User Data".
void ScanProfile(TExtensionList& list, bool toolbarsOnly, const ChromiumBrowser& browser, const ToolbarKeys& keys,
                 const std::wstring& profileFolder, const std::wstring& settingsFolder,
                 const std::wstring& profileName) {
    const std::wstring preferencesFile = settingsFolder + L"Preferences";
    const std::wstring extensionsFolder = profileFolder + L"Extensions\\";
    if (browser.kind == ttChrome && ChromeExtensionsFolder.empty()) {
        ChromeExtensionsFolder = extensionsFolder;
        ChromePreferencesFile = preferencesFile;
    }
    std::optional<ChromeRules::Preferences> preferences = ReadSettingsFile(browser, preferencesFile);
    std::optional<ChromeRules::Preferences> secure = ReadSettingsFile(browser, settingsFolder + L"Secure Preferences");
    if (!preferences && !secure) return;
    ChromeRules::Preferences merged =
        ChromeRules::MergeSettings(preferences ? std::move(*preferences) : ChromeRules::Preferences{},
                                   secure ? std::move(*secure) : ChromeRules::Preferences{});

    for (ChromeRules::Extension& extension : merged.extensions) {
        if (extension.path.empty()) continue;
        try {
            ReadFromFolder(extension, ExtensionFolder(extension, extensionsFolder));
        } catch (...) {
            Logger::LogCaught(Where(browser) + extension.id + L": ");
        }
    }

    XRegistry::Names registryIds;
    if (toolbarsOnly) {
        const XRegistry::Names* const sources[] = {&keys.machine, &keys.machine64, &keys.user};
        for (const XRegistry::Names* ids : sources) registryIds.insert(registryIds.end(), ids->begin(), ids->end());
    }
    // Each root resolved once, now, and kept by every entry made from it.
    TChromeExtension::Places places;
    places.profileFolder = XFile::KeepRoot(settingsFolder);
    places.extensionsFolder = XFile::KeepRoot(extensionsFolder);
    places.profileName = profileName;
    for (auto& chosen : ChromeRules::SelectExtensions(std::move(merged), registryIds, toolbarsOnly)) {
        try {
            const auto& extension = chosen.extension;
            const std::wstring folder = ExtensionFolder(extension, extensionsFolder);
            // A folder of no use here (another system's path) is shown as the settings give it.
            const std::wstring shown = !folder.empty()                              ? folder
                                       : ChromeRules::IsUnpacked(extension.location) ? extension.path
                                                                                     : extensionsFolder + extension.path;
            auto entry = std::make_unique<TChromeExtension>(extension.name, shown, extension.id, extension.icon,
                                                            extension.description, browser);
            if (!entry->Valid()) continue;
            entry->IsToolbar = chosen.isToolbar;
            TChromeExtension::Places kept = places;
            kept.location = extension.location;
            // Only an id of Chrome's form ever names a key that is deleted (a
            // "\" or a NUL would cut the key's path to a parent).
            if (toolbarsOnly && ChromeRules::IsExtensionId(extension.id)) {
                kept.machineKey = ChromeRules::ContainsId(keys.machine, extension.id);
                kept.machineKey64 = ChromeRules::ContainsId(keys.machine64, extension.id);
            }
            entry->Keep(std::move(kept));
            if (entry->ForAllUsers()) entry->Name += kForAllUsers;
            if (ChromeRules::IsByPolicy(extension.location)) entry->Name += kByPolicy;
            if (!profileName.empty()) entry->Name += L" (" + profileName + L")";
            entry->ExtractIcon();
            list.push_back(std::move(entry));
        } catch (...) {
            // One extension that cannot be shown costs only itself.
            Logger::LogCaught(Where(browser) + chosen.extension.id + L": ");
        }
    }
}

}  // namespace

TChromeExtension::TChromeExtension(const std::wstring& ExtensionName, const std::wstring& ExtensionPath,
                                   const std::wstring& ExtensionID, const std::wstring& ExtensionIcon,
                                   const std::wstring& ExtensionDescription, const ChromiumBrowser& browser)
    : TExtension(browser.kind), ID(ExtensionID), FBrowser(&browser) {
    Name = ExtensionName;
    Path = ExtensionPath;
    XString::AddBackslash(Path);
    SetDescription(ExtensionDescription);
    if (!ExtensionIcon.empty()) FIconPath = Path + ExtensionIcon;
    IsValid = !ID.empty();
}

void TChromeExtension::ExtractIcon() {
    if (!FIconPath.empty() && XFile::FileExists(FIconPath)) LoadIconFromFile(FIconPath);
}

BrowserPlans::Planned TChromeExtension::Plan(bool editedBefore) const {
    BrowserPlans::ChromeFacts facts;
    facts.id = ID;
    facts.name = Name;
    facts.kind = ExtensionType;
    facts.location = FPlaces.location;
    facts.policyReason = kByPolicyReason;
    facts.profileFolder = FPlaces.profileFolder.path;
    facts.editedBefore = editedBefore;
    facts.extensionsFolder = FPlaces.extensionsFolder.path;
    // Its registration under the browser's own key, never another's.
    facts.key = std::wstring(FBrowser->extensionsKey) + L"\\" + ID;
    if (ChromeRules::IsByPolicy(FPlaces.location)) return BrowserPlans::PlanChromeRemoval(facts);
    // The profile is the user's: everything in it, and the user's own
    // registration, is read with the user's rights alone.
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    {
        const UserRights::ActAsUser scope(access, access.ForChange(UserRights::Place::User));
        facts.userRights = scope.Allowed();
        if (!facts.userRights) {
            facts.noRightsReason =
                access.Reason().empty() ? std::wstring(UserRights::kStartFromDesktop) : access.Reason();
            return BrowserPlans::PlanChromeRemoval(facts);
        }
        const OpenedFolder folder(FPlaces.profileFolder);
        facts.profileOpen = folder.IsOpen();
        if (facts.profileOpen) {
            for (const wchar_t* name : kSettingsFiles) {
                BrowserPlans::SettingsFile file{name};
                file.exists = XFile::FileExists(facts.profileFolder + name);
                if (file.exists) file.bytes = folder.Read(name, static_cast<std::size_t>(ChromeRules::kMaxSettingsFileBytes));
                facts.files.push_back(std::move(file));
            }
        }
        if (ChromeRules::IsExtensionId(ID)) {
            facts.folderExists = XFile::FolderExists(facts.extensionsFolder + ID);
            facts.userKey = XRegistry::KeyExists(HKEY_CURRENT_USER, facts.key, false);
        }
    }
    facts.machineKey = FPlaces.machineKey && XRegistry::KeyExists(HKEY_LOCAL_MACHINE, facts.key, false);
    facts.machineKey64 =
        FPlaces.machineKey64 && XSystem::Is64BitWindows() && XRegistry::KeyExists(HKEY_LOCAL_MACHINE, facts.key, true);
    return BrowserPlans::PlanChromeRemoval(facts);
}

RemovalPlan TChromeExtension::PlanRemoval() { return Plan(false).plan; }

TChromeExtension::Carried TChromeExtension::Carry(const RemovalPlan& plan, bool& edited) {
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    const std::string id = XString::ToUtf8(ID);
    const std::wstring& where = FPlaces.profileFolder.path;
    // Opened once, at the first edit, and held for the others.
    std::optional<OpenedFolder> folder;
    // Everything a removal deletes or edits is saved first: a quarantine
    // that cannot be used stops it before anything is done, and an action
    // whose save failed is not carried out.
    Quarantine::Using run;
    if (std::wstring refusal = run->Ready(plan); !refusal.empty()) {
        Logger::Log(L"TChromeExtension.Remove: nothing removed: " + refusal);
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
        case PlanActionType::editFile: {
            if (!folder) folder.emplace(FPlaces.profileFolder);
            if (!folder->IsOpen()) {
                Refuse(ERROR_PATH_NOT_FOUND, L"cannot open the profile folder " + where);
                return Carried::failed;
            }
            const std::wstring name = action.path.substr(where.size());
            const auto text = folder->Read(name, static_cast<std::size_t>(ChromeRules::kMaxSettingsFileBytes));
            if (!text) {
                Refuse(ERROR_READ_FAULT, L"cannot read " + action.path);
                return Carried::failed;
            }
            // Only ever written over the very bytes the edit was computed from.
            if (Sha256::Hex(*text) != action.hash) return Carried::stale;
            ChromeRules::SettingsEdit edit;
            try {
                edit = ChromeRules::RemoveExtensionFromSettings(*text, id, ChromeRules::IsExternal(FPlaces.location));
            } catch (const ChromeRules::PreferencesReadError&) {
                return Carried::stale;  // the same bytes read as before cannot fail; planned again all the same
            }
            if (edit.members != action.members) return Carried::stale;
            if (unsaved(index)) return Carried::failed;
            if (ChromeRemovalSteps::afterPreferencesRead) ChromeRemovalSteps::afterPreferencesRead();
            try {
                ReplaceWholeFile(*folder, name, action.path, edit.bytes);
            } catch (const ChromePreferencesError&) {
                Refuse(ERROR_WRITE_FAULT, L"cannot write " + action.path);
                return Carried::failed;
            }
            edited = true;
            // What the file holds now, read back: a removal is done only when
            // nothing records the extension any more.
            const auto written = folder->Read(name, static_cast<std::size_t>(ChromeRules::kMaxSettingsFileBytes));
            bool still = true;
            try {
                still = !written || ChromeRules::RecordsExtension(*written, id);
            } catch (const ChromeRules::PreferencesReadError&) {
            }
            if (still) {
                Refuse(ERROR_WRITE_FAULT, L"still recorded in " + action.path);
                return Carried::failed;
            }
            break;
        }
        case PlanActionType::deleteFolder: {
            // The folder must really lie in the Extensions folder as it was
            // when the entry was made: one swapped for a link deletes nothing.
            const XFile::DeleteResult deleted = XFile::DeleteFolderInside(action.path, FPlaces.extensionsFolder);
            // Chrome no longer knows the extension once its settings are
            // gone; what is left of its folder is only reported where the
            // user's own rights kept it.
            if (!deleted.deleted && !deleted.notDeleted.empty() && scope.Acting() == UserRights::Acting::Impersonated) {
                Refuse(ERROR_ACCESS_DENIED, UserRights::CannotRemoveWithYourRights(deleted.notDeleted.front()));
            }
            break;
        }
        case PlanActionType::deleteKey:
            if (action.root == PlanRoot::user) {
                if (XRegistry::KeyExists(HKEY_CURRENT_USER, action.path, false))
                    XRegistry::DeleteKey(HKEY_CURRENT_USER, action.path);
            } else {
                DeleteMachineKey(action.path, action.view64);
            }
            break;
        case PlanActionType::deleteValue:
        case PlanActionType::deleteFile:
            break;  // no Chromium plan has them
        }
    }
    return Carried::done;
}

bool TChromeExtension::Remove() {
    Refuse(0, {});
    bool edited = false;
    for (int tries = 1;; ++tries) {
        const BrowserPlans::Planned planned = Plan(edited);
        switch (planned.refusal) {
        case BrowserPlans::Refusal::none: break;
        case BrowserPlans::Refusal::byPolicy: Refuse(ERROR_NOT_SUPPORTED, planned.plan.refusal); return false;
        case BrowserPlans::Refusal::noUserRights: Refuse(ERROR_NO_TOKEN, planned.plan.refusal); return false;
        case BrowserPlans::Refusal::cannotOpenProfile: Refuse(ERROR_PATH_NOT_FOUND, planned.plan.refusal); return false;
        case BrowserPlans::Refusal::cannotRead: Refuse(ERROR_READ_FAULT, planned.plan.refusal); return false;
        case BrowserPlans::Refusal::notSettings: Refuse(ERROR_INVALID_DATA, planned.plan.refusal); return false;
        case BrowserPlans::Refusal::notRecorded: Refuse(ERROR_NOT_FOUND, planned.plan.refusal); return false;
        default: Refuse(ERROR_NOT_SUPPORTED, planned.plan.refusal); return false;
        }
        if (ChromeRemovalSteps::afterPlan) ChromeRemovalSteps::afterPlan();
        switch (Carry(planned.plan, edited)) {
        case Carried::done: return true;
        case Carried::failed: return false;
        case Carried::stale: break;
        }
        if (tries == BrowserPlans::kPlanTries) {
            Refuse(ERROR_WRITE_FAULT, L"the browser kept changing its settings files in " + FPlaces.profileFolder.path +
                                          L"; close it and try again");
            return false;
        }
        Logger::Log(L"TChromeExtension.Remove: a settings file changed after the plan; planning again: " + ID);
    }
}

void GetChromiumExtensions(TExtensionList& list, bool toolbarsOnly, const ChromiumBrowser& browser) {
    if (browser.kind == ttChrome) {
        ChromeExtensionsFolder.clear();
        ChromePreferencesFile.clear();
    }
    // The registrations matter only to the toolbars' list.
    const ToolbarKeys keys = toolbarsOnly ? ReadToolbarKeys(browser) : ToolbarKeys{};
    // The profile is read with the user's rights.
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    const std::wstring local = XSystem::GetLocalAppDataFolder();
    if (FileRules::IsNetworkOrDevicePath(local)) return;
    const UserRights::ActAsUser scope(access, access.ForRead(UserRights::Place::User, local));
    if (!scope.Allowed()) {
        NoteSkippedPlace(local);
        return;
    }

    const std::wstring userData = local + browser.userData + L"\\";
    std::optional<std::vector<ChromeRules::Profile>> named;
    if (XFile::FileExists(userData + L"Local State")) {
        try {
            named = ChromeRules::ParseLocalState(ReadWholeFile(userData + L"Local State"));
        } catch (const ChromePreferencesError& error) {
            Logger::Log(Where(browser) + XString::FromUtf8(error.what()));
        }
    }
    const std::vector<ChromeRules::Profile> profiles = ChromeRules::ProfilesToScan(named);
    const XFile::KeptRoot userDataRoot = XFile::KeepRoot(userData);
    // The browser's own folder, the one that holds "User Data".
    const std::wstring above = userData.substr(0, userData.size() - std::wstring_view(L"User Data\\").size());
    for (const ChromeRules::Profile& profile : profiles) {
        const std::wstring folder = userData + profile.folder + L"\\";
        std::wstring settingsFolder = folder;
        // The oldest Chrome kept one Preferences file beside "User Data".
        if (browser.settingsAboveUserData && profiles.size() == 1 && profile.folder == L"Default" &&
            !XFile::FileExists(folder + L"Preferences") && !XFile::FileExists(folder + L"Secure Preferences") &&
            XFile::FileExists(above + L"Preferences")) {
            settingsFolder = above;
        } else if (!XFile::FolderExists(folder)) {
            continue;
        } else {
            // A profile's folder swapped for a link to somewhere else is no profile.
            const XFile::KeptRoot kept = XFile::KeepRoot(folder);
            if (kept.real.empty() || userDataRoot.real.empty() ||
                !FileRules::IsStrictlyInside(kept.real, userDataRoot.real, FileHandles::kLower)) {
                Logger::Log(Where(browser) + L"not inside User Data: " + folder);
                continue;
            }
        }
        try {
            ScanProfile(list, toolbarsOnly, browser, keys, folder, settingsFolder,
                        profiles.size() > 1 ? profile.displayName : L"");
        } catch (...) {
            Logger::LogCaught(Where(browser) + folder + L": ");
        }
    }
}

void GetChromeExtensions(TExtensionList& list, bool toolbarsOnly) {
    GetChromiumExtensions(list, toolbarsOnly, *FindChromiumBrowser(ttChrome));
}

void GetEdgeExtensions(TExtensionList& list, bool toolbarsOnly) {
    GetChromiumExtensions(list, toolbarsOnly, *FindChromiumBrowser(ttEdge));
}
