/*
 * Holds the removal flow's decisions as functions of their arguments, and the small state machine
 * that remembers a running flow. Request takes it from idle to asking, Enter moves it on, and Done
 * brings it back to idle and hands over a close that had to wait. Every flow that Request starts
 * must end in Done, or later Uninstall presses stay ignored and closes stay held.
 */
#include "app/RemovalFlow.h"

#include <algorithm>
#include <utility>
#include <vector>

RemovalStart DecideRemovalStart(std::size_t itemCount, bool anyChecked, bool anySelected) noexcept {
    if (itemCount == 0) return RemovalStart::nothing;
    if (anyChecked) return RemovalStart::ask;
    return anySelected ? RemovalStart::checkSelectedThenAsk : RemovalStart::nothing;
}

std::wstring CompletionMessage(const std::wstring& completed, std::span<const RemovalOutcome> outcomes,
                               std::wstring_view notRemoved, std::wstring_view needsRights, std::wstring_view restore) {
    std::wstring names;
    bool rights = false;
    std::vector<std::wstring> reasons;
    for (const RemovalOutcome& outcome : outcomes) {
        if (outcome.removed) continue;
        if (!names.empty()) names += L", ";
        names += outcome.name;
        rights = rights || outcome.rightsFailure;
        // Reasons keep the order in which they first appear; two entries that fail for the same
        // reason share one line.
        if (!outcome.reason.empty() && std::find(reasons.begin(), reasons.end(), outcome.reason) == reasons.end()) {
            reasons.push_back(outcome.reason);
        }
    }
    std::wstring message = completed;
    if (!names.empty()) {
        std::wstring line(notRemoved);
        // Only the first "%s" is replaced, 2 being its length: with A and B failed, "Not removed:
        // %s" becomes "Not removed: A, B". A text without the marker gets the names after a blank,
        // so they are still shown.
        const std::size_t place = line.find(L"%s");
        if (place != std::wstring::npos) line.replace(place, 2, names);
        else line += L" " + names;
        message += L"\n" + line;
        if (rights) message += L"\n" + std::wstring(needsRights);
        for (const std::wstring& reason : reasons) message += L"\n" + reason;
    }
    // Outside the failure block, because a run without failures can also have saved entries.
    if (!restore.empty()) message += L"\n" + std::wstring(restore);
    return message;
}

BrowserStep DecideBrowserStep(ProcessPresence presence) noexcept {
    switch (presence) {
        case ProcessPresence::none: return BrowserStep::goOn;
        case ProcessPresence::background: return BrowserStep::askToEnd;
        // Leaves the switch instead of returning, so a value outside the enum would also end in
        // asking for the browser to be closed.
        case ProcessPresence::shown: break;
    }
    return BrowserStep::askToClose;
}

BrowserHold DecideBrowserHold(bool endConfirmed, bool allEnded) noexcept {
    if (!endConfirmed) return BrowserHold::leftRunning;
    return allEnded ? BrowserHold::none : BrowserHold::notEnded;
}

// The pointer leads into `held`, so it is good only while that array lives unchanged. The first
// match wins.
const std::wstring* HeldReason(std::span<const HeldBrowser> held, TExtensionType kind) noexcept {
    for (const HeldBrowser& browser : held) {
        if (browser.kind == kind) return &browser.reason;
    }
    return nullptr;
}

FlowAnswer DecideFlowRequest(FlowStage stage, FlowRequest request) noexcept {
    // Idle is tested first, so the lines below deal only with a running flow, and the last one
    // only with closes.
    if (stage == FlowStage::idle) return FlowAnswer::run;
    if (request == FlowRequest::uninstall) return FlowAnswer::ignore;
    return stage == FlowStage::asking ? FlowAnswer::cancelFlow : FlowAnswer::hold;
}

bool ShowsCompletion(FlowEnd end) noexcept { return end == FlowEnd::completed; }

bool RescansAfter(FlowEnd end, bool closeHeld) noexcept {
    return (end == FlowEnd::completed || end == FlowEnd::failed) && !closeHeld;
}

FlowAnswer RemovalFlowState::Request(FlowRequest request) noexcept {
    const FlowAnswer answer = DecideFlowRequest(stage_, request);
    switch (answer) {
        case FlowAnswer::run:
            // A close while idle is also answered with `run`, but it starts no flow and leaves the
            // state alone.
            if (request == FlowRequest::uninstall) {
                stage_ = FlowStage::asking;
                cancelled_ = false;
                heldClose_.reset();
            }
            break;
        case FlowAnswer::ignore: break;
        // Falls through so that the close that cancels is remembered too. The stage stays `asking`
        // until the caller sees Cancelled() and calls Done.
        case FlowAnswer::cancelFlow: cancelled_ = true; [[fallthrough]];
        case FlowAnswer::hold:
            // The first close is kept, and only the Close command replaces it: WM_CLOSE and the
            // command, in either order, leave the command.
            if (!heldClose_ || request == FlowRequest::closeCommand) heldClose_ = request;
            break;
    }
    return answer;
}

void RemovalFlowState::Enter(FlowStage stage) noexcept {
    if (stage_ == FlowStage::idle || stage == FlowStage::idle) return;  // only Request starts and Done ends a flow
    stage_ = stage;
}

std::optional<FlowRequest> RemovalFlowState::Done() noexcept {
    stage_ = FlowStage::idle;
    cancelled_ = false;
    // Reading also empties the field, so a close is handed out once. The stage is already idle
    // here, so a request made while carrying it out is answered with `run`.
    return std::exchange(heldClose_, std::nullopt);
}
