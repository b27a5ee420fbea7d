/*
 * Makes the machine's quarantine folder and checks it or a user's, giving the path together with a
 * reason to refuse it, empty when there is none. Facts are read through open handles and handed to
 * the rules, which decide. The machine's folder is checked at two levels, for place and then for
 * owner and access; a user's folder is checked for its path and place only. Making ends with the
 * same check as checking, because a level that already existed is left as it was.
 */
#include "catalogue/QuarantineFolders_win.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "catalogue/QuarantineFolderRules.h"
#include "system/FileHandles_win.h"
#include "system/FileRules.h"
#include "system/Handles_win.h"

namespace QuarantineFolders {

namespace {

// Two levels: the machine's check finds the outer one by cutting off the last name, so a change in
// depth here changes which folders are checked.
constexpr wchar_t kBelow[] = L"Quillmere\\Quarantine";

// Empty for no SID or one that cannot be converted. The text is allocated by Windows and must be
// given back with LocalFree.
std::wstring SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!sid || !ConvertSidToStringSidW(sid, &text)) return {};
    std::wstring out = text;
    LocalFree(text);
    return out;
}

// The folder itself, never what a link in its place leads to.
UniqueFileHandle OpenFolder(const std::wstring& path) {
    // Backup semantics are needed to open a folder at all. READ_CONTROL lets SecurityOf read the
    // owner and access list, and the attribute right serves PlainFolderRefusal.
    return UniqueFileHandle(CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// A plain folder (no link), and its real place its path.
std::wstring PlainFolderRefusal(const std::wstring& path, HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder, &info)) return L"the quarantine folder cannot be read: " + path;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return L"the quarantine folder is a link: " + path;
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return L"the quarantine folder is a file: " + path;
    // The open flag stops only at a link in the last name; a link higher up is followed, and shows
    // here as a real place other than the path. A place that cannot be told becomes an empty text,
    // which PlaceRefusal refuses.
    return PlaceRefusal(path, FileHandles::RealPlace(folder).value_or(L""));
}

// Starts from values that the rules refuse, so a failed read of the descriptor or of its control
// bits ends in a refusal.
FolderSecurity SecurityOf(HANDLE folder) {
    FolderSecurity security;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The owner and the list point into the descriptor, so it is freed only at the end, once the
    // SIDs have been copied as text.
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                        nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
        return security;  // no owner known: refused
    }
    security.ownerSid = SidText(owner);
    security.hasDacl = dacl != nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (GetSecurityDescriptorControl(descriptor, &control, &revision)) {
        security.protectedDacl = (control & SE_DACL_PROTECTED) != 0;
    }
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        const auto* header = static_cast<ACE_HEADER*>(ace);
        Grant grant;
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
            // The SID lies inside the entry, beginning at SidStart, so the address of that field
            // is the SID's address.
            grant = {SidText(const_cast<DWORD*>(&allowed->SidStart)), true, allowed->Mask};
        } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            const auto* denied = static_cast<ACCESS_DENIED_ACE*>(ace);
            grant = {SidText(const_cast<DWORD*>(&denied->SidStart)), false, denied->Mask};
        } else {
            // Object and callback entries: counted as a grant to someone unknown.
            grant = {L"an entry of type " + std::to_wstring(header->AceType), true, 1};
        }
        security.grants.push_back(std::move(grant));
    }
    LocalFree(descriptor);
    return security;
}

// Where each level really is comes first: a link in place of the inner
// folder is named as such, whatever the outer one's access list says.
std::wstring MachineRefusal(const std::wstring& outer, const std::wstring& inner) {
    // Both handles stay open through both loops, so the security read in the second loop is that
    // of the very folders whose place was checked in the first.
    UniqueFileHandle folders[2] = {OpenFolder(outer), OpenFolder(inner)};
    const std::wstring* paths[2] = {&outer, &inner};
    for (int i = 0; i < 2; ++i) {
        if (!folders[i]) return L"the quarantine folder cannot be opened: " + *paths[i];
        if (std::wstring refusal = PlainFolderRefusal(*paths[i], folders[i].Get()); !refusal.empty()) return refusal;
    }
    for (const auto& folder : folders) {
        if (std::wstring refusal = MachineFolderRefusal(SecurityOf(folder.Get())); !refusal.empty()) return refusal;
    }
    return {};
}

// Makes one level of the machine's folder where it is missing.
bool MakeLevel(const std::wstring& path) {
    // An existing level counts as made, but its owner and access are not changed, and it may even
    // be a file; the caller has to check it afterwards.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(std::wstring(kMachineFolderSddl).c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return false;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    // The error is read before LocalFree, which could replace it, and the descriptor must live
    // until the folder is made.
    const bool made = CreateDirectoryW(path.c_str(), &attributes) || GetLastError() == ERROR_ALREADY_EXISTS;
    LocalFree(descriptor);
    return made;
}

// Cuts at the last backslash: "C:\A\B" gives "C:\A". A path without one gives an empty text.
std::wstring Parent(const std::wstring& path) {
    const auto cut = path.find_last_of(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
}

}  // namespace

Folder MakeMachine(const std::wstring& commonAppData) {
    const std::wstring path = commonAppData + L"\\" + kBelow;
    // Outer level first, since CreateDirectoryW makes only the last name of a path. Each level
    // gets the access list itself, as the check asks it of both.
    for (const std::wstring& level : {Parent(path), path}) {
        if (!MakeLevel(level)) return {path, L"the quarantine folder cannot be made: " + level};
    }
    return CheckMachine(path);
}

Folder CheckMachine(const std::wstring& path) { return {path, MachineRefusal(Parent(path), path)}; }

// Makes nothing, and does not look at owner or access list, unlike the machine's check.
Folder CheckUser(const std::wstring& localAppData) {
    const std::wstring path = localAppData + L"\\" + kBelow;
    const auto canonical = FileRules::CanonicalFolder(path);
    // The path's form is judged before its attributes are asked for, so a network or device path
    // is refused without that query.
    if (!canonical || FileRules::IsNetworkOrDevicePath(path)) return {path, L"the quarantine folder's path is not plain"};
    // Asked first so that a folder not there yet is reported as missing, not as one that cannot be
    // opened.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return {path, L"the quarantine folder is missing"};
    if (FileHandles::AnyLinkAlong(*canonical)) return {path, L"the quarantine folder's path has a link: " + path};
    UniqueFileHandle folder = OpenFolder(path);
    if (!folder) return {path, L"the quarantine folder cannot be opened: " + path};
    return {path, PlainFolderRefusal(path, folder.Get())};
}

}  // namespace QuarantineFolders
