#include "catalogue/ExtensionsFirefox_win.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "catalogue/ExtensionIcon_win.h"
#include "catalogue/FirefoxRules.h"
#include "catalogue/FirefoxWebExtensions_win.h"
#include "catalogue/FirefoxZip_win.h"
#include "catalogue/PackedItems.h"
#include "catalogue/QuarantineRun_win.h"
#include "system/FileRules.h"
#include "system/Logger.h"
#include "system/UniqueResource.h"
#include "system/UserRights_win.h"
#include "system/XFile_win.h"
#include "system/XRegistry_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

namespace {

// A directory search: FindFirstFileW's handle is closed by FindClose, not CloseHandle.
struct FindSearchTraits {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { FindClose(h); }
};
using UniqueFind = UniqueResource<FindSearchTraits>;

// No manifest or XUL file comes near this; a bigger one is not read into memory.
constexpr LONGLONG kMaxTextFile = 16 << 20;

const FirefoxRules::LowerCase kLower = &XSystem::LowerCase;

}  // namespace

std::string ReadFirefoxFile(const std::wstring& path) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) throw FirefoxReadError("cannot open a Firefox file");
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kMaxTextFile) {
        throw FirefoxReadError("a Firefox file of no usable size");
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read, nullptr)) {
            throw FirefoxReadError("cannot read a Firefox file");
        }
        if (read == 0) break;  // shorter than it was a moment ago
        done += read;
    }
    bytes.resize(done);
    return bytes;
}

namespace {

// The older name of the one reader.
std::string ReadBytes(const std::wstring& path) { return ReadFirefoxFile(path); }

std::wstring AnsiText(const std::string& bytes) {
    if (bytes.empty()) return {};
    const int size = static_cast<int>(bytes.size());
    const int chars = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    if (chars <= 0) return {};
    std::wstring text(static_cast<size_t>(chars), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), chars);
    return text;
}

// A file of an unpacked add-on, or nothing when it is not there.
std::optional<std::string> FolderText(const std::wstring& path) {
    if (!XFile::FileExists(path)) return std::nullopt;
    return ReadBytes(path);
}

// An item picked from a packed add-on, held to the same size limit as a file.
std::optional<std::string> PackedText(const PackedItems& items, const wchar_t* name) {
    const std::vector<std::uint8_t>* bytes = items.Find(name);
    if (!bytes) return std::nullopt;
    if (bytes->size() > static_cast<size_t>(kMaxTextFile)) throw FirefoxReadError("a Firefox file of no usable size");
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadPackedAddOn(const std::wstring& path) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    LARGE_INTEGER size{};
    // Without Zip64 an archive ends below 4 GiB.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 || size.QuadPart > 0xFFFFFFFFLL) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        Logger::Log(L"TFirefoxExtension: a packed add-on too large to read: " + path);
        return std::nullopt;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
        if (!ReadFile(file.Get(), bytes.data() + done, chunk, &read, nullptr)) return std::nullopt;
        if (read == 0) break;  // shorter than it was a moment ago
        done += read;
    }
    bytes.resize(done);
    return bytes;
}

