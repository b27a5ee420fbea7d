#pragma once
// The decisions of the removal flow that need no window: whether a press of
// Uninstall starts anything, what a close or a second press does while a
// flow runs, what follows each answer about a running browser, what follows
// its end, and the message that ends a removal.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/ExtensionType.h"
#include "system/ProcessRules.h"

enum class RemovalStart {
    nothing,              // an empty list, or nothing checked and nothing selected
    ask,                  // something is checked
    checkSelectedThenAsk  // nothing checked: the selected item is checked first, and stays so
};

RemovalStart DecideRemovalStart(std::size_t itemCount, bool anyChecked, bool anySelected) noexcept;

struct RemovalOutcome {
    std::wstring name;
    bool removed = false;
    bool rightsFailure = false;
    std::wstring reason;  // the entry's own words on why, when it has them
};

inline constexpr std::wstring_view kNotRemovedDefault = L"Not removed: %s";
inline constexpr std::wstring_view kNeedsRightsDefault = L"Quillmere needs administrator rights to remove them.";
// The restore line: its words, then the command on a line of its own, never
// broken at its blanks or hyphens.
inline constexpr std::wstring_view kRestoreLastDefault = L"To restore the removed entries:";
inline constexpr std::wstring_view kRestoreCommand = L"quillmere-cli restore --last";
// The question when the quarantine's volume lacks the room (see Quarantine::SpaceQuestion).
inline constexpr std::wstring_view kQuarantineFullDefault =
    L"Not enough free space to save the entries before removing them: %needed MB needed, %free MB free. "
    L"Remove them anyway?";

// The completion text, then, when some removals failed, a line naming them
// (`notRemoved` with "%s" where the names go, joined by ", "), and one more
// asking for administrator rights when any of them failed for want of rights,
// and each distinct reason an entry gave, once, on a line of its own.
// A removal that failed is never hidden behind "completed". Last, when the
// run saved anything into the quarantine, `restore`: how to put it back
// (empty: nothing was saved).
std::wstring CompletionMessage(const std::wstring& completed, std::span<const RemovalOutcome> outcomes,
                               std::wstring_view notRemoved = kNotRemovedDefault,
                               std::wstring_view needsRights = kNeedsRightsDefault, std::wstring_view restore = {});

// What the flow does next about a browser whose entries are checked, by what
// runs of it in the user's session.
enum class BrowserStep {
    goOn,        // nothing of it runs: its entries may go
    askToClose,  // a window of it shows: ask for it to be closed, then look again
    askToEnd,    // it runs without a window: ask whether to end its processes
};
BrowserStep DecideBrowserStep(ProcessPresence presence) noexcept;

// Whether a browser asked about in the background keeps its entries, and why.
enum class BrowserHold {
    none,         // Yes, and every process of it ended: its entries go
    leftRunning,  // No: it runs on, and would write the entries back
    notEnded,     // Yes, but some of its processes still run
};
BrowserHold DecideBrowserHold(bool endConfirmed, bool allEnded) noexcept;

// The browsers whose entries stay in this flow, each with the reason the end
// message gives; every other kind's entries go on.
struct HeldBrowser {
    TExtensionType kind;
    std::wstring reason;
};
// The reason an entry of that kind stays, or null when it may go.
const std::wstring* HeldReason(std::span<const HeldBrowser> held, TExtensionType kind) noexcept;

// Where the one removal flow of the main window stands. While it runs, the
// window holds the entries it removes and the language it speaks: closing it
// then would free both under the flow's feet.
enum class FlowStage {
    idle,       // no flow
    asking,     // the confirmation and the wait for browsers: nothing removed yet
    removing,   // the entries removing themselves, their uninstallers running
    finishing,  // the end message or error report, and the fresh scan
};

enum class FlowRequest {
    uninstall,     // the Uninstall button or a double click
    closeCommand,  // the Close buttons (which may show the promotion first)
    closeMessage,  // WM_CLOSE: the task bar, the setup program, Alt+F4
};

enum class FlowAnswer {
    run,         // no flow runs: do as asked now
    ignore,      // an Uninstall press while a flow runs: never a second flow
    hold,        // a close once removing has begun: carried out when the flow ends
    cancelFlow,  // a close before anything is removed: the flow ends, then the close is carried out
};

FlowAnswer DecideFlowRequest(FlowStage stage, FlowRequest request) noexcept;

enum class FlowEnd {
    declined,   // No in the confirmation
    cancelled,  // a close before anything was removed
    completed,  // every checked entry was asked to remove itself
    failed,     // an error came out of a removal and was reported
};

// The completion message follows only a flow that went through its entries.
bool ShowsCompletion(FlowEnd end) noexcept;
// The list is scanned again after any flow that may have removed something,
// unless the window is about to close anyway.
bool RescansAfter(FlowEnd end, bool closeHeld) noexcept;

// The flow's state: one per main window. The window asks it about every
// Uninstall press and every close, and tells it where the flow stands.
class RemovalFlowState {
public:
    FlowStage Stage() const noexcept { return stage_; }

    // The answer to a request; starting a flow moves to `asking`, and a close
    // that is held or ends the flow is remembered (the Close command over a
    // bare WM_CLOSE, as it asks for more).
    FlowAnswer Request(FlowRequest request) noexcept;

    // Moves on to removing (from asking) or to finishing.
    void Enter(FlowStage stage) noexcept;

    // Whether a close ended the flow while it was asking.
    bool Cancelled() const noexcept { return cancelled_; }
    bool CloseHeld() const noexcept { return heldClose_.has_value(); }

    // The flow is over: back to idle; the close to carry out now, if one came.
    std::optional<FlowRequest> Done() noexcept;

private:
    FlowStage stage_ = FlowStage::idle;
    bool cancelled_ = false;
    std::optional<FlowRequest> heldClose_;
};
