/*
 * Writes removal plans as text for people or as JSON for scripts, reading the plans and changing
 * nothing. PlanText builds its lines from ActionLine, which in turn uses Key and Edit, and passes
 * text from the machine through Shown; PlanJson builds its objects from ActionJson and quotes such
 * text with JsonString. The text shows actions in the order they are carried out, around the
 * uninstaller, whereas the JSON keeps the plan's own order and marks the later ones with a flag.
 */
#include "cli/PlanOutput.h"

#include "cli/CatalogueOutput.h"
#include "cli/ConsoleText.h"
#include "system/XString.h"

namespace {

std::string Shown(const std::wstring& text) { return XString::ToUtf8(ConsoleText(text)); }

// The path alone is escaped here; a value's name is added by ActionLine, since deleting a key has
// none.
std::string Key(const PlanAction& action) {
    return XString::ToUtf8(PlanRootName(action.root)) + "\\" + Shown(action.path);
}

std::string Edit(const PlanAction& action) {
    std::string line = "edit " + Shown(action.path);
    for (size_t i = 0; i < action.members.size(); ++i) {
        const PlanMemberChange& change = action.members[i];
        line += i == 0 ? ": " : "; ";
        // An added member shows its value as well, as in "add X to M"; a removed one shows just
        // the member, although the JSON gives the value for both.
        line += change.added ? "add " + Shown(change.value) + " to " + Shown(change.member)
                             : "remove " + Shown(change.member);
    }
    return line;
}

std::string ActionLine(const PlanAction& action) {
    std::string line;
    switch (action.type) {
        case PlanActionType::deleteValue: line = "delete value " + Key(action) + "\\" + Shown(action.name); break;
        case PlanActionType::deleteKey: line = "delete key " + Key(action); break;
        case PlanActionType::deleteFile: line = "delete file " + Shown(action.path); break;
        case PlanActionType::deleteFolder: line = "delete folder " + Shown(action.path); break;
        case PlanActionType::editFile: line = Edit(action); break;
    }
    std::string notes;
    // Puts "; " before each note but the first, so two of them read "(64-bit view; with your
    // rights)".
    auto note = [&](const char* text) { notes += (notes.empty() ? "" : "; ") + std::string(text); };
    // The view applies to registry actions only, so view64 is ignored when the action has no root.
    if (action.root != PlanRoot::none && action.view64) note("64-bit view");
    if (action.userRights) note("with your rights");
    if (action.afterUninstaller) note("after the uninstaller, if it left it");
    return notes.empty() ? line : line + " (" + notes + ")";
}

std::string Bool(bool value) { return value ? "true" : "false"; }

std::string ActionJson(const PlanAction& action) {
    // Three cases: empty for an action without a registry root, "64" for the 64-bit view and
    // "default" for the other. The first test has to come first, or a file action would get a
    // view.
    const std::string view = action.root == PlanRoot::none ? "" : action.view64 ? "64" : "default";
    std::string out = "{\"type\": \"" + std::string(PlanActionName(action.type)) + "\"";
    out += ", \"root\": \"" + XString::ToUtf8(PlanRootName(action.root)) + "\"";
    out += ", \"view\": \"" + view + "\"";
    out += ", \"path\": " + JsonString(action.path);
    out += ", \"name\": " + JsonString(action.name);
    // Written for every type of action, as an empty array where there are no member changes, so a
    // script finds the same members in each object.
    out += ", \"members\": [";
    for (size_t i = 0; i < action.members.size(); ++i) {
        const PlanMemberChange& change = action.members[i];
        out += i == 0 ? "" : ", ";
        out += std::string("{\"change\": \"") + (change.added ? "add" : "remove") + "\"";
        out += ", \"member\": " + JsonString(change.member) + ", \"value\": " + JsonString(change.value) + "}";
    }
    out += "], \"userRights\": " + Bool(action.userRights);
    out += ", \"afterUninstaller\": " + Bool(action.afterUninstaller) + "}";
    return out;
}

}  // namespace

std::string PlanText(const std::vector<RemovalPlan>& plans) {
    std::string out;
    for (const RemovalPlan& plan : plans) {
        // The blank line goes before each block but the first, so the text does not end in one.
        if (!out.empty()) out += "\n";
        out += std::string(KindName(plan.kind)) + ": " + Shown(plan.name) + "\n";
        out += "  id: " + Shown(plan.id) + "\n";
        // In the order they are done: the uninstaller runs before its clean-up.
        for (const PlanAction& action : plan.actions) {
            if (!action.afterUninstaller) out += "  " + ActionLine(action) + "\n";
        }
        if (plan.uninstaller) {
            out += "  run uninstaller: " + Shown(plan.uninstaller->command) +
                   (plan.uninstaller->userRights ? " (with your rights)" : "") + "\n";
        }
        // A second pass over the same actions picks those the first left out, so each is printed
        // once, and both passes keep the plan's order.
        for (const PlanAction& action : plan.actions) {
            if (action.afterUninstaller) out += "  " + ActionLine(action) + "\n";
        }
        // A refusal is printed after whatever actions the plan holds, not in their place. "nothing
        // to do" needs all three to be missing: refusal, actions and uninstaller.
        if (!plan.refusal.empty()) {
            out += "  refused: " + Shown(plan.refusal) + "\n";
        } else if (plan.actions.empty() && !plan.uninstaller) {
            out += "  nothing to do\n";
        }
    }
    return out;
}

std::string PlanJson(const std::vector<RemovalPlan>& plans) {
    std::string out = "[";
    for (size_t i = 0; i < plans.size(); ++i) {
        const RemovalPlan& plan = plans[i];
        out += i == 0 ? "\n  {" : ",\n  {";
        out += "\"id\": " + JsonString(plan.id);
        out += ", \"kind\": \"" + std::string(KindName(plan.kind)) + "\"";
        out += ", \"name\": " + JsonString(plan.name);
        out += ", \"actions\": [";
        // Not split around the uninstaller as in PlanText: a script that wants the order of
        // execution has to read "afterUninstaller" of each action.
        for (size_t a = 0; a < plan.actions.size(); ++a) {
            out += (a == 0 ? "\n    " : ",\n    ") + ActionJson(plan.actions[a]);
        }
        out += plan.actions.empty() ? "]" : "\n  ]";
        out += ", \"uninstaller\": ";
        // A plan without an uninstaller gets a bare null, not an empty object or a quoted word, so
        // a script can test for it directly.
        out += plan.uninstaller ? "{\"command\": " + JsonString(plan.uninstaller->command) +
                                      ", \"userRights\": " + Bool(plan.uninstaller->userRights) + "}"
                                : std::string("null");
        out += ", \"refusal\": " + JsonString(plan.refusal) + "}";
    }
    out += plans.empty() ? "]\n" : "\n]\n";
    return out;
}
