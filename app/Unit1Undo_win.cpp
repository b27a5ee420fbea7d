// Unit1: TForm1, the main window; its undo of the last removal: the newest
// quarantined removal not yet put back, one confirmation, the browsers its
// entries belong to closed first (as for a removal), the restore behind the
// wait window, what came of it, and a fresh scan.

#include <optional>
#include <string>
#include <vector>

#include "app/SharedDialogs_win.h"
#include "app/UndoRules.h"
#include "app/Unit1_win.h"
#include "catalogue/QuarantineRestore_win.h"
#include "system/Logger.h"
#include "ui/Unit2c_win.h"

namespace {

std::optional<RunToUndo> RunToUndoNow() {
    std::vector<QuarantinedRun> listed;
    for (const Quarantine::RunListing& run : Quarantine::ListRuns()) {
        listed.push_back({run.runId, run.restored, run.error.empty(), run.kinds});
    }
    return ChooseRunToUndo(listed);
}

}  // namespace

void TForm1::RefreshUndo() {
    const HWND link = GetDlgItem(Handle(), kUndoLabel);
    ShowWindow(link, RunToUndoNow() ? SW_SHOWNA : SW_HIDE);
}

void TForm1::UndoClick() {
    std::wstring message;
    RunFlow([&] { return RunUndoFlow(message); },
            [&] {
                if (message.empty()) return;
                TForm2a& information = SharedDialogs()->Information();
                information.SetMessage(message);
                information.ShowModal();
            });
}

FlowEnd TForm1::RunUndoFlow(std::wstring& message) {
    TSharedDialogs* dialogs = SharedDialogs();
    if (!dialogs) {
        Logger::Log(L"TForm1.UndoClick: no information and confirmation windows");
        return FlowEnd::declined;
    }
    const std::optional<RunToUndo> run = RunToUndoNow();
    if (!run) {
        RefreshUndo();
        return FlowEnd::declined;
    }
    TForm2b& confirmation = dialogs->Confirmation();
    confirmation.SetMessage(
        language_->ReadString(L"General", L"UndoQuestion", L"Put back the entries of the last removal?"));
    confirmation.ShowModal();
    if (flow_.Cancelled()) return FlowEnd::cancelled;
    if (confirmation.Answer == TForm2b::kAnswerNotYes) return FlowEnd::declined;

    // A browser left running would write over what comes back: then nothing does.
    std::vector<HeldBrowser> held;
    for (const BrowserToClose& browser : BrowsersFor(run->kinds)) {
        if (!AskAboutBrowser(browser, held)) return FlowEnd::cancelled;
    }
    const std::wstring notRestored =
        language_->ReadString(L"General", L"NotRestored", L"Not everything could be put back:");
    if (!held.empty()) {
        message = notRestored;
        for (const HeldBrowser& browser : held) message += L"\n" + browser.reason;
        return FlowEnd::completed;
    }

    flow_.Enter(FlowStage::removing);
    ShowWaitWindow(Handle(), language_->ReadString(L"General", L"Restoring", L"Putting the entries back..."),
                   *language_);
    WaitWindowGuard guard;
    const Quarantine::RestoreReport report = Quarantine::RestoreRun(run->runId, {}, false);
    for (const std::wstring& line : report.lines) Logger::Log(L"TForm1.UndoClick: " + line);
    if (report.ok) {
        message = language_->ReadString(L"General", L"Restored", L"The entries of the last removal are back.");
    } else {
        message = notRestored;
        for (const std::wstring& line : report.lines) message += L"\n" + line;
    }
    return FlowEnd::completed;
}