namespace {

std::optional<std::vector<std::uint8_t>> ArchiveBytes(const std::wstring& path) { return ReadPackedAddOn(path); }

// The manifests of a packed add-on; nothing when it cannot be read or is no
// archive that can be believed, as an unpacking would give nothing then.
std::optional<PackedItems> PackedManifests(const std::wstring& path) {
    const std::optional<std::vector<std::uint8_t>> archive = ArchiveBytes(path);
    if (!archive) return std::nullopt;
    return PackedItems::Pick(*archive, FirefoxRules::kManifestFilter);
}

std::wstring XulFile(const std::wstring& path) {
    const std::string bytes = ReadBytes(path);
    if (auto text = FirefoxRules::TextByBom(bytes)) return std::move(*text);
    return AnsiText(bytes);
}

// Firefox writes "profiles.ini" in UTF-8; older files and hand-edited ones
// may be in the ANSI code page, which is what is left when the bytes are not UTF-8.
std::wstring IniFile(const std::wstring& path) {
    const std::string bytes = ReadBytes(path);
    if (auto text = FirefoxRules::TextByBom(bytes)) return std::move(*text);
    if (FirefoxRules::IsUtf8(bytes)) return FirefoxRules::Utf8Text(bytes);
    return AnsiText(bytes);
}

// The names in a folder listing (pattern with wildcards), in directory order.
std::vector<std::wstring> ListNames(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    UniqueFind search(FindFirstFileW(pattern.c_str(), &found));
    if (!search) return names;
    do {
        names.emplace_back(found.cFileName);
    } while (FindNextFileW(search.Get(), &found));
    return names;
}

bool IsLinkEntry(const WIN32_FIND_DATAW& found) { return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

bool AnyXulHasToolbar(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    UniqueFind search(FindFirstFileW((folder + L"*.xul").c_str(), &found));
    if (!search) return false;
    FileRules::TreeBudget budget;
    do {
        if (!budget.TakeEntry()) return false;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || IsLinkEntry(found)) continue;
        if (FirefoxRules::XulHasToolbar(XulFile(folder + found.cFileName))) return true;
    } while (FindNextFileW(search.Get(), &found));
    return false;
}

// Creates the folder and every missing folder above it.
bool CreateFolderTree(const std::wstring& folder) {
    for (size_t at = folder.find(L'\\'); at != std::wstring::npos; at = folder.find(L'\\', at + 1)) {
        if (at == 0 || folder[at - 1] == L':') continue;  // a root needs no creating
        CreateDirectoryW(folder.substr(0, at).c_str(), nullptr);
    }
    if (!folder.empty() && folder.back() != L'\\') CreateDirectoryW(folder.c_str(), nullptr);
    return XFile::FolderExists(folder);
}

void Keep(TExtensionList& list, std::unique_ptr<TFirefoxExtension> entry, bool toolbarsOnly) {
    if (!entry->Valid() || !(entry->IsToolbar || !toolbarsOnly)) return;
    entry->ExtractIcon();
    list.push_back(std::move(entry));
}

}  // namespace

// ---- Temporary folders ----

void TFirefoxUnpacked::Delete() noexcept {
    if (folder_.empty()) return;
    try {
        XFile::DeleteFolderInside(folder_, temp_);
    } catch (...) {
        Logger::Log(L"TFirefoxUnpacked: a temporary folder could not be deleted: " + folder_);
    }
    folder_.clear();
}

TFirefoxUnpacked::~TFirefoxUnpacked() { Delete(); }

TFirefoxUnpacked::TFirefoxUnpacked(TFirefoxUnpacked&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), temp_(std::exchange(other.temp_, {})) {}

TFirefoxUnpacked& TFirefoxUnpacked::operator=(TFirefoxUnpacked&& other) noexcept {
    if (this != &other) {
        Delete();
        folder_ = std::exchange(other.folder_, {});
        temp_ = std::exchange(other.temp_, {});
    }
    return *this;
}

TFirefoxUnpacked NewTemporaryFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return {};
    std::wstring tempFolder(temp, length);
    XString::AddBackslash(tempFolder);
    const std::wstring folder = tempFolder + XSystem::NewGuidString() + L"\\";
    if (!CreateFolderTree(folder)) return {};
    // It is deleted only while it really lies in the temporary folder.
    return TFirefoxUnpacked(folder, tempFolder);
}

TFirefoxUnpacked UnpackToTemp(const std::wstring& archive, const std::wstring& filter) {
    // From here on the folder is owned: every way out that does not hand it
    // over deletes it. That includes a failed copy or unpacking, although the
    // folder then still holds the copied archive and perhaps some items: a
    // scan leaves nothing behind in the temporary folder, whatever it met.
    TFirefoxUnpacked unpacked = NewTemporaryFolder();
    if (!unpacked) return {};
    const std::wstring& folder = unpacked.Folder();
    const std::wstring copy = folder + FirefoxRules::FileName(archive) + L".zip";
    if (!CopyFileW(archive.c_str(), copy.c_str(), FALSE)) return {};
    try {
        TShellZip zip;
        zip.SetZipfile(copy);
        zip.SetFilter(filter);
        zip.Unzip(folder);
    } catch (...) {
        // Not an archive, or nowhere to put its items: nothing unpacked.
        Logger::LogCaught(L"UnpackToTemp: " + archive + L": ");
        return {};
    }
    return unpacked;
}

// ---- The entry ----

