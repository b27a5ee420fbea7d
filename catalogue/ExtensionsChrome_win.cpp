#include "catalogue/ExtensionsChrome_win.h"

#include <windows.h>

#include <vector>

#include "catalogue/ChromeRules.h"
#include "system/Logger.h"
#include "system/XFile_win.h"
#include "system/XRegistry_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

std::wstring ChromeExtensionsFolder;
std::wstring ChromePreferencesFile;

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
// so that a failed write (a full disk, a locked or read-only file) leaves the
// old file whole, and nothing planted beside it is ever written through.
void ReplaceWholeFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    // A file that cannot be opened for writing (read-only, or held by Chrome)
    // is not replaced either: renaming over it would succeed on some systems,
    // and a process with every right opens even a read-only file.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        throw ChromePreferencesError("Cannot write " + XString::ToUtf8(path) + ": the file is read-only");
    }
    {
        UniqueFileHandle probe(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!probe) throw ChromePreferencesError("Cannot write " + XString::ToUtf8(path));
    }
    switch (XFile::ReplaceFileContent(path, bytes)) {
    case XFile::ReplaceOutcome::Replaced: return;
    case XFile::ReplaceOutcome::CannotWrite: throw ChromePreferencesError("Cannot write " + XString::ToUtf8(path));
    case XFile::ReplaceOutcome::CannotReplace: throw ChromePreferencesError("Cannot replace " + XString::ToUtf8(path));
    }
}

void ToolbarKeys(XRegistry::Names& ids) {
    XRegistry::Names names;
    XRegistry::GetKeyNames(HKEY_LOCAL_MACHINE, kChromeExtensionsKey, names);
    ids.insert(ids.end(), names.begin(), names.end());
    if (XSystem::Is64BitWindows()) {
        XRegistry::GetKeyNames64(HKEY_LOCAL_MACHINE, kChromeExtensionsKey, names);
        ids.insert(ids.end(), names.begin(), names.end());
    }
    XRegistry::GetKeyNames(HKEY_CURRENT_USER, kChromeExtensionsKey, names);
    ids.insert(ids.end(), names.begin(), names.end());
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
    const std::wstring preferences = ChromePreferencesFile;
    std::vector<std::uint8_t> edited;
    try {
        edited = ChromeRules::RemoveFromPreferences(ReadWholeFile(preferences), ID);
    } catch (const ChromeRules::PreferencesReadError&) {
        throw ChromePreferencesError("Cannot read " + XString::ToUtf8(preferences));
    }
    ReplaceWholeFile(preferences, edited);

    // Only Chrome's own id form names a folder here, and the folder must
    // really lie in the Extensions folder: an id such as "..." or one whose
    // folder was swapped for a link deletes nothing.
    if (ChromeRules::IsExtensionId(ID)) XFile::DeleteFolderInside(ChromeExtensionsFolder + ID, ChromeExtensionsFolder);

    const std::wstring key = std::wstring(kChromeExtensionsKey) + L"\\" + ID;
    if (XRegistry::KeyExists(HKEY_LOCAL_MACHINE, key, false)) XRegistry::DeleteKey(HKEY_LOCAL_MACHINE, key);
    if (XSystem::Is64BitWindows() && XRegistry::KeyExists(HKEY_LOCAL_MACHINE, key, true)) {
        XRegistry::DeleteKey64(HKEY_LOCAL_MACHINE, key);
    }
    if (XRegistry::KeyExists(HKEY_CURRENT_USER, key, false)) XRegistry::DeleteKey(HKEY_CURRENT_USER, key);
    return true;
}

void GetChromeExtensions(TExtensionList& list, bool toolbarsOnly) {
    const std::wstring local = XSystem::GetLocalAppDataFolder();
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
        ToolbarKeys(toolbarIds);
        toolbarIds.insert(toolbarIds.end(), preferences->toolbarIds.begin(), preferences->toolbarIds.end());
    }
    for (const auto& chosen : ChromeRules::SelectExtensions(std::move(*preferences), toolbarIds, toolbarsOnly)) {
        try {
            const auto& extension = chosen.extension;
            auto entry = std::make_unique<TChromeExtension>(extension.name, ChromeExtensionsFolder + extension.path,
                                                            extension.id, extension.icon, extension.description);
            if (!entry->Valid()) continue;
            entry->IsToolbar = chosen.isToolbar;
            entry->ExtractIcon();
            list.push_back(std::move(entry));
        } catch (...) {
            // One extension that cannot be shown costs only itself.
            Logger::LogCaught(L"GetChromeExtensions: " + chosen.extension.id + L": ");
        }
    }
}
