// quillmere-cli: the catalogue for administrators and scripts.

#include <windows.h>
#include <objbase.h>

#include <string>
#include <vector>

#include "catalogue/Extensions_win.h"
#include "catalogue/QuarantineRun_win.h"
#include "catalogue/RemovalRules.h"
#include "cli/CatalogueOutput.h"
#include "cli/CliArguments.h"
#include "cli/PlanOutput.h"
#include "cli/ConsoleText.h"
#include "system/Handles_win.h"
#include "system/SessionProcesses_win.h"
#include "system/SystemLibrary_win.h"
#include "system/UserRights.h"
#include "system/XString.h"

static_assert(ERROR_ACCESS_DENIED == 5);

namespace {

void Write(HANDLE stream, const std::string& text) {
    DWORD written = 0;
    WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
void Out(const std::string& text) { Write(GetStdHandle(STD_OUTPUT_HANDLE), text); }
void Err(const std::string& text) { Write(GetStdHandle(STD_ERROR_HANDLE), text); }
// Text from the machine, for people: no control character reaches the console.
std::string Shown(const std::wstring& text) { return XString::ToUtf8(ConsoleText(text)); }

std::vector<CatalogueRow> Rows(const TExtensionList& list) {
    std::vector<CatalogueRow> rows;
    for (const auto& entry : list) {
        rows.push_back({entry->ExtensionType, entry->Name, entry->Description(), entry->Location(), entry->Id(),
                        entry->Icon.Valid(), entry->Profile()});
    }
    return rows;
}

int Scan(bool json) {
    const TExtensionList list = GetExtensions();
    for (const std::wstring& place : SkippedPlaces()) Err(Shown(UserRights::SkippedOutsideProfile(place)) + "\n");
    Out(json ? CatalogueJson(Rows(list)) : CatalogueText(Rows(list)));
    return 0;
}

// The entries the ids name, in catalogue order, and the ids that name none
// or more than one.
struct Named {
    std::vector<TExtension*> taken;
    std::vector<std::wstring> notFound;
    std::vector<std::wstring> ambiguous;
};

Named Take(const TExtensionList& list, const std::vector<std::wstring>& ids) {
    std::vector<std::wstring> entryIds;
    for (const auto& entry : list) entryIds.push_back(entry->Id());
    ShownIdMatch match = MatchShownIds(entryIds, ids);
    Named named{{}, std::move(match.notFound), std::move(match.ambiguous)};
    for (std::size_t index : match.entries) named.taken.push_back(list[index].get());
    return named;
}

// Tells the ids that name no entry, or more than one; true when there are none.
bool AllNamed(const Named& named) {
    for (const std::wstring& id : named.notFound) Err("not found: " + Shown(id) + "\n");
    for (const std::wstring& id : named.ambiguous) {
        Err("ambiguous: " + Shown(id) + " (more than one entry's id reads so; take the id from scan --json)\n");
    }
    return named.notFound.empty() && named.ambiguous.empty();
}

// What removing the entries would do, changing nothing: no browser needs to
// be closed for a look.
int DryRun(const std::vector<std::wstring>& ids, bool json) {
    const TExtensionList list = GetExtensions();
    const Named named = Take(list, ids);
    bool allWell = AllNamed(named);
    std::vector<RemovalPlan> plans;
    for (TExtension* entry : named.taken) {
        // A plan that cannot be made is shown as refused, with the reason.
        auto failed = [&](const std::wstring& reason) {
            RemovalPlan plan;
            plan.id = entry->Id();
            plan.kind = entry->ExtensionType;
            plan.name = entry->Name;
            plan.refusal = L"no plan could be made: " + reason;
            plans.push_back(std::move(plan));
            allWell = false;
        };
        try {
            plans.push_back(entry->PlanRemoval());
        } catch (const std::exception& e) {
            failed(XString::FromUtf8(e.what()));
        } catch (...) {
            failed(L"unknown error");
        }
    }
    Out(json ? PlanJson(plans) : PlanText(plans));
    return allWell ? 0 : 1;
}

int Remove(const std::vector<std::wstring>& ids) {
    TExtensionList list = GetExtensions();
    const Named named = Take(list, ids);
    std::vector<TExtensionType> kinds;
    for (const TExtension* entry : named.taken) kinds.push_back(entry->ExtensionType);

    // A browser that runs, with a window or without, would write its
    // add-ons back from memory: nothing is removed then.
    for (const BrowserToClose& browser : BrowsersFor(kinds)) {
        switch (SessionProcesses::Presence(browser.processName, kBrowserSettleMs)) {
            case ProcessPresence::none: break;
            case ProcessPresence::shown:
                Err(XString::ToUtf8(CloseBrowserMessage(browser.displayName)) + "\n");
                return 3;
            case ProcessPresence::background:
                Err(XString::ToUtf8(BackgroundBrowserMessage(browser.displayName)) + "\n");
                return 3;
        }
    }

    bool allWell = AllNamed(named);
    // One quarantine run keeps what all of these entries' removals delete.
    const Quarantine::RunScope quarantine;
    for (TExtension* entry : named.taken) {
        try {
            const bool result = entry->Remove();  // before RemovalError, which it sets
            const bool removed = RemovalSucceeded(result, entry->RemovalError());
            Out(RemovalLine(removed, entry->ExtensionType, entry->Name,
                            removed ? std::nullopt : FailureReason(entry->RemovalError(), entry->RemovalReason())) +
                "\n");
            allWell = allWell && removed;
        } catch (const std::exception& e) {
            Out(RemovalLine(false, entry->ExtensionType, entry->Name, std::string(e.what())) + "\n");
            allWell = false;
        } catch (...) {
            Out(RemovalLine(false, entry->ExtensionType, entry->Name, std::string("unknown error")) + "\n");
            allWell = false;
        }
    }
    return allWell ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Before any library is loaded: none may come from the program's folder.
    RestrictDllSearchToSystemFolder();
    std::vector<std::wstring> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CliParse parse = ParseCliArguments(arguments);
    if (!parse.ok) {
        Err("quillmere-cli: " + parse.error + "\n");
        return 2;
    }
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) SetConsoleOutputCP(CP_UTF8);
    const ComScope com;
    int code = 0;
    try {
        switch (parse.command.kind) {
            case CliCommand::Kind::Help: Out(CliHelpText()); break;
            case CliCommand::Kind::Scan: code = Scan(parse.command.json); break;
            case CliCommand::Kind::Remove:
                code = parse.command.dryRun ? DryRun(parse.command.ids, parse.command.json) : Remove(parse.command.ids);
                break;
        }
    } catch (const std::exception& e) {
        Err(std::string("quillmere-cli: ") + e.what() + "\n");
        code = 1;
    }
    return code;
}
