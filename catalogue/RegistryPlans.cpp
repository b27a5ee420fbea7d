#include "catalogue/RegistryPlans.h"

namespace RegistryPlans {

namespace {

PlanAction ToolbarValue(PlanRoot root, bool view64, const std::wstring& id) {
    PlanAction action;
    action.type = PlanActionType::deleteValue;
    action.root = root;
    action.view64 = view64;
    action.path = kIeToolbarKey;
    action.name = id;
    action.userRights = root == PlanRoot::user;
    return action;
}

}  // namespace

RemovalPlan IePlan(const IeFacts& facts) {
    RemovalPlan plan;
    plan.id = facts.id;
    plan.kind = ttIE;
    plan.name = facts.name;
    // The machine's lists first, the program's view before the 64-bit one,
    // then the user's: the order the scan lists them in.
    if (facts.machine) plan.actions.push_back(ToolbarValue(PlanRoot::machine, false, facts.id));
    if (facts.machine64) plan.actions.push_back(ToolbarValue(PlanRoot::machine, true, facts.id));
    if (facts.user) {
        if (facts.userRefusal.empty()) {
            plan.actions.push_back(ToolbarValue(PlanRoot::user, false, facts.id));
        } else {
            // Never with the program's rights instead: the user's list stays.
            plan.refusal = facts.userRefusal;
        }
    }
    return plan;
}

RemovalPlan UninstallerPlan(const UninstallerFacts& facts) {
    RemovalPlan plan;
    plan.id = facts.id;
    plan.kind = ttUninstaller;
    plan.name = facts.name;
    plan.uninstaller = PlanUninstaller{facts.command, facts.usersProgram};
    if (!facts.startRefusal.empty()) {
        plan.refusal = facts.startRefusal;
        return plan;
    }
    if (facts.usersProgram && !facts.userRefusal.empty()) {
        plan.refusal = facts.userRefusal;
        return plan;
    }
    // What is left of a user's entry is the user's, and goes with the user's
    // rights; a machine's entry with the program's.
    const PlanRoot root = facts.usersEntry ? PlanRoot::user : PlanRoot::machine;
    if (!facts.installFolder.empty()) {
        PlanAction folder;
        folder.type = PlanActionType::deleteFolder;
        folder.path = facts.installFolder;
        folder.userRights = facts.usersEntry;
        folder.afterUninstaller = true;
        plan.actions.push_back(folder);
    }
    PlanAction key;
    key.type = PlanActionType::deleteKey;
    key.root = root;
    key.view64 = facts.view64;
    key.path = facts.key;
    key.userRights = facts.usersEntry;
    key.afterUninstaller = true;
    plan.actions.push_back(key);
    return plan;
}

}  // namespace RegistryPlans
