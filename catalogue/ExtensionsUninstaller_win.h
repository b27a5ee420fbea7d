#pragma once
// Programs registered for uninstall whose names mark them as toolbars.

#include <windows.h>

#include <string>

#include "catalogue/Extensions_win.h"
#include "system/XFile_win.h"

class TUninstallerExtension : public TExtension {
public:
    TUninstallerExtension(const std::wstring& ExtensionName, const std::wstring& ExtensionPath,
                          const std::wstring& ExtensionIcon, const std::wstring& ExtensionDescription,
                          const std::wstring& ExtensionInstallPath, const std::wstring& ExtensionSaveKey,
                          HKEY ExtensionRootKey, bool Extensionx64);

    // Runs the program's uninstaller and waits for it (at most a minute). Once
    // it has ended, deletes its install folder where CleanupRules allow it, and
    // its uninstall key once the folder is gone. True when the uninstaller
    // started; an uninstaller still running after the wait leaves both.
    bool Remove() override;

    // How long Remove waits for the uninstaller; a minute unless set shorter
    // (for callers that cannot wait that long).
    void SetWaitLimit(DWORD milliseconds) noexcept { FWaitMilliseconds = milliseconds; }

    // "HKEY_LOCAL_MACHINE\..." or "HKEY_CURRENT_USER\..." and the key below it.
    std::wstring Id() const override;

    const std::wstring& InstallPath() const noexcept { return FInstallPath; }
    const std::wstring& SaveKey() const noexcept { return FSaveKey; }
    HKEY RootKey() const noexcept { return FRootKey; }
    bool x64() const noexcept { return Fx64; }

private:
    // Deletes the install folder only while it really lies inside allowedRoot
    // (links are removed, never followed).
    static XFile::DeleteResult DeleteInstallFolder(const std::wstring& folder, const std::wstring& allowedRoot);

    bool IsValid = false;
    std::wstring FInstallPath;
    std::wstring FSaveKey;
    HKEY FRootKey;
    bool Fx64;
    DWORD FWaitMilliseconds = 60000;
};

// One pass over the uninstall keys of one root in one view.
void ScanUninstallKey(HKEY root, bool view64, TExtensionList& list, bool toolbarsOnly);

// The default view of HKEY_LOCAL_MACHINE, its 64-bit view on 64-bit Windows,
// then HKEY_CURRENT_USER.
void GetUninstallerExtensions(TExtensionList& list, bool toolbarsOnly);

// Where the uninstall keys are, below each root.
inline constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
