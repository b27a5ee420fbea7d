#pragma once
// The two quarantine folders: the user's, "Quillmere\Quarantine" under the
// user's local application data (made by the caller with the user's
// rights), and the machine's, "Quillmere\Quarantine" under the common
// application data folder, which Quillmere makes itself for Administrators
// alone. Each is checked before every write into it and every restore from
// it; a folder that fails is refused with the reason.

#include <string>

namespace QuarantineFolders {

struct Folder {
    std::wstring path;
    std::wstring refusal;  // why it may not be used; empty when it may
    bool Usable() const noexcept { return refusal.empty(); }
};

// Makes the machine's folder below `commonAppData` where it is missing
// (both "Quillmere" and "Quarantine" with QuarantineFolders::kMachineFolderSddl),
// then checks it as CheckMachine does. A folder there already is never
// changed: it is used if it passes and refused if not.
Folder MakeMachine(const std::wstring& commonAppData);

// The machine's folder at `path` (its "Quillmere" parent too): owned by
// Administrators, granting only SYSTEM and Administrators, no link, its
// real place its path.
Folder CheckMachine(const std::wstring& path);

// The user's folder below `localAppData`: it exists, no part of its path is
// a link, and its real place is its path.
Folder CheckUser(const std::wstring& localAppData);

}  // namespace QuarantineFolders
