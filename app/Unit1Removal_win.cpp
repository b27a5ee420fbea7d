// Unit1: TForm1, the main window; its removal flow: the checked entries, one
// confirmation, the browsers that must be closed (or their background
// processes ended) first, the quarantine's room, each entry's own removal
// behind the wait window, the end message and a fresh scan.

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/RemovalFlow.h"
#include "app/SharedDialogs_win.h"
#include "app/Unit1_win.h"
#include "catalogue/QuarantineRun_win.h"
#include "catalogue/QuarantineSpace_win.h"
#include "catalogue/RemovalRules.h"
#include "system/Logger.h"
#include "system/SessionProcesses_win.h"
#include "ui/Application_win.h"
#include "ui/Unit2c_win.h"

namespace {

constexpr DWORD kBrowserPollMs = 500;

// Why a browser's entries stay, in the end message.
std::wstring HoldReason(const TLanguageFile& language, BrowserHold hold, const std::wstring& displayName) {
    if (hold == BrowserHold::notEnded)
        return BrowserText(language.Find(L"General", L"BrowserNotEnded"), kBrowserNotEndedDefault, displayName);
    return BrowserText(language.Find(L"General", L"BrowserStillRunning"), kBrowserStillRunningDefault, displayName);
}

// Whether the run saved anything: a run folder holds more than its manifest
// then. Looked at with the rights the folder was written with.
bool SavedAnything(const Quarantine::Run& run) {
    bool saved = false;
    for (const Quarantine::Place place : {Quarantine::Place::user, Quarantine::Place::machine}) {
        const std::wstring folder = run.RunFolder(place);
        if (folder.empty() || saved) continue;
        Quarantine::WithRightsOf(place, [&]() -> std::wstring {
            WIN32_FIND_DATAW item{};
            HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &item);
            if (search == INVALID_HANDLE_VALUE) return {};
            do {
                const std::wstring name = item.cFileName;
                saved = saved || (name != L"." && name != L".." && name != Quarantine::kManifestName);
            } while (!saved && FindNextFileW(search, &item));
            FindClose(search);
            return {};
        });
    }
    return saved;
}

}  // namespace

std::vector<TExtensionType> TForm1::CheckedKinds() const {
    std::vector<TExtensionType> kinds;
    for (int i = 0, count = lvToolbarList_.Count(); i < count; ++i) {
        if (!lvToolbarList_.Checked(i)) continue;
        if (const TExtension* entry = lvToolbarList_.Entry(i)) kinds.push_back(entry->ExtensionType);
    }
    return kinds;
}

// Comes back after every Ok for as long as the browser shows a window; then,
// while it still runs without one, asks whether to end its processes. The
// removal goes on once nothing of it runs, or without its entries (in `held`,
// with the reason) after No or an end that left some running; not at all
// when the window is asked to close meanwhile (false then).
bool TForm1::AskAboutBrowser(const BrowserToClose& browser, std::vector<HeldBrowser>& held) {
    TApplication& application = TApplication::Instance();
    const std::wstring name = browser.displayName;
    while (!flow_.Cancelled()) {
        switch (DecideBrowserStep(SessionProcesses::Presence(browser.processName, kBrowserSettleMs))) {
            case BrowserStep::goOn: return true;
            case BrowserStep::askToClose: {
                TForm2a& information = SharedDialogs()->Information();
                information.SetMessage(CloseBrowserText(language_->Find(L"General", L"CloseBrowser"),
                                                        language_->Find(L"General", L"Information"), name));
                information.ShowModal();
                if (flow_.Cancelled()) break;
                application.ProcessMessages();
                if (flow_.Cancelled()) break;
                Sleep(kBrowserPollMs);
                application.ProcessMessages();
                break;
            }
            case BrowserStep::askToEnd: {
                TForm2b& confirmation = SharedDialogs()->Confirmation();
                confirmation.SetMessage(BackgroundQuestion(language_->Find(L"General", L"BrowserInBackground"),
                                                           language_->Find(L"General", L"EndProcesses"), name));
                confirmation.ShowModal();
                if (flow_.Cancelled()) break;
                const bool endConfirmed = confirmation.Answer == TForm2b::kAnswerYes;
                // A window of it opened while the question showed: the user
                // works in it again, so it is to be closed, never ended.
                if (endConfirmed && SessionProcesses::Presence(browser.processName) == ProcessPresence::shown) continue;
                const bool allEnded = endConfirmed && SessionProcesses::EndAll(browser.processName);
                const BrowserHold hold = DecideBrowserHold(endConfirmed, allEnded);
                if (hold == BrowserHold::notEnded)
                    Logger::Log(L"TForm1.AskAboutBrowser: not every process of " + name + L" ended");
                if (hold != BrowserHold::none) held.push_back({browser.kind, HoldReason(*language_, hold, name)});
                return true;
            }
        }
    }
    return false;
}

