#include "catalogue/UninstallCleanup_win.h"

#include <sddl.h>

#include <memory>
#include <vector>

#include "catalogue/ExtensionsUninstaller_win.h"
#include "system/Handles_win.h"
#include "system/XRegistry_win.h"
#include "system/XSystem_win.h"

namespace {

const wchar_t kCurrentVersion[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList\\";

using GetFinalPathNameByHandleWFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);

// GetFinalPathNameByHandleW exists from Windows Vista on.
GetFinalPathNameByHandleWFn FinalPathFunction() {
    static const auto fn = reinterpret_cast<GetFinalPathNameByHandleWFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetFinalPathNameByHandleW")));
    return fn;
}

std::wstring FullPath(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::vector<wchar_t> full(size + 1);
    size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (size == 0 || size >= full.size()) return {};
    return std::wstring(full.data(), size);
}

// Without final names (Windows XP): the long spelling of the full path, and
// nothing at all when any folder along it is a link, since where a link leads
// cannot be told from its name.
std::wstring LinkFreeLongPath(const std::wstring& path) {
    std::wstring full = FullPath(path);
    if (full.empty()) return {};
    for (size_t at = full.find(L'\\', 3);; at = full.find(L'\\', at + 1)) {
        const DWORD attributes = GetFileAttributesW(full.substr(0, at).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return {};
        if (at == std::wstring::npos) break;
    }
    DWORD size = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::vector<wchar_t> longName(size + 1);
    DWORD got = GetLongPathNameW(full.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
    if (got == 0 || got >= longName.size()) return {};
    return std::wstring(longName.data(), got);
}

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

std::wstring Expanded(const std::wstring& text) {
    DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (size == 0) return {};
    std::vector<wchar_t> out(size + 1);
    DWORD got = ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
    if (got == 0 || got > out.size()) return {};
    return std::wstring(out.data());
}

// The user's profile folder as the machine's profile list has it (the user
// cannot change that list), not as the user's own shell folders say.
std::wstring ProfileFolder() {
    const std::wstring sid = CurrentUserSid();
    if (sid.empty()) return {};
    const std::wstring stored =
        XRegistry::ReadString(HKEY_LOCAL_MACHINE, kProfileList + sid, L"ProfileImagePath", XSystem::Is64BitWindows());
    return stored.empty() ? std::wstring() : Expanded(stored);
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
    if (view64) {
        XRegistry::GetKeyNames64(root, kUninstallKey, subkeys);
    } else {
        XRegistry::GetKeyNames(root, kUninstallKey, subkeys);
    }
    for (const std::wstring& subkey : subkeys) {
        const std::wstring key = kUninstallKey + subkey;
        if (root == ownRoot && view64 == ownView64 && key == ownKey) continue;
        std::wstring folder = XRegistry::ReadString(root, key, L"InstallLocation", view64);
        if (folder.empty()) folder = XRegistry::ReadString(root, key, L"Inno Setup: App Path", view64);
        if (!folder.empty()) folders.push_back(RegisteredFolder(folder));
    }
}

}  // namespace

std::wstring RealFolderPath(const std::wstring& path) {
    if (path.empty()) return {};
    std::wstring opened = path;
    while (opened.size() > 3 && (opened.back() == L'\\' || opened.back() == L'/')) opened.pop_back();
    UniqueFileHandle folder(CreateFileW(opened.c_str(), FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.Get(), &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return {};
    }
    std::wstring real;
    if (auto finalPath = FinalPathFunction()) {
        DWORD size = finalPath(folder.Get(), nullptr, 0, 0);  // FILE_NAME_NORMALIZED | VOLUME_NAME_DOS
        if (size == 0) return {};
        std::vector<wchar_t> name(size + 1);
        DWORD got = finalPath(folder.Get(), name.data(), static_cast<DWORD>(name.size()), 0);
        if (got == 0 || got >= name.size()) return {};
        real = CleanupRules::WithoutLongPathPrefix(std::wstring_view(name.data(), got));
    } else {
        real = LinkFreeLongPath(opened);
    }
    return XSystem::LowerCase(real);
}

CleanupRules::Facts GatherCleanupFacts(const std::wstring& installPath, HKEY root, bool view64,
                                       const std::wstring& saveKey, bool uninstallerEnded) {
    CleanupRules::Facts facts;
    facts.uninstallerEnded = uninstallerEnded;
    facts.machineEntry = root == HKEY_LOCAL_MACHINE;
    if (!uninstallerEnded) return facts;
    facts.folder = RealFolderPath(installPath);
    for (const wchar_t* name : {L"ProgramFilesDir", L"ProgramFilesDir (x86)", L"ProgramW6432Dir"}) {
        facts.programFiles.push_back(RealFolderPath(XRegistry::ReadString(HKEY_LOCAL_MACHINE, kCurrentVersion, name, false)));
    }
    facts.appData = RealFolderPath(XSystem::GetAppDataFolder());
    facts.profile = RealFolderPath(ProfileFolder());
    AddOtherInstallFolders(HKEY_LOCAL_MACHINE, false, root, view64, saveKey, facts.otherInstallFolders);
    if (XSystem::Is64BitWindows()) {
        AddOtherInstallFolders(HKEY_LOCAL_MACHINE, true, root, view64, saveKey, facts.otherInstallFolders);
    }
    AddOtherInstallFolders(HKEY_CURRENT_USER, false, root, view64, saveKey, facts.otherInstallFolders);
    return facts;
}
