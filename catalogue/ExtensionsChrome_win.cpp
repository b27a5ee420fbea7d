#include "catalogue/ExtensionsChrome_win.h"

#include <windows.h>

#include <vector>

#include "catalogue/ChromeRules.h"
#include "system/Logger.h"
#include "system/OpenedFolder_win.h"
#include "system/UserRights_win.h"
#include "system/XFile_win.h"
#include "system/XRegistry_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

std::wstring ChromeExtensionsFolder;
std::wstring ChromePreferencesFile;
std::function<void()> ChromeRemovalSteps::afterPreferencesRead;

namespace {


std::vector<std::uint8_t> ReadWholeFile(const std::wstring& path) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw ChromePreferencesError("Cannot open " + XString::ToUtf8(path));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) throw ChromePreferencesError("Cannot read " + XString::ToUtf8(path));
    // A settings file that large is no browser's: it is neither listed from nor edited.
    if (size.QuadPart > static_cast<LONGLONG>(ChromeRules::kMaxSettingsFileBytes)) {
        throw ChromePreferencesError("Cannot read " + XString::ToUtf8(path) + ": larger than 64 MiB");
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

// The machine's toolbar ids, by the view they are registered in.
struct ToolbarKeys {
    XRegistry::Names machine, machine64;
};

ToolbarKeys ReadMachineKeys() {
    ToolbarKeys keys;
    XRegistry::GetKeyNames(HKEY_LOCAL_MACHINE, kChromeExtensionsKey, keys.machine);
    if (XSystem::Is64BitWindows()) XRegistry::GetKeyNames64(HKEY_LOCAL_MACHINE, kChromeExtensionsKey, keys.machine64);
    return keys;
}

void DeleteMachineKey(const std::wstring& key, bool view64) {
    if (view64) {
        if (XRegistry::KeyExists(HKEY_LOCAL_MACHINE, key, true)) XRegistry::DeleteKey64(HKEY_LOCAL_MACHINE, key);
    } else if (XRegistry::KeyExists(HKEY_LOCAL_MACHINE, key, false)) {
        XRegistry::DeleteKey(HKEY_LOCAL_MACHINE, key);
    }
}

}  // namespace

