#include "catalogue/ExtensionsUninstaller_win.h"

#include <optional>
#include <vector>

#include "catalogue/QuarantineRun_win.h"
#include "catalogue/RegistryPlans.h"
#include "catalogue/UninstallCleanup_win.h"
#include "catalogue/UninstallRules.h"
#include "catalogue/UninstallerRun_win.h"
#include "system/Logger.h"
#include "system/RegistryKeyReader_win.h"
#include "system/RegistryPlaces_win.h"
#include "system/RegistryRules.h"
#include "system/UserRights_win.h"
#include "system/XFile_win.h"
#include "system/XRegistry_win.h"
#include "system/XSystem_win.h"

namespace {

const UninstallRules::LowerCase kLower = &XSystem::LowerCase;

// A file, not a folder, for the split of an unquoted command.
bool IsExistingFile(std::wstring_view path) {
    const DWORD attributes = GetFileAttributesW(std::wstring(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why a key that should have gone is still there: a rights failure when the
// full access its deletion takes is refused, or 0 when it is gone or stays
// for another reason (subkeys in the 64-bit view).
DWORD RightsFailureOnKey(HKEY root, const std::wstring& path, bool view64) {
    HKEY raw = nullptr;
    const XRegistry::Root user(root);
    const LONG rc =
        RegOpenKeyExW(user.Get(), path.c_str(), 0, XRegistry::ViewAccess(RegistryRules::kDeleteAccess, view64), &raw);
    UniqueHKey key(rc == ERROR_SUCCESS ? raw : nullptr);
    return rc == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED : 0;
}

}  // namespace

TUninstallerExtension::TUninstallerExtension(const std::wstring& ExtensionName, const std::wstring& ExtensionPath,
                                             const std::wstring& ExtensionIcon,
                                             const std::wstring& ExtensionDescription,
                                             const std::wstring& ExtensionInstallPath,
                                             const std::wstring& ExtensionSaveKey, HKEY ExtensionRootKey,
                                             bool Extensionx64)
    : TUninstallerExtension(ExtensionName, ExtensionPath, ExtensionIcon, ExtensionDescription, ExtensionInstallPath,
                            ExtensionSaveKey, ExtensionRootKey, Extensionx64, KeepBaseFolders()) {}

TUninstallerExtension::TUninstallerExtension(const std::wstring& ExtensionName, const std::wstring& ExtensionPath,
                                             const std::wstring& ExtensionIcon,
                                             const std::wstring& ExtensionDescription,
                                             const std::wstring& ExtensionInstallPath,
                                             const std::wstring& ExtensionSaveKey, HKEY ExtensionRootKey,
                                             bool Extensionx64, const CleanupRoots& BaseFolders)
    : TExtension(ttUninstaller), FSaveKey(ExtensionSaveKey), FRootKey(ExtensionRootKey), Fx64(Extensionx64) {
    Name = ExtensionName;
    Path = ExtensionPath;
    SetDescription(ExtensionDescription);
    FInstallPath = UninstallRules::InstallFolder(ExtensionInstallPath, kLower);
    // Where the cleanup may delete is fixed now, as the folders are at the
    // scan, not as they may be made to look by the time of the removal.
    FRoots = KeepCleanupRoots(FInstallPath, BaseFolders);
    const std::wstring iconFile = UninstallRules::IconFile(ExtensionIcon, kLower);
    if (!iconFile.empty() && XFile::FileExists(iconFile)) LoadIconFromFile(iconFile);
    IsValid = true;
}

std::wstring TUninstallerExtension::Id() const {
    return (FRootKey == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\") + FSaveKey;
}

// The one place an install folder is deleted. The folder was chosen from its
// real path at the scan as lying strictly inside allowedRoot; the deleter
// checks that again from an opened handle, refuses a root that now resolves
// elsewhere, and removes links without following them.
XFile::DeleteResult TUninstallerExtension::DeleteInstallFolder(const std::wstring& folder,
                                                               const XFile::KeptRoot& allowedRoot) {
    return XFile::DeleteFolderInside(folder, allowedRoot);
}

RegistryPlans::UninstallerFacts TUninstallerExtension::GatherFacts(UninstallRules::ProgramStart& start) const {
    RegistryPlans::UninstallerFacts facts;
    facts.id = Id();
    facts.name = Name;
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    const bool usersEntry = FRootKey == HKEY_CURRENT_USER;
    // A machine-wide entry whose program the user can replace is the user's
    // to start; a program named without a folder is judged where it starts
    // from, never by the current folder.
    const std::wstring command = UninstallRules::CommandLine(Path, kLower, &IsExistingFile);
    start = UninstallerStart(command);
    const std::wstring program = start.application.empty() ? UninstallRules::ProgramOf(command) : start.application;
    facts.command = start.commandLine;
    facts.startRefusal = start.refusal;
    facts.usersProgram = usersEntry || (start.refusal.empty() && !program.empty() && access.InsideProfile(program));
    if (access.ForChange(UserRights::Place::User) == UserRights::Acting::Refused) {
        facts.userRefusal = access.Reason().empty() ? std::wstring(UserRights::kStartFromDesktop) : access.Reason();
    }
    facts.usersEntry = usersEntry;
    facts.view64 = Fx64;
    facts.key = FSaveKey;
    // The folder is in the plan when the clean-up rules would let it go were
    // the uninstaller to leave it as it is now; they decide again once it has
    // ended. A user's entry is looked at with the user's rights, as it is
    // cleaned up.
    const UserRights::ActAsUser scope(access, usersEntry ? access.ForChange(UserRights::Place::User)
                                                          : UserRights::Acting::Program);
    if (scope.Allowed() && XFile::FolderExists(FInstallPath) &&
        CleanupRules::FolderToDelete(GatherCleanupFacts(FRoots, FRootKey, Fx64, FSaveKey, true))) {
        facts.installFolder = FInstallPath;
    }
    return facts;
}

RemovalPlan TUninstallerExtension::PlanRemoval() {
    UninstallRules::ProgramStart start;
    return RegistryPlans::UninstallerPlan(GatherFacts(start));
}

bool TUninstallerExtension::Remove() {
    Refuse(0, {});
    UninstallRules::ProgramStart start;
    const RemovalPlan plan = RegistryPlans::UninstallerPlan(GatherFacts(start));
    return Carry(plan, start);
}

bool TUninstallerExtension::Carry(const RemovalPlan& plan, UninstallRules::ProgramStart start) {
    if (!plan.uninstaller) return false;  // every plan of this kind has one
    if (!plan.refusal.empty()) {
        // Not started at all: a program named by a relative folder, or the
        // user's program without the user's rights (never with ours).
        const bool rights = start.refusal.empty();
        Logger::Log(rights ? L"TUninstallerExtension.Remove: no user's rights to start: " + plan.uninstaller->command
                           : L"TUninstallerExtension.Remove: not started: " + plan.refusal + L": " +
                                 plan.uninstaller->command);
        Refuse(rights ? ERROR_NO_TOKEN : ERROR_BAD_PATHNAME, plan.refusal);
        return false;
    }
    // What the uninstaller leaves is saved before it is deleted: a
    // quarantine that cannot be used stops the removal before anything runs.
    Quarantine::Using quarantine;
    if (std::wstring refusal = quarantine->Ready(plan); !refusal.empty()) {
        Logger::Log(L"TUninstallerExtension.Remove: not started: " + refusal);
        Refuse(ERROR_CANNOT_MAKE, std::move(refusal));
        return false;
    }
    start.commandLine = plan.uninstaller->command;
    const UninstallerRun run = RunUninstaller(start, plan.uninstaller->userRights, FWaitMilliseconds);
    if (!run.started) {
        Refuse(run.error, run.reason);
        return false;
    }
    // An uninstaller that is still at work may still need its folder and key.
    if (!run.ended) return true;

    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    for (std::size_t index = 0; index < plan.actions.size(); ++index) {
        const PlanAction& action = plan.actions[index];
        if (!action.afterUninstaller) continue;  // a program's plan has nothing else
        // The uninstaller's own work is not saved; what is left of it is,
        // as it is now, before it goes.
        auto save = [&]() {
            std::wstring unsaved = quarantine->Save(plan, index);
            if (unsaved.empty()) return true;
            Logger::Log(L"TUninstallerExtension.Remove: left as it is: " + unsaved);
            Refuse(ERROR_CANNOT_MAKE, std::move(unsaved));
            return false;
        };
        // What is left of a per-user entry is the user's, and goes with the
        // user's rights alone.
        const UserRights::ActAsUser scope(access, action.userRights ? access.ForChange(UserRights::Place::User)
                                                                    : UserRights::Acting::Program);
        if (!scope.Allowed()) {
            Refuse(ERROR_NO_TOKEN,
                   access.Reason().empty() ? std::wstring(UserRights::kStartFromDesktop) : access.Reason());
            return true;
        }
        if (action.type == PlanActionType::deleteFolder) {
            DeleteLeftFolder(action.path, scope.Acting(), save);
        } else if (action.type == PlanActionType::deleteKey && !XFile::FolderExists(FInstallPath)) {
            // The key goes only with the folder: it is all that tells of a folder left behind.
            if (!save()) continue;
            const HKEY root = action.root == PlanRoot::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
            const bool deleted = XRegistry::DeleteKey(root, action.path, action.view64);
            if (!deleted) SetRemovalError(RightsFailureOnKey(root, action.path, action.view64));
        }
    }
    return true;
}

void TUninstallerExtension::DeleteLeftFolder(const std::wstring& folder, UserRights::Acting acting,
                                             const std::function<bool()>& save) {
    if (!XFile::FolderExists(folder)) return;
    const CleanupRules::Facts facts = GatherCleanupFacts(FRoots, FRootKey, Fx64, FSaveKey, true);
    const std::optional<CleanupRules::FolderCleanup> cleanup = CleanupRules::FolderToDelete(facts);
    if (!cleanup) return;
    const std::optional<XFile::KeptRoot> base = KeptBase(FRoots, cleanup->allowedRoot);
    XFile::DeleteResult result;
    result.refusal = FileRules::DeleteRefusal::NoRoot;
    if (base) {
        if (!save()) return;
        result = DeleteInstallFolder(cleanup->folder, *base);
    }
    // A folder or root that moved since the scan is left alone and is no
    // matter of rights; what the user's rights could not delete is.
    const bool rights = result.refusal == FileRules::DeleteRefusal::None ||
                        result.refusal == FileRules::DeleteRefusal::CannotOpen;
    if (!result.deleted && rights && acting == UserRights::Acting::Impersonated) {
        // Never retried with the program's rights.
        const std::wstring left = result.notDeleted.empty() ? cleanup->folder : result.notDeleted.front();
        Refuse(ERROR_ACCESS_DENIED, UserRights::CannotRemoveWithYourRights(left));
    }
}

void ScanUninstallKey(HKEY root, bool view64, TExtensionList& list, bool toolbarsOnly) {
    XRegistry::Names subkeys;
    XRegistry::GetKeyNames(root, kUninstallKey, subkeys, view64);
    // Each program's key is opened below the one open Uninstall key, not
    // from the root: a scan opens thousands of them. Should the Uninstall key
    // itself not open for reading, each is opened from the root as before.
    const RegistryKeyReader uninstall(root, kUninstallKey, view64);
    std::optional<CleanupRoots> bases;  // resolved at the first entry, kept by all
    for (const std::wstring& subkey : subkeys) {
        const std::wstring key = kUninstallKey + subkey;
        // One open of the key for all its values: a scan reads thousands of them.
        const RegistryKeyReader values = uninstall.IsOpen() ? RegistryKeyReader(uninstall.Key(), subkey, view64)
                                                            : RegistryKeyReader(root, key, view64);
        auto text = [&](const wchar_t* name) { return values.ReadString(name); };

        const std::wstring displayName = text(L"DisplayName");
        if (displayName.empty() || UninstallRules::HasBraces(displayName)) continue;
        if (UninstallRules::Hides(values.ReadInteger(L"NoRemove"))) continue;
        if (UninstallRules::Hides(values.ReadInteger(L"SystemComponent"))) continue;
        std::wstring folder = text(L"InstallLocation");
        if (folder.empty()) folder = text(L"Inno Setup: App Path");
        std::wstring command = text(L"QuietUninstallString");
        if (command.empty()) command = text(L"UninstallString");
        if (command.empty()) continue;
        if (toolbarsOnly && !UninstallRules::PassesToolbarTests(subkey, displayName, command, kLower)) continue;

        // One program whose entry cannot be made (its icon, say) costs only itself.
        try {
            if (!bases) bases = KeepBaseFolders();
            auto entry = std::make_unique<TUninstallerExtension>(displayName, command, text(L"DisplayIcon"),
                                                                 text(L"Publisher"), folder, key, root, view64, *bases);
            entry->IsToolbar = true;
            list.push_back(std::move(entry));
        } catch (...) {
            Logger::LogCaught(L"ScanUninstallKey: " + key + L": ");
        }
    }
}

void GetUninstallerExtensions(TExtensionList& list, bool toolbarsOnly) {
    // The user's own entries are read with the user's rights: a key the user
    // wrote never has the program's rights read through it.
    RegistryPlaces::ForEach(RegistryPlaces::Use::read, L"GetUninstallerExtensions",
                            [&](const RegistryPlaces::Place& place) {
                                ScanUninstallKey(place.root, place.view64, list, toolbarsOnly);
                            });
}
