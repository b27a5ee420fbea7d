#include "catalogue/UninstallCleanup_win.h"

#include <sddl.h>

#include <memory>
#include <vector>

#include "catalogue/ExtensionsUninstaller_win.h"
#include "system/FileHandles_win.h"
#include "system/Handles_win.h"
#include "system/RegistryPlaces_win.h"
#include "system/SystemEnvironment_win.h"
#include "system/XRegistry_win.h"
#include "system/XSystem_win.h"

namespace {

const wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";

struct LocalFreer {
    void operator()(wchar_t* text) const noexcept { LocalFree(text); }
};

std::wstring CurrentUserSid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
    std::unique_ptr<wchar_t, LocalFreer> owned(text);
    return owned.get();
}

// The user's profile folder as the machine's profile list has it (the user
// cannot change that list), not as the user's own shell folders say.
std::wstring ProfileFolder() {
    const std::wstring sid = CurrentUserSid();
    if (sid.empty()) return {};
    const std::wstring stored =
        XRegistry::ReadString(HKEY_LOCAL_MACHINE, kProfileList + sid, L"ProfileImagePath", XSystem::Is64BitWindows());
    return stored.empty() ? std::wstring() : SystemEnvironment::Expand(stored);
}

// Where another program's install folder is, for comparison: its real path
// when it exists, else as registered.
std::wstring RegisteredFolder(const std::wstring& value) {
    std::wstring real = RealFolderPath(value);
    return real.empty() ? XSystem::LowerCase(value) : real;
}

void AddOtherInstallFolders(HKEY root, bool view64, HKEY ownRoot, bool ownView64, const std::wstring& ownKey,
                            std::vector<std::wstring>& folders) {
    XRegistry::Names subkeys;
    XRegistry::GetKeyNames(root, kUninstallKey, subkeys, view64);
    for (const std::wstring& subkey : subkeys) {
        const std::wstring key = kUninstallKey + subkey;
        if (root == ownRoot && view64 == ownView64 && key == ownKey) continue;
        std::wstring folder = XRegistry::ReadString(root, key, L"InstallLocation", view64);
        if (folder.empty()) folder = XRegistry::ReadString(root, key, L"Inno Setup: App Path", view64);
        if (!folder.empty()) folders.push_back(RegisteredFolder(folder));
    }
}

}  // namespace

namespace {

// A kept real place in the form of the facts: lower case, no "\" at the end
// except after a root.
std::wstring FactForm(const XFile::KeptRoot& kept) {
    std::wstring folder = kept.real;
    if (folder.empty()) return {};
    if (!FileRules::FoldersAlongPath(folder).empty() && folder.back() == L'\\') folder.pop_back();
    return XSystem::LowerCase(folder);
}

}  // namespace

std::wstring RealFolderPath(const std::wstring& path) {
    if (path.empty()) return {};
    // Opened as the system finds it, links followed: what counts is where the
    // folder really is. Without final names (Windows XP) a link anywhere on
    // the way gives nothing, since where it leads cannot be told.
    const FileHandles::Root real = FileHandles::RealRoot(path);
    if (real.refusal != FileRules::DeleteRefusal::None) return {};
    std::wstring folder = real.place;
    if (!FileRules::FoldersAlongPath(folder).empty()) folder.pop_back();  // keeps the "\" of a root
    return XSystem::LowerCase(folder);
}

CleanupRoots KeepBaseFolders() {
    CleanupRoots roots;
    for (const wchar_t* name : {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir"}) {
        const std::wstring folder = XRegistry::ReadString(HKEY_LOCAL_MACHINE, kCurrentVersion, name, false);
        roots.programFiles.push_back(folder.empty() ? XFile::KeptRoot{} : XFile::KeepRoot(folder));
    }
    const std::wstring appData = XSystem::GetAppDataFolder();
    if (!appData.empty()) roots.appData = XFile::KeepRoot(appData);
    roots.profile = RealFolderPath(ProfileFolder());
    return roots;
}

CleanupRoots KeepCleanupRoots(const std::wstring& installPath, CleanupRoots bases) {
    if (!installPath.empty()) bases.installFolder = XFile::KeepRoot(installPath);
    return bases;
}

CleanupRoots KeepCleanupRoots(const std::wstring& installPath) {
    return KeepCleanupRoots(installPath, KeepBaseFolders());
}

CleanupRules::Facts GatherCleanupFacts(const CleanupRoots& roots, HKEY root, bool view64, const std::wstring& saveKey,
                                       bool uninstallerEnded) {
    CleanupRules::Facts facts;
    facts.uninstallerEnded = uninstallerEnded;
    facts.machineEntry = root == HKEY_LOCAL_MACHINE;
    if (!uninstallerEnded) return facts;
    facts.folder = FactForm(roots.installFolder);
    for (const XFile::KeptRoot& folder : roots.programFiles) facts.programFiles.push_back(FactForm(folder));
    facts.appData = FactForm(roots.appData);
    facts.profile = roots.profile;
    // Read only to keep folders, in whatever rights the caller acts with: a
    // place skipped for want of the user's rights would keep fewer.
    for (const RegistryPlaces::Place& place : RegistryPlaces::kPlaces) {
        if (!RegistryPlaces::Present(place)) continue;
        AddOtherInstallFolders(place.root, place.view64, root, view64, saveKey, facts.otherInstallFolders);
    }
    return facts;
}

CleanupRules::Facts GatherCleanupFacts(const std::wstring& installPath, HKEY root, bool view64,
                                       const std::wstring& saveKey, bool uninstallerEnded) {
    return GatherCleanupFacts(KeepCleanupRoots(installPath), root, view64, saveKey, uninstallerEnded);
}

std::optional<XFile::KeptRoot> KeptBase(const CleanupRoots& roots, const std::wstring& allowedRoot) {
    std::vector<const XFile::KeptRoot*> bases{&roots.appData};
    for (const XFile::KeptRoot& folder : roots.programFiles) bases.push_back(&folder);
    for (const XFile::KeptRoot* base : bases) {
        const std::wstring form = FactForm(*base);
        if (form.empty()) continue;
        if (form == allowedRoot || form + L"\\" == allowedRoot) {
            // Deleted against the real place kept: it must still resolve to itself.
            return XFile::KeptRoot{base->real, base->real};
        }
    }
    return std::nullopt;
}
