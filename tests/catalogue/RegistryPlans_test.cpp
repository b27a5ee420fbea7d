/*
 * Checks how facts about an installed entry become a removal plan: IePlan for an Internet Explorer
 * toolbar, UninstallerPlan for a program with its own uninstaller. The tests set up no registry
 * keys or folders and carry nothing out; they compare the planned actions, their order and the
 * refusal text. Value, Folder and Key build the expected actions for the tables of cases, and
 * Describe prints the plan when the two differ.
 */
#include <gtest/gtest.h>

#include "catalogue/RegistryPlans.h"
#include "system/XString.h"

using namespace RegistryPlans;

namespace {

// Serves both as the toolbar's id in the plan and as the name of the registry value to delete.
const std::wstring kId = L"{5C000000-0000-0000-0000-00000000000A}";
const std::wstring kKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ask Toolbar";
// The text is given to the plan as a fact and must come out unchanged as its refusal.
const std::wstring kDesktop = L"start Quillmere from your desktop";

// The key's path is the same for both roots and both views; root and view64 alone tell the places
// apart. The user's value is deleted with the user's rights, the machine's without them.
PlanAction Value(PlanRoot root, bool view64) {
    PlanAction action;
    action.type = PlanActionType::deleteValue;
    action.root = root;
    action.view64 = view64;
    action.path = kIeToolbarKey;
    action.name = kId;
    action.userRights = root == PlanRoot::user;
    return action;
}

// A folder has no root from which its rights could follow, so the caller states them. It is
// deleted after the uninstaller has run.
PlanAction Folder(const std::wstring& path, bool userRights) {
    PlanAction action;
    action.type = PlanActionType::deleteFolder;
    action.path = path;
    action.userRights = userRights;
    action.afterUninstaller = true;
    return action;
}

// The rights follow the root in which the entry is registered, not the owner of the program.
PlanAction Key(PlanRoot root, bool view64) {
    PlanAction action;
    action.type = PlanActionType::deleteKey;
    action.root = root;
    action.view64 = view64;
    action.path = kKey;
    action.userRights = root == PlanRoot::user;
    action.afterUninstaller = true;
    return action;
}

// Gives the refusal and one line for an action. Flags appear when they are set: "64" for the
// 64-bit view, "user" for the user's rights, "after" for what waits for the uninstaller. The id,
// the kind and the uninstaller are left out; the tests check those separately.
std::string Describe(const RemovalPlan& plan) {
    std::string text = "refusal \"" + XString::ToUtf8(plan.refusal) + "\"";
    for (const PlanAction& action : plan.actions) {
        text += std::string("\n  ") + PlanActionName(action.type) + " " + XString::ToUtf8(PlanRootName(action.root)) +
                (action.view64 ? " 64 " : " ") + XString::ToUtf8(action.path) + " | " + XString::ToUtf8(action.name) +
                (action.userRights ? " user" : "") + (action.afterUninstaller ? " after" : "");
    }
    return text;
}

}  // namespace