TFirefoxExtension::TFirefoxExtension(const std::wstring& ExtensionPath, std::wstring RemovalRoot)
    : TExtension(ttFirefox), FRemovalRoot(std::move(RemovalRoot)) {
    Path = ExtensionPath;
    if (Path.empty()) return;  // an empty registry value names nothing
    // Nothing on another machine or behind a device name is ever opened.
    if (FileRules::IsNetworkOrDevicePath(Path) || FileRules::IsNetworkOrDevicePath(FRemovalRoot)) return;
    if (!FRemovalRoot.empty()) FKeptRoot = XFile::KeepRoot(FRemovalRoot);
    IsXPIfile = XFile::FileExists(Path);
    if (IsXPIfile) {
        // The manifests are read straight from the archive: a scan writes nothing.
        const std::optional<PackedItems> packed = PackedManifests(Path);
        if (!packed) return;
        IsValid = ReadManifest([&](const wchar_t* name) { return PackedText(*packed, name); });
        if (IsValid) DetectToolbar(std::wstring());
        return;
    }
    XString::AddBackslash(Path);
    IsValid = ReadManifest([&](const wchar_t* name) { return FolderText(Path + name); });
    if (IsValid) DetectToolbar(Path + L"chrome\\content\\");
}

bool TFirefoxExtension::ReadManifest(const ManifestSource& read) {
    const std::optional<std::string> rdf = read(L"install.rdf");
    if (!rdf) return false;
    if (const std::optional<std::string> chromeManifest = read(L"chrome.manifest")) {
        ChromePath = FirefoxRules::ChromeContentLine(FirefoxRules::Utf8Text(*chromeManifest), kLower);
    }

    const std::optional<FirefoxRules::InstallManifest> manifest =
        FirefoxRules::ReadInstallManifest(FirefoxRules::Utf8Text(*rdf), kLower);
    if (!manifest) return false;
    UpdateURL = manifest->UpdateURL;
    IconPath = manifest->IconPath;
    Name = manifest->Name;
    SetDescription(manifest->Description);
    return true;
}

void TFirefoxExtension::DetectToolbar(const std::wstring& folder) {
    // A packed add-on's XUL files are not unpacked: its verdict rests on the manifest.
    const bool xulToolbar = !IsXPIfile && AnyXulHasToolbar(folder);
    IsToolbar = FirefoxRules::IsToolbar(xulToolbar, Name, UpdateURL, kLower);
}

void TFirefoxExtension::ExtractIcon() {
    const std::optional<std::wstring> relative = FirefoxRules::IconRelativePath(IconPath, ChromePath, kLower);
    if (!relative) return;
    const std::wstring fileName = FirefoxRules::FileName(*relative);

    if (IsXPIfile) {
        // The icon is picked in memory, and an icon file or a picture that
        // decodes is made into the icon from there. Anything else (a program,
        // a picture that does not decode, a file the shell gives the icon of)
        // is not shown: its bytes are the add-on's, and writing them out for
        // the loaders that read only files would hand them, under a name the
        // add-on chose, to the shell's icon and link code in this process,
        // which may be elevated.
        const std::optional<std::vector<std::uint8_t>> archive = ArchiveBytes(Path);
        if (!archive) return;
        const std::optional<PackedItems> items = PackedItems::Pick(*archive, FirefoxRules::IconFilter(fileName));
        if (!items) return;
        std::wstring name = fileName;
        const std::vector<std::uint8_t>* picture = items->Find(name);
        if (!picture) picture = items->Find(name = L"icon.png");
        if (!picture) return;
        if (std::optional<UniqueHIcon> icon = LoadEntryIconFromBytes(name, *picture)) Icon = std::move(*icon);
        return;
    }

    std::wstring file = Path + *relative;
    if (!XFile::FileExists(file)) file = FindFileInTree(fileName, Path);
    if (file.empty()) file = Path + L"icon.png";
    if (XFile::FileExists(file)) LoadIconFromFile(file);
}

