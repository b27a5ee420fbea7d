// quillmere-cli: the catalogue for administrators and scripts.

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/Extensions_win.h"
#include "catalogue/QuarantineRestore_win.h"
#include "catalogue/QuarantineRun_win.h"
#include "catalogue/QuarantineSpace_win.h"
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

// A browser that runs, with a window or without, would write its add-ons
// back from memory over what is changed: told, and false, when one of the
// kinds' browsers runs.
bool BrowsersClosed(const std::vector<TExtensionType>& kinds) {
    for (const BrowserToClose& browser : BrowsersFor(kinds)) {
        switch (SessionProcesses::Presence(browser.processName, kBrowserSettleMs)) {
            case ProcessPresence::none: break;
            case ProcessPresence::shown: Err(XString::ToUtf8(CloseBrowserMessage(browser.displayName)) + "\n"); return false;
            case ProcessPresence::background:
                Err(XString::ToUtf8(BackgroundBrowserMessage(browser.displayName)) + "\n");
                return false;
        }
    }
    return true;
}

int Remove(const std::vector<std::wstring>& ids) {
    TExtensionList list = GetExtensions();
    const Named named = Take(list, ids);
    std::vector<TExtensionType> kinds;
    for (const TExtension* entry : named.taken) kinds.push_back(entry->ExtensionType);
    // Nothing is removed while one of their browsers runs.
    if (!BrowsersClosed(kinds)) return 3;

    bool allWell = AllNamed(named);
    // A run that runs out of room half-way would leave entries neither saved
    // nor removed: the quarantine's room is known before the first goes.
    std::vector<RemovalPlan> plans;
    for (TExtension* entry : named.taken) {
        try {
            plans.push_back(entry->PlanRemoval());
        } catch (...) {
            // Its removal fails the same way and says why.
        }
    }
    if (const std::vector<Quarantine::Shortage> shortages = Quarantine::SpaceShortages(plans); !shortages.empty()) {
        for (const Quarantine::Shortage& shortage : shortages) Err(Shown(Quarantine::ShortageText(shortage)) + "\n");
        Err("nothing was removed\n");
        return 1;
    }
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

std::string TimeText(const Quarantine::Moment& m) {
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC", m.year, m.month, m.day, m.hour, m.minute,
             m.second);
    return text;
}

// "812 bytes", "13 KB", "4.2 MB": what a run's folders take.
std::string SizeText(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    if (bytes < 1024 * 1024) return std::to_string((bytes + 1023) / 1024) + " KB";
    char text[32];
    snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

// The runs of both quarantines, one block per run id.
int ListRuns() {
    const std::vector<Quarantine::RunListing> runs = Quarantine::ListRuns();
    for (std::size_t i = 0; i < runs.size();) {
        const Quarantine::RunListing& first = runs[i];
        std::string block, error, places;
        bool restored = true;
        std::size_t entries = 0;
        std::uint64_t bytes = 0;
        for (; i < runs.size() && runs[i].runId == first.runId; ++i) {
            const Quarantine::RunListing& run = runs[i];
            places += std::string(places.empty() ? "" : ", ") + (run.place == Quarantine::Place::user ? "user" : "machine");
            if (!run.error.empty()) error += "  cannot be read: " + Shown(run.error) + "\n";
            restored = restored && run.restored && run.error.empty();
            entries += run.entries.size();
            bytes += run.bytes;
            for (const std::wstring& name : run.entries) block += "  " + Shown(name) + "\n";
        }
        Out(first.runId + "  " + (first.error.empty() ? TimeText(first.time) : std::string("?")) + "  " +
            std::to_string(entries) + (entries == 1 ? " entry" : " entries") + "  " + SizeText(bytes) + "  (" +
            places + ")  " +
            (restored ? "restored" : "not restored") + "\n" + error + block);
    }
    return 0;
}

// The moment `days` ago, as the start of a run id: runs whose ids sort
// before it are older.
std::string RunIdDaysAgo(unsigned days) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value{};
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    const unsigned long long span = 864000000000ull * days;
    value.QuadPart = value.QuadPart > span ? value.QuadPart - span : 0;
    FILETIME then{value.LowPart, value.HighPart};
    SYSTEMTIME t{};
    FileTimeToSystemTime(&then, &t);
    return Quarantine::MakeRunId({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds}, 0);
}

int Restore(const CliCommand& command) {
    using Mode = CliCommand::Restore;
    if (command.restore == Mode::list) return ListRuns();
    if (command.restore == Mode::purge || command.restore == Mode::purgeOlder) {
        std::vector<std::string> ids;
        if (command.restore == Mode::purge) {
            ids.push_back(command.runId);
        } else {
            const std::string before = RunIdDaysAgo(command.days).substr(0, 19);
            for (const Quarantine::RunListing& run : Quarantine::ListRuns()) {
                if (run.runId.substr(0, 19) < before && (ids.empty() || ids.back() != run.runId)) ids.push_back(run.runId);
            }
        }
        int code = 0;
        for (const std::string& id : ids) {
            const std::wstring failure = Quarantine::PurgeRun(id);
            Out((failure.empty() ? "purged " + id : "not purged " + id + ": " + Shown(failure)) + "\n");
            if (!failure.empty()) code = 1;
        }
        return code;
    }
    std::string runId = command.runId;
    if (command.restore == Mode::last) {
        const std::vector<Quarantine::RunListing> runs = Quarantine::ListRuns();
        if (runs.empty()) {
            Err("the quarantine holds no run\n");
            return 1;
        }
        runId = runs.back().runId;
    }
    // Nothing of a browser is put back while it runs: it would write its
    // own state over it.
    std::vector<TExtensionType> kinds;
    for (const Quarantine::RunListing& run : Quarantine::ListRuns()) {
        if (run.runId != runId) continue;
        for (std::size_t i = 0; i < run.kinds.size(); ++i) {
            if (command.ids.empty() || std::find(command.ids.begin(), command.ids.end(), run.ids[i]) != command.ids.end()) {
                kinds.push_back(run.kinds[i]);
            }
        }
    }
    if (!BrowsersClosed(kinds)) return 3;
    const Quarantine::RestoreReport report = Quarantine::RestoreRun(runId, command.ids, command.force);
    if (!report.found) {
        Err("no run " + runId + " in the quarantine\n");
        return 1;
    }
    for (const std::wstring& line : report.lines) Out(Shown(line) + "\n");
    return report.ok ? 0 : 1;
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
            case CliCommand::Kind::Restore: code = Restore(parse.command); break;
        }
    } catch (const std::exception& e) {
        Err(std::string("quillmere-cli: ") + e.what() + "\n");
        code = 1;
    }
    return code;
}