// Every place that lists the toolbar has its value deleted, in the scan's
// order; the user's only with the user's rights, and without them it stays
// and the plan says why, while the machine's still go.
TEST(RegistryPlans, IeToolbarValuesInEveryPlaceThatListsIt) {
    struct Case {
        const char* what;
        // Where the toolbar is listed: the machine's usual view, its 64-bit view, the user's root.
        // The expected actions come in the same order.
        bool machine, machine64, user;
        // A fact given to IePlan, while refusal below is the expected result. They differ where
        // the user's root does not list the toolbar: the rights are missing, but nothing needs
        // them, so the plan refuses nothing.
        std::wstring userRefusal;
        // Actions and a refusal can stand side by side: without the user's rights the machine's
        // value is still planned for deletion.
        std::vector<PlanAction> actions;
        std::wstring refusal;
    } cases[] = {
        {"the machine's view", true, false, false, L"", {Value(PlanRoot::machine, false)}, L""},
        {"everywhere",
         true, true, true, L"",
         {Value(PlanRoot::machine, false), Value(PlanRoot::machine, true), Value(PlanRoot::user, false)}, L""},
        {"the 64-bit view and the user's", false, true, true, L"",
         {Value(PlanRoot::machine, true), Value(PlanRoot::user, false)}, L""},
        {"the user's, without the user's rights", false, false, true, kDesktop, {}, kDesktop},
        {"the machine's and the user's, without the user's rights", true, false, true, kDesktop,
         {Value(PlanRoot::machine, false)}, kDesktop},
        {"no user's value, so the missing rights change nothing", true, false, false, kDesktop,
         {Value(PlanRoot::machine, false)}, L""},
        {"listed nowhere any more", false, false, false, L"", {}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The facts are given by position. The three flags are plain bools, so two of them swapped
        // would still compile and plan the wrong place.
        const RemovalPlan plan = IePlan({kId, L"Ask Bar", c.machine, c.machine64, c.user, c.userRefusal});
        EXPECT_EQ(plan.id, kId);
        EXPECT_EQ(plan.kind, ttIE);
        EXPECT_EQ(plan.name, L"Ask Bar");
        EXPECT_EQ(plan.actions, c.actions) << Describe(plan);
        EXPECT_EQ(plan.refusal, c.refusal);
        EXPECT_FALSE(plan.uninstaller);
    }
}

// The uninstaller first; its clean-up (folder, then key) only after it, with
// the rights of the root the entry is registered in. A start that is refused
// plans nothing else.
TEST(RegistryPlans, UninstallerThenWhatItLeaves) {
    const std::wstring command = L"\"C:\\Program Files\\Ask\\uninst.exe\" /S";
    const std::wstring folder = L"C:\\Program Files\\Ask";
    const std::wstring relative = L"the program is named by a relative folder";
    // Two facts about the user are kept apart here. usersProgram decides whose rights the
    // uninstaller runs with and whether userRefusal matters; usersEntry decides the root of the
    // key that is deleted afterwards. A machine's entry may therefore start a program of the
    // user's.
    struct Case {
        const char* what;
        // Comes before userRefusal when both are set, as in the last case. Either refusal, where
        // it applies, leaves the list of actions empty, so no clean-up happens without the
        // uninstaller.
        std::wstring startRefusal;
        bool usersProgram;
        std::wstring userRefusal;
        bool usersEntry, view64;
        // An empty folder plans no folder action, and the key is then the only clean-up.
        std::wstring installFolder;
        std::vector<PlanAction> actions;
        std::wstring refusal;
    } cases[] = {
        {"a machine's entry with its folder", L"", false, L"", false, false, folder,
         {Folder(folder, false), Key(PlanRoot::machine, false)}, L""},
        {"a machine's entry in the 64-bit view, no folder", L"", false, L"", false, true, L"",
         {Key(PlanRoot::machine, true)}, L""},
        {"the user's entry", L"", true, L"", true, false, L"C:\\Users\\u\\AppData\\Roaming\\Ask",
         {Folder(L"C:\\Users\\u\\AppData\\Roaming\\Ask", true), Key(PlanRoot::user, false)}, L""},
        {"a machine's entry whose program is the user's", L"", true, L"", false, false, L"",
         {Key(PlanRoot::machine, false)}, L""},
        {"the user's rights missing for a machine's program: not needed", L"", false, kDesktop, false, false, L"",
         {Key(PlanRoot::machine, false)}, L""},
        {"the user's rights missing for the user's program", L"", true, kDesktop, true, false, folder, {}, kDesktop},
        {"a start refused", relative, false, L"", false, false, folder, {}, relative},
        {"a start refused and no user's rights: the start's reason", relative, true, kDesktop, true, false, L"", {},
         relative},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UninstallerFacts facts;
        // The id names the machine's root even in the cases with a user's entry: the plan hands it
        // on as it is and takes the root from usersEntry.
        facts.id = L"HKEY_LOCAL_MACHINE\\" + kKey;
        facts.name = L"Ask Toolbar";
        facts.command = command;
        facts.startRefusal = c.startRefusal;
        facts.usersProgram = c.usersProgram;
        facts.userRefusal = c.userRefusal;
        facts.usersEntry = c.usersEntry;
        facts.view64 = c.view64;
        facts.key = kKey;
        facts.installFolder = c.installFolder;
        const RemovalPlan plan = UninstallerPlan(facts);
        EXPECT_EQ(plan.id, facts.id);
        EXPECT_EQ(plan.kind, ttUninstaller);
        EXPECT_EQ(plan.actions, c.actions) << Describe(plan);
        EXPECT_EQ(plan.refusal, c.refusal);
        // The command is in the plan even when refused: it shows what was refused.
        ASSERT_TRUE(plan.uninstaller);
        EXPECT_EQ(plan.uninstaller->command, command);
        // Follows the program, not the entry: in the case of a machine's entry with the user's
        // program this is true, while the action for the key has no user's rights.
        EXPECT_EQ(plan.uninstaller->userRights, c.usersProgram);
    }
}