// One flow at a time: a press while one runs starts nothing, and a close
// meanwhile waits for its end (or ends it, while nothing is changed yet).
void TForm1::RunFlow(const std::function<FlowEnd()>& run, const std::function<void()>& showEnd) {
    if (flow_.Request(FlowRequest::uninstall) != FlowAnswer::run) return;
    std::exception_ptr error;
    FlowEnd end = FlowEnd::failed;
    try {
        end = run();
    } catch (...) {
        error = std::current_exception();
    }
    flow_.Enter(FlowStage::finishing);
    if (error) TApplication::Instance().HandleException(error);
    if (ShowsCompletion(end)) showEnd();
    if (RescansAfter(end, flow_.CloseHeld())) GetUninstallList();
    if (const std::optional<FlowRequest> close = flow_.Done()) {
        if (*close == FlowRequest::closeCommand) Button2Click();
        else Close();
    }
}

void TForm1::Button1Click() {
    std::vector<RemovalOutcome> outcomes;
    bool restorable = false;
    RunFlow([&] { return RunRemovalFlow(outcomes, restorable); }, [&] { ShowCompletion(outcomes, restorable); });
}

// Plans the entries that go (changing nothing) and, when the quarantine's
// volume has not the room for what they would save, asks whether to remove
// them anyway: a save that fails for want of room keeps its entry. True to go on.
bool TForm1::QuarantineRoomAgreed(const std::vector<HeldBrowser>& held) {
    std::vector<RemovalPlan> plans;
    for (int i = 0, count = lvToolbarList_.Count(); i < count; ++i) {
        if (!lvToolbarList_.Checked(i)) continue;
        TExtension* entry = lvToolbarList_.Entry(i);
        if (!entry || HeldReason(held, entry->ExtensionType)) continue;
        try {
            plans.push_back(entry->PlanRemoval());
        } catch (...) {
            // Its removal fails the same way and says why.
            Logger::Log(L"TForm1.QuarantineRoomAgreed: no plan for " + entry->Name + L": " +
                        Logger::ExceptionText(std::current_exception()));
        }
    }
    const std::vector<Quarantine::Shortage> shortages = Quarantine::SpaceShortages(plans);
    if (shortages.empty()) return true;
    for (const Quarantine::Shortage& shortage : shortages) {
        Logger::Log(L"TForm1.QuarantineRoomAgreed: " + Quarantine::ShortageText(shortage));
    }
    TForm2b& confirmation = SharedDialogs()->Confirmation();
    confirmation.SetMessage(Quarantine::SpaceQuestion(
        language_->ReadString(L"General", L"QuarantineFull", std::wstring(kQuarantineFullDefault)), shortages));
    confirmation.ShowModal();
    return !flow_.Cancelled() && confirmation.Answer == TForm2b::kAnswerYes;
}

