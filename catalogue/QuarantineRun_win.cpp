/*
 * Saves what a plan's actions are about to delete or edit into a run folder, then rewrites that
 * folder's manifest, so the record grows one action at a time. Save makes the place ready first,
 * then does its copying inside WithRightsOf, which takes on the user's or the program's rights for
 * that one piece of work. Manifests, folders and refusals are kept in pairs, one for each place.
 * The hooks and the current run are plain process-wide state with no lock, so they must not be
 * changed by two threads at once.
 */
#include "catalogue/QuarantineRun_win.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "catalogue/FileCopy_win.h"
#include "catalogue/MembersCopy.h"
#include "catalogue/QuarantineFolders_win.h"
#include "catalogue/QuarantineSpace_win.h"
#include "catalogue/RegistryCopy_win.h"
#include "system/Handles_win.h"
#include "system/Sha256.h"
#include "system/UserRights_win.h"
#include "system/XFile_win.h"
#include "system/XRegistry_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

namespace Quarantine {

namespace {

RunHooks& Hooks() {
    static RunHooks hooks;
    return hooks;
}

Run* current = nullptr;

// The slot of a place in manifest_, folder_ and refusal_; the three must be indexed the same way.
std::size_t Index(Place place) { return place == Place::user ? 0 : 1; }

// The local application data of the user the thread acts as, never the
// cached folder of the process's own user.
std::wstring UsersLocalAppData() {
    // The token stays null when the thread impersonates nobody, and the shell call then answers
    // for the process's user. TRUE has the token opened with the process's own access, since the
    // impersonated user may not be allowed to open it.
    HANDLE token = nullptr;
    OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_IMPERSONATE, TRUE, &token);
    UniqueHandle owned(token);
    wchar_t path[MAX_PATH + 1] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, token, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
    return path;
}

// A file of the run folder, made only where nothing has its name.
bool WriteNew(const std::wstring& path, const std::string& bytes) {
    UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    DWORD written = 0;
    // A short write counts as a failure, and the bytes are flushed before success is reported,
    // because the original may be deleted right after.
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size() && FlushFileBuffers(file.Get());
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Size and hash are taken from the bytes in memory, not read back from the disk, so they describe
// what was meant to be written.
Saved SavedRecord(const std::wstring& name, const std::string& bytes) {
    return {name, bytes.size(), Sha256::Hex(BytesOf(bytes))};
}

HKEY RootKey(PlanRoot root) { return root == PlanRoot::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }

}  // namespace

std::wstring WithRightsOf(Place place, const std::function<std::wstring()>& work) {
    // The user's work is done with the user's rights, the machine's with ours.
    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    // The scope must outlive the call to work, as the rights last only as long as it does. Work
    // runs before this function returns, so it may capture the caller's locals by reference.
    const UserRights::ActAsUser scope(access, place == Place::user ? access.ForChange(UserRights::Place::User)
                                                                   : UserRights::Acting::Program);
    // Without the rights work is never started, and the caller gets the reason in the same string
    // that work would use for its own failure.
    if (!scope.Allowed()) {
        return access.Reason().empty() ? std::wstring(UserRights::kStartFromDesktop) : access.Reason();
    }
    return work();
}

RunHooks SetRunHooks(RunHooks hooks) {
    RunHooks previous = std::move(Hooks());
    Hooks() = std::move(hooks);
    return previous;
}

std::optional<std::uint64_t> FreeBytes(const std::wstring& folder) {
    if (Hooks().freeSpace) return Hooks().freeSpace(folder);
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    // This is the space open to the calling user, which a disk quota can make smaller than the
    // free space of the volume.
    return available.QuadPart;
}

Folder QuarantineFolder(Place place) {
    const RunHooks& hooks = Hooks();
    if (place == Place::user) {
        const std::wstring base = hooks.userBase.empty() ? UsersLocalAppData() : hooks.userBase;
        if (base.empty()) return {L"", L"the user's local application data folder is not known"};
        // Made with the rights of the calling thread: the user's.
        CreateDirectoryW((base + L"\\Quillmere").c_str(), nullptr);
        // Each call makes one level, so the parent has to come first. Both results are ignored
        // because a folder that already exists also reports failure; CheckUser decides whether the
        // outcome is usable.
        CreateDirectoryW((base + L"\\Quillmere\\Quarantine").c_str(), nullptr);
        const QuarantineFolders::Folder folder = QuarantineFolders::CheckUser(base);
        return {folder.path, folder.refusal};
    }
    const std::wstring base =
        hooks.machineBase.empty() ? XSystem::GetSpecialFolder(CSIDL_COMMON_APPDATA) : hooks.machineBase;
    if (base.empty()) return {L"", L"the common application data folder is not known"};
    QuarantineFolders::Folder folder = QuarantineFolders::MakeMachine(base);
    if (!folder.Usable() && hooks.acceptMachineFolder && hooks.acceptMachineFolder(folder.path)) folder.refusal.clear();
    return {folder.path, folder.refusal};
}

Run::Run() {
    // Fills the top eight bits of the unique number, above the low 24 bits of the process id: the
    // third run of process 0x1234 gets 0x02001234. It wraps round after 256 runs.
    static std::uint32_t counter = 0;
    SYSTEMTIME now{};
    GetSystemTime(&now);
    const Moment moment{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
    // Two runs of one process in one millisecond stay apart.
    const std::uint32_t unique = (GetCurrentProcessId() & 0x00ffffffu) | ((counter++ & 0xffu) << 24);
    // Both manifests get the same id and time, which is why Id() can read either one and the run
    // folder has the same name in both quarantines.
    for (Manifest& manifest : manifest_) {
        manifest.runId = MakeRunId(moment, unique);
        manifest.time = moment;
    }
}

Run* Run::Current() noexcept { return current; }

std::wstring Run::RunFolder(Place place) const { return folder_[Index(place)]; }

// Both outcomes are remembered: a folder once made is used again, and a place once refused stays
// refused for the life of the run, with the same reason and no second try.
std::wstring Run::ReadyPlace(Place place) {
    const std::size_t p = Index(place);
    if (!folder_[p].empty()) return {};
    if (!refusal_[p].empty()) return refusal_[p];
    refusal_[p] = WithRightsOf(place, [&]() -> std::wstring {
        const Folder folder = QuarantineFolder(place);
        if (!folder.refusal.empty()) return L"the quarantine cannot be used: " + folder.refusal;
        const std::wstring run = folder.path + L"\\" + XString::FromUtf8(Id());
        // An existing folder makes this fail too, so a run never writes into a folder that was
        // there before it.
        if (!CreateDirectoryW(run.c_str(), nullptr)) return L"the quarantine's run folder cannot be made: " + run;
        // Set before Record, which builds the manifest's path from it. If that first manifest
        // cannot be written, the folder is cleared again below, so a filled folder_ means a place
        // that is ready.
        folder_[p] = run;
        return Record(place);
    });
    if (!refusal_[p].empty()) folder_[p].clear();
    return refusal_[p];
}

std::wstring Run::Ready(const RemovalPlan& plan) {
    // Stops at the first refusal. Several actions in one place cost little, as ReadyPlace answers
    // from what it remembered, and a plan without actions makes no folder.
    for (const PlanAction& action : plan.actions) {
        if (std::wstring refusal = ReadyPlace(PlaceOf(action)); !refusal.empty()) return refusal;
    }
    return {};
}

Entry& Run::EntryFor(Place place, const RemovalPlan& plan) {
    std::vector<Entry>& entries = manifest_[Index(place)].entries;
    // Only the last entry is compared, so the actions of one plan must be saved together: saving
    // for plans A, B and A again gives three entries. The reference returned holds only until
    // another entry is added.
    if (entries.empty() || entries.back().id != plan.id) entries.push_back({plan.id, plan.kind, plan.name, {}});
    return entries.back();
}

// Writes the whole manifest from memory each time. It takes on no rights itself, so it must be
// called from within WithRightsOf for the same place.
std::wstring Run::Record(Place place) {
    const std::size_t p = Index(place);
    const std::string bytes = WriteManifest(manifest_[p]);
    const std::wstring path = folder_[p] + L"\\" + std::wstring(kManifestName);
    if (XFile::ReplaceFileContent(path, BytesOf(bytes)) != XFile::ReplaceOutcome::Replaced) {
        return L"the quarantine's manifest cannot be written: " + path;
    }
    return {};
}

// An empty result means the action may go ahead. The copies are written first and the manifest
// last, so a failure on the way leaves the action out of the manifest.
std::wstring Run::Save(const RemovalPlan& plan, std::size_t index) {
    if (index >= plan.actions.size()) return L"no such action";
    const PlanAction& action = plan.actions[index];
    const Place place = PlaceOf(action);
    if (std::wstring refusal = ReadyPlace(place); !refusal.empty()) return refusal;
    if (Hooks().failSave) {
        if (std::wstring failure = Hooks().failSave(action); !failure.empty()) return failure;
    }
    return WithRightsOf(place, [&]() -> std::wstring {
        Entry& entry = EntryFor(place, plan);
        // The positions of the entry and of the action within it go into the file names, so they
        // are taken before the action is added: the third action of the second entry has e = 1 and
        // a = 2.
        const std::size_t e = manifest_[Index(place)].entries.size() - 1;
        const std::size_t a = entry.actions.size();
        const std::wstring folder = folder_[Index(place)];
        const std::wstring name = SavedName(e, a, action.type);
        // Either may stay empty: a deletion fills at most saved, while an edit of an existing file
        // fills members and, the first time, saved as well.
        std::optional<Saved> saved, members;
        std::string bytes;
        switch (action.type) {
            case PlanActionType::deleteValue:
            case PlanActionType::deleteKey: {
                const HKEY root = RootKey(action.root);
                const bool value = action.type == PlanActionType::deleteValue;
                const bool there = value ? XRegistry::ValueExists(root, action.path, action.name, action.view64)
                                         : XRegistry::KeyExists(root, action.path, action.view64);
                if (!there) break;  // nothing to save, nothing to delete
                const RegistryCopies::Saved copy =
                    value ? RegistryCopies::SaveValue(action.root, action.view64, action.path, action.name)
                          : RegistryCopies::SaveKey(action.root, action.view64, action.path);
                if (!copy.copy) return L"not saved to the quarantine: " + copy.error;
                bytes = WriteRegistryCopy(*copy.copy);
                break;
            }
            case PlanActionType::editFile: {
                // What each edit takes out is kept, to be put back into the
                // file as it is at the restore; the bytes before the run's
                // first edit of a file, for a restore that writes it whole.
                const auto now = XFile::ReadPlainFile(action.path, ChromeRules::kMaxSettingsFileBytes);
                if (!now) {
                    // A file that is not there has nothing to lose and passes; one that is there
                    // but cannot be read must stop the edit, as its content would be lost unsaved.
                    if (GetFileAttributesW(action.path.c_str()) == INVALID_FILE_ATTRIBUTES) break;
                    return L"not saved to the quarantine: cannot read " + action.path;
                }
                MembersCopy taken{action.path, {}};
                try {
                    taken.members = SettingsMembers::TakenMembers(*now, action.members);
                } catch (const ChromeRules::PreferencesReadError& error) {
                    return L"not saved to the quarantine: " + action.path + L": " + XString::FromUtf8(error.what());
                }
                const std::wstring membersName = MembersName(e, a);
                const std::string membersBytes = WriteMembersCopy(taken);
                if (!WriteNew(folder + L"\\" + membersName, membersBytes)) {
                    return L"not saved to the quarantine: " + folder + L"\\" + membersName;
                }
                members = SavedRecord(membersName, membersBytes);
                // The path is lower-cased because Windows file names ignore case, so two spellings
                // of one file count as one. On a later edit of the same file the insert finds it
                // present, and only the members taken out are kept.
                if (!edited_.insert(XSystem::LowerCase(action.path)).second) break;
                const FileCopies::Saved copy = FileCopies::Save(action.path, folder, CopyPrefix(e, a));
                if (!copy.copy) return L"not saved to the quarantine: " + copy.error;
                bytes = WriteFileCopy(*copy.copy);
                break;
            }
            case PlanActionType::deleteFile:
            case PlanActionType::deleteFolder: {
                if (GetFileAttributesW(action.path.c_str()) == INVALID_FILE_ATTRIBUTES) break;
                const FileCopies::Saved copy = FileCopies::Save(action.path, folder, CopyPrefix(e, a));
                if (!copy.copy) return L"not saved to the quarantine: " + copy.error;
                bytes = WriteFileCopy(*copy.copy);
                break;
            }
        }
        // No bytes means that nothing was there to save, or that this file's first copy was made
        // by an earlier edit.
        if (!bytes.empty()) {
            if (!WriteNew(folder + L"\\" + name, bytes)) return L"not saved to the quarantine: " + folder + L"\\" + name;
            saved = SavedRecord(name, bytes);
        }
        // Added even when nothing was saved, so the manifest lists the action all the same. Coming
        // after the writes, it names only files that already exist.
        entry.actions.push_back({action, saved, members});
        return Record(place);
    });
}

// The run that was current is kept and put back at the end, so scopes may nest as long as they end
// in the reverse order of their start.
RunScope::RunScope() : previous_(current) { current = &run_; }
RunScope::~RunScope() { current = previous_; }

}  // namespace Quarantine
