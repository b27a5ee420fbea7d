#pragma once
// Programs registered for uninstall whose names mark them as toolbars.

#include <windows.h>

#include <functional>
#include <string>

#include "catalogue/Extensions_win.h"
#include "catalogue/RegistryPlans.h"
#include "catalogue/UninstallCleanup_win.h"
#include "catalogue/UninstallRules.h"
#include "system/UserRights_win.h"
#include "system/XFile_win.h"

class TUninstallerExtension : public TExtension {
public:
    TUninstallerExtension(const std::wstring& ExtensionName, const std::wstring& ExtensionPath,
                          const std::wstring& ExtensionIcon, const std::wstring& ExtensionDescription,
                          const std::wstring& ExtensionInstallPath, const std::wstring& ExtensionSaveKey,
                          HKEY ExtensionRootKey, bool Extensionx64);
    // The same, with the base folders that one scan resolved for all its entries.
    TUninstallerExtension(const std::wstring& ExtensionName, const std::wstring& ExtensionPath,
                          const std::wstring& ExtensionIcon, const std::wstring& ExtensionDescription,
                          const std::wstring& ExtensionInstallPath, const std::wstring& ExtensionSaveKey,
                          HKEY ExtensionRootKey, bool Extensionx64, const CleanupRoots& BaseFolders);

    // Runs the program's uninstaller and waits for it (at most a minute). Once
    // it has ended, deletes its install folder where CleanupRules allow it, and
    // its uninstall key once the folder is gone. True when the uninstaller
    // started; an uninstaller still running after the wait leaves both.
    bool Remove() override;
    // The uninstaller's command line and whose rights it starts with (or why
    // it is refused), then, after it, the install folder where the clean-up
    // rules would let it go and the uninstall key.
    RemovalPlan PlanRemoval() override;

    // How long Remove waits for the uninstaller; a minute unless set shorter
    // (for callers that cannot wait that long).
    void SetWaitLimit(DWORD milliseconds) noexcept { FWaitMilliseconds = milliseconds; }

    // "HKEY_LOCAL_MACHINE\..." or "HKEY_CURRENT_USER\..." and the key below it.
    std::wstring Id() const override;

    const std::wstring& InstallPath() const noexcept { return FInstallPath; }
    const std::wstring& SaveKey() const noexcept { return FSaveKey; }
    HKEY RootKey() const noexcept { return FRootKey; }
    bool x64() const noexcept { return Fx64; }

    // The folders its cleanup is bounded by, resolved when the entry was made.
    const CleanupRoots& KeptRoots() const noexcept { return FRoots; }
    void KeepRoots(CleanupRoots roots) { FRoots = std::move(roots); }

private:
    // The facts of the plan as this machine has them now, and how the
    // uninstaller would start.
    RegistryPlans::UninstallerFacts GatherFacts(UninstallRules::ProgramStart& start) const;
    // Starts the plan's uninstaller and waits for it; once it has ended,
    // carries out the plan's clean-up for what it left. A refusal in the
    // plan is reported and nothing is started.
    bool Carry(const RemovalPlan& plan, UninstallRules::ProgramStart start);
    // The install folder as CleanupRules decide now, with whose rights acting
    // says; `save` keeps it in the quarantine first, and false leaves it.
    void DeleteLeftFolder(const std::wstring& folder, UserRights::Acting acting, const std::function<bool()>& save);

    // Deletes the install folder only while it really lies inside the kept
    // root, and the root still resolves where it did (links are removed,
    // never followed).
    static XFile::DeleteResult DeleteInstallFolder(const std::wstring& folder, const XFile::KeptRoot& allowedRoot);

    bool IsValid = false;
    std::wstring FInstallPath;
    std::wstring FSaveKey;
    HKEY FRootKey;
    bool Fx64;
    DWORD FWaitMilliseconds = 60000;
    CleanupRoots FRoots;
};

// One pass over the uninstall keys of one root in one view.
void ScanUninstallKey(HKEY root, bool view64, TExtensionList& list, bool toolbarsOnly);

// The default view of HKEY_LOCAL_MACHINE, its 64-bit view on 64-bit Windows,
// then HKEY_CURRENT_USER.
void GetUninstallerExtensions(TExtensionList& list, bool toolbarsOnly);

// Where the uninstall keys are, below each root.
inline constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