BrowserPlans::Planned TFirefoxExtension::Plan(std::wstring& registeredRoot) const {
    BrowserPlans::FirefoxFacts facts;
    facts.path = Path;
    facts.name = Name;
    facts.packed = IsXPIfile;
    facts.networkPath = FileRules::IsNetworkOrDevicePath(Path);
    if (facts.networkPath) return BrowserPlans::PlanFirefoxRemoval(facts);
    // A profile's add-on is the user's; a registered one is when it lies in
    // the user's profile folder.
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    facts.usersPlace = !FRemovalRoot.empty() || access.InsideProfile(Path);
    const UserRights::ActAsUser scope(
        access, access.ForChange(facts.usersPlace ? UserRights::Place::User : UserRights::Place::Machine));
    facts.rights = scope.Allowed();
    if (!facts.rights) {
        facts.noRightsReason = access.Reason().empty() ? std::wstring(UserRights::kStartFromDesktop) : access.Reason();
        return BrowserPlans::PlanFirefoxRemoval(facts);
    }
    // A profile's add-on must really lie in that profile's "extensions"
    // folder, as it was when the entry was made.
    if (!FRemovalRoot.empty()) {
        facts.root = FKeptRoot.path;
        return BrowserPlans::PlanFirefoxRemoval(facts);
    }
    // A registered one may lie anywhere, so it goes only from the folder
    // that holds it, and never when that would take a profile, the Firefox
    // folder or a drive with it.
    std::vector<std::wstring> kept = GetFirefoxProfiles();
    const std::wstring appData = XSystem::GetAppDataFolder();
    if (!appData.empty()) kept.push_back(appData + L"Mozilla\\Firefox\\");
    facts.root = FirefoxRules::RegisteredRemovalRoot(Path, kept, kLower).value_or(L"");
    registeredRoot = facts.root;
    return BrowserPlans::PlanFirefoxRemoval(facts);
}

RemovalPlan TFirefoxExtension::PlanRemoval() {
    std::wstring root;
    return Plan(root).plan;
}

bool TFirefoxExtension::Remove() {
    Refuse(0, {});
    std::wstring registeredRoot;
    const BrowserPlans::Planned planned = Plan(registeredRoot);
    switch (planned.refusal) {
    case BrowserPlans::Refusal::none: break;
    case BrowserPlans::Refusal::noUserRights: Refuse(ERROR_NO_TOKEN, planned.plan.refusal); return false;
    case BrowserPlans::Refusal::noSafePlace:
        Logger::Log(L"TFirefoxExtension.Remove: " + planned.plan.refusal);
        return false;
    default: return false;  // a network path: nothing there is touched
    }
    return Carry(planned.plan, registeredRoot);
}

bool TFirefoxExtension::Carry(const RemovalPlan& plan, const std::wstring& registeredRoot) {
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    bool gone = false;
    // Everything a removal deletes is saved first: a quarantine that cannot
    // be used stops it before anything is deleted, and an action whose save
    // failed is not carried out.
    Quarantine::Using run;
    if (std::wstring refusal = run->Ready(plan); !refusal.empty()) {
        Logger::Log(L"TFirefoxExtension.Remove: nothing removed: " + refusal);
        Refuse(ERROR_CANNOT_MAKE, std::move(refusal));
        return false;
    }
    for (std::size_t index = 0; index < plan.actions.size(); ++index) {
        const PlanAction& action = plan.actions[index];
        if (std::wstring unsaved = run->Save(plan, index); !unsaved.empty()) {
            Refuse(ERROR_CANNOT_MAKE, std::move(unsaved));
            return false;
        }
        const UserRights::ActAsUser scope(
            access, access.ForChange(action.userRights ? UserRights::Place::User : UserRights::Place::Machine));
        if (!scope.Allowed()) {
            Refuse(ERROR_NO_TOKEN, access.Reason().empty() ? std::wstring(UserRights::kStartFromDesktop) : access.Reason());
            return false;
        }
        const bool file = action.type == PlanActionType::deleteFile;
        const XFile::DeleteResult result =
            registeredRoot.empty()
                ? (file ? XFile::DeleteFileInside(action.path, FKeptRoot) : XFile::DeleteFolderInside(action.path, FKeptRoot))
                : (file ? XFile::DeleteFileInside(action.path, registeredRoot)
                        : XFile::DeleteFolderInside(action.path, registeredRoot));
        if (!result.deleted && !result.notDeleted.empty() && scope.Acting() == UserRights::Acting::Impersonated) {
            // What the user's own rights cannot remove is reported, never
            // removed with ours.
            Refuse(ERROR_ACCESS_DENIED, UserRights::CannotRemoveWithYourRights(result.notDeleted.front()));
        }
        gone = result.deleted;
    }
    return gone;
}

// ---- Free operations ----