TChromeExtension::TChromeExtension(const std::wstring& ExtensionName, const std::wstring& ExtensionPath,
                                   const std::wstring& ExtensionID, const std::wstring& ExtensionIcon,
                                   const std::wstring& ExtensionDescription)
    : TExtension(ttChrome), ID(ExtensionID) {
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

std::string TChromeExtension::RemoveIdFromLine(const std::string& line) const {
    return ChromeRules::RemoveIdFromLine(line, XString::ToUtf8(ID));
}

bool TChromeExtension::Remove() {
    Refuse(0, {});
    // The profile is the user's: everything in it, and the user's own
    // registration, is changed with the user's rights alone.
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    {
        const UserRights::ActAsUser scope(access, access.ForChange(UserRights::Place::User));
        if (!scope.Allowed()) {
            Refuse(ERROR_NO_TOKEN,
                   access.Reason().empty() ? std::wstring(UserRights::kStartFromDesktop) : access.Reason());
            return false;
        }
        const std::wstring preferences = FPlaces.preferencesFile.empty() ? ChromePreferencesFile : FPlaces.preferencesFile;
        const size_t slash = preferences.find_last_of(L'\\');
        const std::wstring name = slash == std::wstring::npos ? preferences : preferences.substr(slash + 1);
        // The profile folder is opened once, as it was at the scan, and the
        // file is read, written and renamed below that opened folder only.
        const OpenedFolder folder(FPlaces.preferencesFolder.path.empty()
                                      ? XFile::KeepRoot(preferences.substr(0, slash + 1))
                                      : FPlaces.preferencesFolder);
        if (!folder.IsOpen()) throw ChromePreferencesError("Cannot open the folder of " + XString::ToUtf8(preferences));
        std::optional<std::vector<std::uint8_t>> text = folder.Read(name, static_cast<std::size_t>(ChromeRules::kMaxSettingsFileBytes));
        if (!text) throw ChromePreferencesError("Cannot read " + XString::ToUtf8(preferences));
        std::vector<std::uint8_t> edited;
        try {
            edited = ChromeRules::RemoveFromPreferences(*text, ID);
        } catch (const ChromeRules::PreferencesReadError&) {
            throw ChromePreferencesError("Cannot read " + XString::ToUtf8(preferences));
        }
        if (ChromeRemovalSteps::afterPreferencesRead) ChromeRemovalSteps::afterPreferencesRead();
        ReplaceWholeFile(folder, name, preferences, edited);

        // Only Chrome's own id form names a folder or a key here, and the
        // folder must really lie in the Extensions folder as it was when the
        // entry was made: an id such as "..." or one whose folder (or the
        // Extensions folder itself) was swapped for a link deletes nothing.
        if (!ChromeRules::IsExtensionId(ID)) return true;
        const XFile::KeptRoot extensions =
            FPlaces.extensionsFolder.path.empty() ? XFile::KeepRoot(ChromeExtensionsFolder) : FPlaces.extensionsFolder;
        const XFile::DeleteResult deleted = XFile::DeleteFolderInside(extensions.path + ID, extensions);
        if (!deleted.deleted && !deleted.notDeleted.empty() && scope.Acting() == UserRights::Acting::Impersonated) {
            Refuse(ERROR_ACCESS_DENIED, UserRights::CannotRemoveWithYourRights(deleted.notDeleted.front()));
        }
        const std::wstring key = std::wstring(kChromeExtensionsKey) + L"\\" + ID;
        if (XRegistry::KeyExists(HKEY_CURRENT_USER, key, false)) XRegistry::DeleteKey(HKEY_CURRENT_USER, key);
    }
    const std::wstring key = std::wstring(kChromeExtensionsKey) + L"\\" + ID;
    if (FPlaces.machineKey) DeleteMachineKey(key, false);
    if (FPlaces.machineKey64 && XSystem::Is64BitWindows()) DeleteMachineKey(key, true);
    return true;
}

void GetChromeExtensions(TExtensionList& list, bool toolbarsOnly) {
    // The machine's registrations are read with the program's rights; the
    // profile and the user's registrations with the user's.
    const ToolbarKeys machine = ReadMachineKeys();
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    const std::wstring local = XSystem::GetLocalAppDataFolder();
    if (FileRules::IsNetworkOrDevicePath(local)) return;
    const UserRights::ActAsUser scope(access, access.ForRead(UserRights::Place::User, local));
    if (!scope.Allowed()) {
        NoteSkippedPlace(local);
        return;
    }
    ChromeExtensionsFolder = local + L"Google\\Chrome\\User Data\\Default\\Extensions\\";
    ChromePreferencesFile = local + L"Google\\Chrome\\User Data\\Default\\Preferences";
    if (!XFile::FileExists(ChromePreferencesFile)) ChromePreferencesFile = local + L"Google\\Chrome\\Preferences";
    if (!XFile::FileExists(ChromePreferencesFile)) return;

    std::optional<ChromeRules::Preferences> preferences;
    try {
        preferences = ChromeRules::ParsePreferences(ReadWholeFile(ChromePreferencesFile));
    } catch (const ChromePreferencesError& error) {
        // An unreadable file shows no entries.
        Logger::Log(L"GetChromeExtensions: " + XString::FromUtf8(error.what()));
        return;
    }
    if (!preferences) return;

    XRegistry::Names toolbarIds;
    if (toolbarsOnly) {
        XRegistry::Names user;
        XRegistry::GetKeyNames(HKEY_CURRENT_USER, kChromeExtensionsKey, user);
        const XRegistry::Names* const sources[] = {&machine.machine, &machine.machine64, &user};
        for (const XRegistry::Names* ids : sources) {
            toolbarIds.insert(toolbarIds.end(), ids->begin(), ids->end());
        }
        toolbarIds.insert(toolbarIds.end(), preferences->toolbarIds.begin(), preferences->toolbarIds.end());
    }
    // Each root resolved once, now, and kept by every entry made from it.
    TChromeExtension::Places places;
    places.preferencesFile = ChromePreferencesFile;
    places.preferencesFolder = XFile::KeepRoot(ChromePreferencesFile.substr(0, ChromePreferencesFile.find_last_of(L'\\') + 1));
    places.extensionsFolder = XFile::KeepRoot(ChromeExtensionsFolder);
    for (const auto& chosen : ChromeRules::SelectExtensions(std::move(*preferences), toolbarIds, toolbarsOnly)) {
        try {
            const auto& extension = chosen.extension;
            auto entry = std::make_unique<TChromeExtension>(extension.name, ChromeExtensionsFolder + extension.path,
                                                            extension.id, extension.icon, extension.description);
            if (!entry->Valid()) continue;
            entry->IsToolbar = chosen.isToolbar;
            TChromeExtension::Places kept = places;
            // Only an id of Chrome's form ever names a key that is deleted (a
            // "\" or a NUL would cut the key's path to a parent).
            if (toolbarsOnly && ChromeRules::IsExtensionId(extension.id)) {
                kept.machineKey = ChromeRules::ContainsId(machine.machine, extension.id);
                kept.machineKey64 = ChromeRules::ContainsId(machine.machine64, extension.id);
            }
            entry->Keep(std::move(kept));
            if (entry->ForAllUsers()) entry->Name += kForAllUsers;
            entry->ExtractIcon();
            list.push_back(std::move(entry));
        } catch (...) {
            // One extension that cannot be shown costs only itself.
            Logger::LogCaught(L"GetChromeExtensions: " + chosen.extension.id + L": ");
        }
    }
}
