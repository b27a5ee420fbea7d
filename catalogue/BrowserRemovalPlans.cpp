/*
 * Turns facts already gathered about one browser extension into a removal plan: an ordered list of
 * actions, or a refusal with its reason. Each planner starts an empty plan, checks the facts in a
 * fixed order and returns at the first obstacle, so that order decides which reason is reported.
 * Settings edits are worked out here from the file bytes in the facts and stored as member
 * changes, while deletions are stored as paths or registry names. A plan is all or nothing: a
 * refusal found late also discards the actions collected before it.
 */
#include "catalogue/BrowserRemovalPlans.h"

#include <utility>

#include "catalogue/ChromeRules.h"
#include "catalogue/ChromeSettingsEdit.h"
#include "catalogue/FirefoxAddonsEdit.h"
#include "system/Sha256.h"
#include "system/XString.h"

namespace BrowserPlans {

namespace {

Planned Start(const std::wstring& id, TExtensionType kind, const std::wstring& name) {
    Planned planned;
    planned.plan.id = id;
    planned.plan.kind = kind;
    planned.plan.name = name;
    return planned;
}

// A refusal does nothing at all: whatever was planned before it is dropped.
Planned Refuse(Planned planned, Refusal why, std::wstring reason) {
    // Planners may refuse after actions were added, so clearing here is what keeps a refused plan
    // from carrying half a removal.
    planned.plan.actions.clear();
    planned.plan.refusal = std::move(reason);
    planned.refusal = why;
    return planned;
}

PlanAction Deletion(PlanActionType type, std::wstring path, bool userRights) {
    PlanAction action;
    action.type = type;
    action.path = std::move(path);
    action.userRights = userRights;
    return action;
}

PlanAction Registry(PlanActionType type, PlanRoot root, bool view64, std::wstring key, std::wstring value) {
    PlanAction action;
    action.type = type;
    action.root = root;
    action.view64 = view64;
    action.path = std::move(key);
    action.name = std::move(value);
    // Follows from the root alone: an entry under the user root is marked for user rights, one
    // under the machine root is not.
    action.userRights = root == PlanRoot::user;
    return action;
}

PlanAction Edit(std::wstring path, std::vector<PlanMemberChange> members, ChromeRules::Bytes from) {
    PlanAction action;
    action.type = PlanActionType::editFile;
    action.path = std::move(path);
    action.members = std::move(members);
    // The hash is of the bytes the changes were computed from, not of the edited result, so it
    // ties the edit to that exact content.
    action.hash = Sha256::Hex(from);
    action.userRights = true;  // every settings file lies in the user's profile
    return action;
}

}  // namespace

// Settings edits come first, then the extension's folder, then its registry keys. With two
// settings files of which only the second records the id, a folder and a user key, the plan holds
// three actions: one edit, deleteFolder, deleteKey.
Planned PlanChromeRemoval(const ChromeFacts& facts) {
    Planned planned = Start(facts.id, facts.kind, facts.name);
    if (ChromeRules::IsByPolicy(facts.location)) return Refuse(std::move(planned), Refusal::byPolicy, facts.policyReason);
    if (!facts.userRights) return Refuse(std::move(planned), Refusal::noUserRights, facts.noRightsReason);
    if (!facts.profileOpen) {
        return Refuse(std::move(planned), Refusal::cannotOpenProfile,
                      L"cannot open the profile folder " + facts.profileFolder);
    }
    const std::string id = XString::ToUtf8(facts.id);
    const bool external = ChromeRules::IsExternal(facts.location);
    bool recorded = false;
    for (const SettingsFile& file : facts.files) {
        // A missing file is passed over, but one that exists without readable bytes refuses the
        // whole plan, since it might still record the extension.
        if (!file.exists) continue;
        const std::wstring path = facts.profileFolder + file.name;
        if (!file.bytes) return Refuse(std::move(planned), Refusal::cannotRead, L"cannot read " + path);
        ChromeRules::SettingsEdit edit;
        try {
            edit = ChromeRules::RemoveExtensionFromSettings(*file.bytes, id, external);
        } catch (const ChromeRules::PreferencesReadError&) {
            return Refuse(std::move(planned), Refusal::notSettings, L"cannot read " + path + L" (not a settings file)");
        }
        if (!edit.changed) continue;
        recorded = true;
        planned.plan.actions.push_back(Edit(path, std::move(edit.members), *file.bytes));
    }
    // With no record in any file the plan is refused, unless editedBefore is set; then the folder
    // and keys can still be planned without an edit.
    if (!recorded && !facts.editedBefore) {
        return Refuse(std::move(planned), Refusal::notRecorded, L"no settings file of its profile records it");
    }
    // Only the browsers' own id form names a folder or a key: an id such as
    // "..\\x" would name a parent. An unpacked extension's folder is the
    // user's own work, never deleted.
    if (!ChromeRules::IsExtensionId(facts.id)) return planned;
    auto& actions = planned.plan.actions;
    if (!ChromeRules::IsUnpacked(facts.location) && facts.folderExists) {
        actions.push_back(Deletion(PlanActionType::deleteFolder, facts.extensionsFolder + facts.id, true));
    }
    if (facts.userKey) actions.push_back(Registry(PlanActionType::deleteKey, PlanRoot::user, false, facts.key, {}));
    if (facts.machineKey) actions.push_back(Registry(PlanActionType::deleteKey, PlanRoot::machine, false, facts.key, {}));
    // Same key path as the line above, but in the 64-bit view; both actions are planned when both
    // facts are set.
    if (facts.machineKey64) actions.push_back(Registry(PlanActionType::deleteKey, PlanRoot::machine, true, facts.key, {}));
    return planned;
}

Planned PlanFirefoxRemoval(const FirefoxFacts& facts) {
    // The older kind's entry is named by its path.
    Planned planned = Start(facts.path, ttFirefox, facts.name);
    if (facts.networkPath) {
        return Refuse(std::move(planned), Refusal::notOnThisMachine, L"not on this machine: " + facts.path);
    }
    if (!facts.rights) return Refuse(std::move(planned), Refusal::noUserRights, facts.noRightsReason);
    if (facts.root.empty()) {
        return Refuse(std::move(planned), Refusal::noSafePlace, L"no safe place to delete it from: " + facts.path);
    }
    // The plan's single action; packed decides between deleting a file and deleting a folder.
    planned.plan.actions.push_back(Deletion(facts.packed ? PlanActionType::deleteFile : PlanActionType::deleteFolder,
                                            facts.path, facts.usersPlace));
    return planned;
}

Planned PlanWebExtensionRemoval(const WebExtensionFacts& facts) {
    Planned planned = Start(facts.id, ttFirefox, facts.name);
    if (facts.byPolicy) return Refuse(std::move(planned), Refusal::byPolicy, facts.policyReason);
    if (!facts.hasRemovalRoot) {
        return Refuse(std::move(planned), Refusal::noSafePlace, L"no safe place to delete it from: " + facts.file);
    }
    if (!facts.fileRights) return Refuse(std::move(planned), Refusal::noUserRights, facts.noRightsReason);
    // A reference into planned, so it must not be used once planned has been moved into Refuse.
    auto& actions = planned.plan.actions;
    actions.push_back(Deletion(facts.packed ? PlanActionType::deleteFile : PlanActionType::deleteFolder, facts.file,
                               facts.usersPlace));
    if (facts.userValue) {
        // The add-on's id is the value's name, so only that value is deleted and the key with its
        // other values stays.
        actions.push_back(Registry(PlanActionType::deleteValue, PlanRoot::user, false, facts.registryKey, facts.id));
    }
    if (facts.machineValue) {
        actions.push_back(Registry(PlanActionType::deleteValue, PlanRoot::machine, false, facts.registryKey, facts.id));
    }
    // The profile's record is the user's, whoever installed the add-on.
    if (!facts.profileRights) return Refuse(std::move(planned), Refusal::noUserRights, facts.noRightsReason);
    // By now the deletion and perhaps registry values are planned; refusing here drops them too,
    // so the add-on's file is not removed while its profile record stays.
    if (!facts.profileOpen) {
        return Refuse(std::move(planned), Refusal::cannotOpenProfile,
                      L"cannot open the profile folder " + facts.profileFolder);
    }
    // Without the list of add-ons there is no record to edit, and the deletions planned so far
    // stand as the whole plan.
    if (!facts.extensionsJson) return planned;
    const std::wstring path = facts.profileFolder + kExtensionsJson;
    FirefoxAddons::AddonsEdit edit;
    try {
        edit = FirefoxAddons::RemoveAddon(*facts.extensionsJson, XString::ToUtf8(facts.id));
    } catch (const ChromeRules::PreferencesReadError&) {
        return Refuse(std::move(planned), Refusal::notSettings, L"cannot read " + path + L" (not a list of add-ons)");
    }
    // A list that does not name the add-on adds no edit and is no refusal, unlike an unrecorded
    // extension in PlanChromeRemoval.
    if (edit.changed) actions.push_back(Edit(path, std::move(edit.members), *facts.extensionsJson));
    return planned;
}

}  // namespace BrowserPlans