namespace {

std::wstring FindFileInTree(const std::wstring& fileName, const std::wstring& folder, int depth,
                            FileRules::TreeBudget& budget) {
    if (!budget.MayEnter(depth)) return {};
    WIN32_FIND_DATAW found{};
    UniqueFind search(FindFirstFileW((folder + L"*").c_str(), &found));
    if (!search) return {};
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (!budget.TakeEntry()) return {};
        if (IsLinkEntry(found)) continue;  // a link may lead anywhere, or round in circles
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            std::wstring match = FindFileInTree(fileName, folder + name + L"\\", depth + 1, budget);
            if (!match.empty()) return match;
            if (budget.Spent()) return {};
        } else if (XSystem::LowerCase(name) == fileName) {
            return folder + name;
        }
    } while (FindNextFileW(search.Get(), &found));
    return {};
}

}  // namespace

std::wstring FindFileInTree(const std::wstring& fileName, const std::wstring& folder) {
    FileRules::TreeBudget budget;
    return FindFileInTree(fileName, folder, 0, budget);
}

std::vector<std::wstring> GetFirefoxProfiles(const std::wstring& firefoxFolder) {
    const std::wstring ini = firefoxFolder + L"profiles.ini";
    if (!XFile::FileExists(ini)) return {};
    std::wstring text;
    try {
        text = IniFile(ini);
    } catch (const FirefoxReadError&) {
        return {};  // as the INI reader would: an unreadable file has no sections
    }
    std::vector<std::wstring> folders;
    for (std::wstring& folder : FirefoxRules::ProfileFolders(text, firefoxFolder)) {
        // profiles.ini is the user's: a network or device path in it is never opened.
        if (FileRules::IsNetworkOrDevicePath(folder)) continue;
        if (XFile::FolderExists(folder)) folders.push_back(std::move(folder));
    }
    return folders;
}

std::vector<std::wstring> GetFirefoxProfiles() {
    const std::wstring appData = XSystem::GetAppDataFolder();
    if (appData.empty()) return {};  // never fall back on the current folder
    return GetFirefoxProfiles(appData + L"Mozilla\\Firefox\\");
}

void GetProfileFirefoxExtensions(const std::vector<std::wstring>& profiles, TExtensionList& list, bool toolbarsOnly) {
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    for (const std::wstring& profile : profiles) {
        // profiles.ini may name any folder: one outside the user's profile
        // folder is read only with the user's own rights.
        const UserRights::ActAsUser scope(access, access.ForRead(UserRights::Place::User, profile));
        if (!scope.Allowed()) {
            NoteSkippedPlace(profile);
            continue;
        }
        const std::wstring extensions = profile + L"extensions\\";
        // Listed first: reading an add-on never runs under an open search.
        for (const std::wstring& name : ListNames(extensions + L"*")) {
            if (!FirefoxRules::IsAddOnEntry(name)) continue;
            try {
                Keep(list, std::make_unique<TFirefoxExtension>(extensions + name, extensions), toolbarsOnly);
            } catch (...) {
                // One unreadable add-on costs only itself.
                Logger::LogCaught(L"GetFirefoxExtensions: " + extensions + name + L": ");
            }
        }
    }
}

void GetRegisteredFirefoxExtensions(TExtensionList& list, bool toolbarsOnly) {
    XRegistry::Names names;
    XRegistry::GetValueNames(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, names);
    for (const std::wstring& name : names) {
        // Each registered add-on costs only itself, as a profile's do.
        try {
            const std::wstring path = XRegistry::ReadString(HKEY_LOCAL_MACHINE, kFirefoxExtensionsKey, name, false);
            Keep(list, std::make_unique<TFirefoxExtension>(path), toolbarsOnly);
        } catch (...) {
            Logger::LogCaught(L"GetFirefoxExtensions: registered add-on " + name + L": ");
        }
    }
}

void GetFirefoxExtensions(TExtensionList& list, bool toolbarsOnly) {
    std::vector<std::wstring> profiles;
    {
        const UserRights::UserAccess access = UserRights::UserAccess::Now();
        const std::wstring appData = XSystem::GetAppDataFolder();
        const UserRights::ActAsUser scope(access, access.ForRead(UserRights::Place::User, appData));
        if (scope.Allowed()) {
            profiles = GetFirefoxProfiles();
        } else if (!appData.empty()) {
            NoteSkippedPlace(appData);
        }
    }
    GetProfileFirefoxExtensions(profiles, list, toolbarsOnly);
    GetWebExtensions(profiles, list, toolbarsOnly);
    GetRegisteredFirefoxExtensions(list, toolbarsOnly);
}
