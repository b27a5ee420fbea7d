#pragma once
// What a removal will do, computed before it does anything: the keys and
// values it deletes, the files and folders, the browsers' files it edits
// (and which members), and the uninstaller it starts. The preview shows a
// plan and the removal carries out that same plan, so what is shown is what
// is done.

#include <optional>
#include <string>
#include <vector>

#include "catalogue/ExtensionType.h"

enum class PlanActionType {
    deleteValue,   // root, view, path (the key), name (the value)
    deleteKey,     // root, view, path: the key and all below it
    deleteFile,    // path
    deleteFolder,  // path: the folder and all in it
    editFile,      // path, members; computed from the bytes whose hash is `hash`
};

enum class PlanRoot { none, machine, user };  // no key, HKLM, HKCU

// One change a file edit makes: a member taken out of the file, or a value
// added to a member (Chrome's list of extensions the user uninstalled).
struct PlanMemberChange {
    bool added = false;
    std::wstring member;  // dotted path, as "extensions.settings.<id>"
    std::wstring value;   // what is added; empty for a removal

    bool operator==(const PlanMemberChange&) const = default;
};

struct PlanAction {
    PlanActionType type = PlanActionType::deleteValue;
    PlanRoot root = PlanRoot::none;
    bool view64 = false;  // the 64-bit registry view rather than the program's own
    std::wstring path;
    std::wstring name;
    std::vector<PlanMemberChange> members;
    std::string hash;         // editFile: SHA-256 (hex) of the bytes the edit was computed from
    bool userRights = false;  // carried out with the user's own rights
    // The clean-up after an uninstaller: done only once it has ended, and
    // only for what it left behind.
    bool afterUninstaller = false;

    bool operator==(const PlanAction&) const = default;
};

struct PlanUninstaller {
    std::wstring command;     // the exact command line started
    bool userRights = false;  // started with the user's own rights

    bool operator==(const PlanUninstaller&) const = default;
};

struct RemovalPlan {
    std::wstring id;
    TExtensionType kind = ttUninstaller;
    std::wstring name;
    std::vector<PlanAction> actions;
    std::optional<PlanUninstaller> uninstaller;
    // Why nothing will be done (an add-on a policy installed, no safe place
    // to delete from, the user's rights missing), or nothing beyond the
    // actions listed (a toolbar whose machine-wide values go while the
    // user's stays for want of the user's rights); empty when the plan goes on.
    std::wstring refusal;

    bool operator==(const RemovalPlan&) const = default;
};

// "HKLM", "HKCU" or "" for a file.
const wchar_t* PlanRootName(PlanRoot root) noexcept;
// "deleteValue", "deleteKey", "deleteFile", "deleteFolder", "editFile".
const char* PlanActionName(PlanActionType type) noexcept;