FlowEnd TForm1::RunRemovalFlow(std::vector<RemovalOutcome>& outcomes, bool& restorable) {
    TSharedDialogs* dialogs = SharedDialogs();
    if (!dialogs) {
        Logger::Log(L"TForm1.Button1Click: no information and confirmation windows");
        return FlowEnd::declined;
    }
    const int count = lvToolbarList_.Count();
    const bool anyChecked = lvToolbarList_.AnyChecked();
    const std::optional<int> selected = lvToolbarList_.Selected();
    switch (DecideRemovalStart(static_cast<std::size_t>(count), anyChecked, selected.has_value())) {
        case RemovalStart::nothing: return FlowEnd::declined;
        // It stays checked whatever the answer.
        case RemovalStart::checkSelectedThenAsk: lvToolbarList_.SetChecked(*selected, true); break;
        case RemovalStart::ask: break;
    }

    TForm2b& confirmation = dialogs->Confirmation();
    confirmation.SetMessage(
        language_->ReadString(L"General", L"Question1", L"Are you sure you want to uninstall the toolbar(s)?"));
    confirmation.ShowModal();
    if (flow_.Cancelled()) return FlowEnd::cancelled;
    if (confirmation.Answer == TForm2b::kAnswerNotYes) return FlowEnd::declined;

    std::vector<HeldBrowser> held;
    for (const BrowserToClose& browser : BrowsersFor(CheckedKinds())) {
        if (!AskAboutBrowser(browser, held)) return FlowEnd::cancelled;
    }
    if (!QuarantineRoomAgreed(held)) return flow_.Cancelled() ? FlowEnd::cancelled : FlowEnd::declined;

    flow_.Enter(FlowStage::removing);
    ShowWaitWindow(Handle(), std::wstring(kUninstallingText), *language_);
    WaitWindowGuard guard;
    TApplication& application = TApplication::Instance();
    const int items = lvToolbarList_.Count();
    // One quarantine run keeps what all the checked entries' removals delete.
    Quarantine::RunScope quarantine;
    for (int i = 0; i < items; ++i) {
        if (!lvToolbarList_.Checked(i)) continue;
        TExtension* entry = lvToolbarList_.Entry(i);
        if (!entry) continue;
        if (const std::wstring* reason = HeldReason(held, entry->ExtensionType)) {
            outcomes.push_back({entry->Name, false, false, *reason});
            continue;
        }
        const bool result = entry->Remove();
        const unsigned long error = entry->RemovalError();
        // A reason of the entry's own is the whole story: an administrator
        // would not help with a change refused for the user's rights.
        const std::wstring& reason = entry->RemovalReason();
        outcomes.push_back(
            {entry->Name, RemovalSucceeded(result, error), IsRightsFailure(error) && reason.empty(), reason});
        if (!outcomes.back().removed)
            Logger::Log(L"TForm1.Button1Click: not removed: " + entry->Name + L" (" + std::to_wstring(error) + L")");
        application.ProcessMessages();
    }
    restorable = SavedAnything(quarantine.Get());
    return FlowEnd::completed;
}

void TForm1::ShowCompletion(const std::vector<RemovalOutcome>& outcomes, bool restorable) {
    TSharedDialogs* dialogs = SharedDialogs();
    if (!dialogs) return;
    const std::wstring completed =
        CompletedText(language_->Find(L"General", L"Completed"), language_->Find(L"General", L"Information"));
    TForm2a& information = dialogs->Information();
    information.SetMessage(CompletionMessage(
        completed, outcomes, language_->ReadString(L"General", L"NotRemoved", std::wstring(kNotRemovedDefault)),
        language_->ReadString(L"General", L"NeedsRights", std::wstring(kNeedsRightsDefault)),
        restorable ? language_->ReadString(L"General", L"RestoreLast", std::wstring(kRestoreLastDefault)) + L"\n" +
                         std::wstring(kRestoreCommand)
                   : L""));
    information.ShowModal();
}
