#include "catalogue/QuarantineSpace_win.h"

#include <windows.h>

#include <set>

#include "catalogue/QuarantineRun_win.h"
#include "system/Handles_win.h"
#include "system/Logger.h"
#include "system/RegistryRules.h"
#include "system/XRegistry_win.h"
#include "system/XSystem_win.h"

namespace Quarantine {

namespace {

// Deeper than the registry lets keys nest: a loop of links is not entered anyway.
constexpr int kMaxKeyDepth = 512;

std::uint64_t Wide(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

void Add(std::uint64_t& to, std::uint64_t bytes) { to = AddBytes(to, bytes); }

// A key (a link in its place opened as the link, never entered).
UniqueHKey OpenKey(HKEY parent, const std::wstring& name, bool view64) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, XRegistry::ViewAccess(KEY_READ, view64), &raw) !=
        ERROR_SUCCESS) {
        return {};
    }
    return UniqueHKey(raw);
}

// Every value of the key with its name and data, and every subkey below.
void SizeKey(HKEY key, bool view64, int depth, Found& found) {
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr) != ERROR_SUCCESS) {
        return;
    }
    std::vector<wchar_t> name(32768);
    for (DWORD i = 0; i < values; ++i) {
        DWORD chars = static_cast<DWORD>(name.size()), bytes = 0;
        if (RegEnumValueW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) continue;
        Add(found.records, 1);
        Add(found.nameChars, chars);
        Add(found.dataBytes, bytes);
    }
    if (depth >= kMaxKeyDepth) return;
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD chars = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(key, i, name.data(), &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) continue;
        Add(found.records, 1);
        Add(found.nameChars, chars);
        const std::wstring child(name.data(), chars);
        if (const UniqueHKey sub = OpenKey(key, child, view64)) SizeKey(sub.Get(), view64, depth + 1, found);
    }
}

void SizeRegistry(const PlanAction& action, Found& found) {
    const HKEY root = action.root == PlanRoot::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    const UniqueHKey key =
        OpenKey(root, std::wstring(RegistryRules::WithoutLeadingBackslash(action.path)), action.view64);
    if (!key) return;  // nothing there: nothing saved
    if (action.type == PlanActionType::deleteKey) {
        Add(found.records, 1);
        SizeKey(key.Get(), action.view64, 0, found);
        return;
    }
    DWORD bytes = 0;
    if (RegQueryValueExW(key.Get(), action.name.c_str(), nullptr, nullptr, nullptr, &bytes) != ERROR_SUCCESS) return;
    Add(found.records, 2);
    Add(found.nameChars, action.name.size());
    Add(found.dataBytes, bytes);
}

// A file, or a folder with all below it; a link is recorded, never followed.
void SizeFiles(const std::wstring& path, std::size_t below, Found& found) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return;
    Add(found.records, 1);
    Add(found.nameChars, path.size() - below);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        Add(found.nameChars, MAX_PATH);  // its target
        return;
    }
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Add(found.files, 1);
        Add(found.fileBytes, Wide(data.nFileSizeHigh, data.nFileSizeLow));
        return;
    }
    // Each level's own names first, its folders after; the search handle is
    // closed before going deeper.
    std::vector<std::wstring> folders;
    WIN32_FIND_DATAW item{};
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &item);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = item.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring child = path + L"\\" + name;
        if ((item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(item.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            folders.push_back(child);
            continue;
        }
        Add(found.records, 1);
        Add(found.nameChars, child.size() - below);
        if (item.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            Add(found.nameChars, MAX_PATH);
        } else {
            Add(found.files, 1);
            Add(found.fileBytes, Wide(item.nFileSizeHigh, item.nFileSizeLow));
        }
    } while (FindNextFileW(search, &item));
    FindClose(search);
    for (const std::wstring& folder : folders) SizeFiles(folder, below, found);
}

// What saving the action would take, sized with the rights of its place.
std::uint64_t SizeAction(const PlanAction& action, std::set<std::wstring>& edited) {
    Found found;
    WithRightsOf(PlaceOf(action), [&]() -> std::wstring {
        switch (action.type) {
            case PlanActionType::deleteValue:
            case PlanActionType::deleteKey: SizeRegistry(action, found); break;
            case PlanActionType::editFile:
                // A file's bytes are saved once, before the run's first edit of it.
                if (!edited.insert(XSystem::LowerCase(action.path)).second) break;
                [[fallthrough]];
            case PlanActionType::deleteFile:
            case PlanActionType::deleteFolder: SizeFiles(action.path, action.path.size(), found); break;
        }
        return {};
    });
    return SaveBytes(action, found);
}

// The folder of a place, its volume and the space free there, with the rights of the place.
void Measure(Room& room) {
    WithRightsOf(room.place, [&]() -> std::wstring {
        const Folder folder = QuarantineFolder(room.place);
        room.folder = folder.path;
        // A folder the run may not use stops it with its own reason.
        if (!folder.refusal.empty() || folder.path.empty()) return {};
        wchar_t volume[MAX_PATH + 1] = {};
        if (GetVolumePathNameW(folder.path.c_str(), volume, MAX_PATH)) room.volume = volume;
        room.freeBytes = FreeBytes(folder.path);
        if (!room.freeBytes)
            Logger::Log(L"Quarantine.SpaceShortages: the free space of " + folder.path + L" is not known");
        return {};
    });
}

}  // namespace

std::vector<Shortage> SpaceShortages(std::span<const RemovalPlan> plans) {
    Room rooms[2] = {{Place::user}, {Place::machine}};
    std::set<std::wstring> edited;
    for (const RemovalPlan& plan : plans) {
        for (const PlanAction& action : plan.actions) {
            Room& room = rooms[PlaceOf(action) == Place::user ? 0 : 1];
            room.neededBytes = AddBytes(room.neededBytes, SizeAction(action, edited));
        }
    }
    for (Room& room : rooms) {
        if (room.neededBytes != 0) Measure(room);
    }
    return Shortages(rooms);
}

}  // namespace Quarantine
