#include "catalogue/ExtensionsUninstaller_win.h"


#include <vector>

#include "catalogue/UninstallRules.h"
#include "system/XFile_win.h"
#include "system/XRegistry_win.h"
#include "system/XSystem_win.h"

namespace {

const UninstallRules::LowerCase kLower = &XSystem::LowerCase;

// The one spelling of an existing path: absolute, without "." or "..", long
// names instead of 8.3 ones, lower case.
std::wstring ResolvedFolder(const std::wstring& path) {
    if (path.empty()) return {};
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::vector<wchar_t> full(size + 1);
    size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0 || size >= full.size()) return {};
    std::wstring resolved(full.data(), size);
    DWORD longSize = GetLongPathNameW(resolved.c_str(), nullptr, 0);
    if (longSize > 0) {
        std::vector<wchar_t> longName(longSize + 1);
        DWORD got = GetLongPathNameW(resolved.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
        if (got > 0 && got < longName.size()) resolved.assign(longName.data(), got);
    }
    return XSystem::LowerCase(resolved);
}

std::wstring BaseFolder(HKEY root, const wchar_t* key, const wchar_t* value) {
    return ResolvedFolder(XRegistry::ReadString(root, key, value, false));
}

}  // namespace

TUninstallerExtension::TUninstallerExtension(const std::wstring& ExtensionName, const std::wstring& ExtensionPath,
                                             const std::wstring& ExtensionIcon,
                                             const std::wstring& ExtensionDescription,
                                             const std::wstring& ExtensionInstallPath,
                                             const std::wstring& ExtensionSaveKey, HKEY ExtensionRootKey,
                                             bool Extensionx64)
    : TExtension(ttUninstaller), FSaveKey(ExtensionSaveKey), FRootKey(ExtensionRootKey), Fx64(Extensionx64) {
    Name = ExtensionName;
    Path = ExtensionPath;
    SetDescription(ExtensionDescription);
    FInstallPath = UninstallRules::InstallFolder(ExtensionInstallPath, kLower);
    const std::wstring iconFile = UninstallRules::IconFile(ExtensionIcon, kLower);
    if (!iconFile.empty() && XFile::FileExists(iconFile)) LoadIconFromFile(iconFile);
    IsValid = true;
}

std::wstring TUninstallerExtension::Id() const {
    return (FRootKey == HKEY_CURRENT_USER ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\") + FSaveKey;
}

bool TUninstallerExtension::DeleteInstallFolder(const std::wstring& folder, const std::wstring& baseFolder) {
    return XFile::DeleteFolderInside(folder, baseFolder).deleted;
}

bool TUninstallerExtension::Remove() {
    std::wstring command = UninstallRules::CommandLine(Path, kLower);
    std::vector<wchar_t> commandLine(command.begin(), command.end());
    commandLine.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                                  HIGH_PRIORITY_CLASS | DETACHED_PROCESS, nullptr, nullptr, &startup, &info) != FALSE;
    if (started) {
        UniqueHandle process(info.hProcess);
        UniqueHandle thread(info.hThread);
        WaitForSingleObject(process.Get(), 60000);
    }

    if (XFile::FolderExists(FInstallPath)) {
        const std::vector<std::wstring> bases = {
            BaseFolder(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"ProgramFilesDir"),
            BaseFolder(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"ProgramW6432Dir"),
            BaseFolder(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                       L"AppData"),
        };
        const std::wstring folder = ResolvedFolder(FInstallPath);
        for (const std::wstring& base : bases) {
            if (!UninstallRules::IsInsideBaseFolder(folder, {base})) continue;
            DeleteInstallFolder(folder, base);
            break;
        }
    }
    if (!XFile::FolderExists(FInstallPath)) {
        if (Fx64) {
            XRegistry::DeleteKey64(FRootKey, FSaveKey);
        } else {
            XRegistry::DeleteKey(FRootKey, FSaveKey);
        }
    }
    return started;
}

void ScanUninstallKey(HKEY root, bool view64, TExtensionList& list, bool toolbarsOnly) {
    XRegistry::Names subkeys;
    if (view64) {
        XRegistry::GetKeyNames64(root, kUninstallKey, subkeys);
    } else {
        XRegistry::GetKeyNames(root, kUninstallKey, subkeys);
    }
    for (const std::wstring& subkey : subkeys) {
        const std::wstring key = kUninstallKey + subkey;
        auto text = [&](const wchar_t* name) { return XRegistry::ReadString(root, key, name, view64); };

        const std::wstring displayName = text(L"DisplayName");
        if (displayName.empty() || UninstallRules::HasBraces(displayName)) continue;
        if (UninstallRules::Hides(XRegistry::ReadInteger(root, key, L"NoRemove", view64))) continue;
        if (UninstallRules::Hides(XRegistry::ReadInteger(root, key, L"SystemComponent", view64))) continue;
        std::wstring folder = text(L"InstallLocation");
        if (folder.empty()) folder = text(L"Inno Setup: App Path");
        std::wstring command = text(L"QuietUninstallString");
        if (command.empty()) command = text(L"UninstallString");
        if (command.empty()) continue;
        if (toolbarsOnly && !UninstallRules::PassesToolbarTests(subkey, displayName, command, kLower)) continue;

        auto entry = std::make_unique<TUninstallerExtension>(displayName, command, text(L"DisplayIcon"),
                                                             text(L"Publisher"), folder, key, root, view64);
        entry->IsToolbar = true;
        list.push_back(std::move(entry));
    }
}

void GetUninstallerExtensions(TExtensionList& list, bool toolbarsOnly) {
    ScanUninstallKey(HKEY_LOCAL_MACHINE, false, list, toolbarsOnly);
    if (XSystem::Is64BitWindows()) ScanUninstallKey(HKEY_LOCAL_MACHINE, true, list, toolbarsOnly);
    ScanUninstallKey(HKEY_CURRENT_USER, false, list, toolbarsOnly);
}
