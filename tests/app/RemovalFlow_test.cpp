// When a press of Uninstall starts a removal, what a close or a second press
// does while one runs, and what the end says.

#include "app/RemovalFlow.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// The selection matters only when the list has items and none is checked. With three items a
// checked one gives ask whether or not another is selected, while a selection alone gives
// checkSelectedThenAsk. With no items the answer is nothing even when both flags are set, so flags
// left over from a fuller list cannot start a removal.
TEST(RemovalFlow, StartsWithACheckedItemOrChecksTheSelectedOne) {
    struct Case {
        std::size_t items;
        bool checked, selected;
        RemovalStart start;
    };
    const Case cases[] = {
        {0, false, false, RemovalStart::nothing},
        {0, true, true, RemovalStart::nothing},
        {3, false, false, RemovalStart::nothing},
        {3, true, false, RemovalStart::ask},
        {3, true, true, RemovalStart::ask},
        {3, false, true, RemovalStart::checkSelectedThenAsk},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideRemovalStart(c.items, c.checked, c.selected), c.start)
            << c.items << " items, checked " << c.checked << ", selected " << c.selected;
    }
}

// The message is built in a fixed order: the completion text, the names not removed joined by
// commas, the rights line if a failed entry needs rights, each different reason once, and the
// restore line. An outcome's braces read name, removed, needs rights and an optional reason.
TEST(RemovalFlow, TheEndNamesWhatCouldNotBeRemoved) {
    const std::wstring done = L"The operation was completed.";
    struct Case {
        const char* what;
        std::vector<RemovalOutcome> outcomes;
        std::wstring message;
        // Rows that leave this out pass an empty text, and then the expected message has no line
        // for it, not even a line break.
        std::wstring restore = {};  // the line when the run saved anything
    };
    // Taken from the default text itself, so a new wording there needs no change in the rows
    // below.
    const std::wstring restore = std::wstring(kRestoreLastDefault);
    const Case cases[] = {
        {"all removed", {{L"A", true, false}, {L"B", true, false}}, done},
        {"none tried", {}, done},
        {"one failed", {{L"A", true, false}, {L"Bar", false, false}}, done + L"\nNot removed: Bar"},
        {"two failed, one for rights",
         {{L"Bar", false, false}, {L"Baz", false, true}, {L"C", true, false}},
         done + L"\nNot removed: Bar, Baz\nQuillmere needs administrator rights to remove them."},
        {"refused for want of the user's rights: the reason, once",
         {{L"Bar", false, false, L"start Quillmere from your desktop"},
          {L"Baz", false, false, L"start Quillmere from your desktop"},
          {L"Qux", false, false, L"cannot be removed with your rights: c:\\x"}},
         done + L"\nNot removed: Bar, Baz, Qux\nstart Quillmere from your desktop\n"
                L"cannot be removed with your rights: c:\\x"},
        {"a removed entry's reason is not shown", {{L"A", true, false, L"start Quillmere from your desktop"}}, done},
        // What was saved can be put back: said last, after every failure.
        {"all removed and saved", {{L"A", true, false}}, done + L"\n" + restore, restore},
        {"some saved, the others failed for rights and a reason",
         {{L"A", true, false}, {L"Bar", false, true}, {L"Baz", false, false, L"start Quillmere from your desktop"}},
         done + L"\nNot removed: Bar, Baz\nQuillmere needs administrator rights to remove them.\n"
                L"start Quillmere from your desktop\n" + restore,
         restore},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompletionMessage(done, c.outcomes, kNotRemovedDefault, kNeedsRightsDefault, c.restore), c.message)
            << c.what;
    }

    // Here the translated texts are passed and the restore line is left out. The names go in at
    // %s, so "Nicht entfernt: %s" with Bar gives "Nicht entfernt: Bar".
    const std::vector<RemovalOutcome> failed{{L"Bar", false, true}};
    EXPECT_EQ(CompletionMessage(L"Fertig.", failed, L"Nicht entfernt: %s", L"Adminrechte nötig."),
              L"Fertig.\nNicht entfernt: Bar\nAdminrechte nötig.");
    // A translated line without a place for the names still names them.
    EXPECT_EQ(CompletionMessage(L"Done.", failed, L"Not removed:", L"Rights."), L"Done.\nNot removed: Bar\nRights.");
    // A name is text, never a place for another.
    const std::vector<RemovalOutcome> odd{{L"%s", false, false}};
    // The name must go in once and not be searched again for %s; otherwise an entry called %s
    // would be replaced by something else or vanish from the message.
    EXPECT_EQ(CompletionMessage(L"Done.", odd), L"Done.\nNot removed: %s");
}

// A browser with a window is asked to be closed, one in the background is
// asked about its processes; only No or an end that failed keeps its entries.
TEST(RemovalFlow, WhatFollowsEachAnswerAboutARunningBrowser) {
    // Only a browser with no process lets the flow go on without a question.
    EXPECT_EQ(DecideBrowserStep(ProcessPresence::none), BrowserStep::goOn);
    EXPECT_EQ(DecideBrowserStep(ProcessPresence::shown), BrowserStep::askToClose);
    EXPECT_EQ(DecideBrowserStep(ProcessPresence::background), BrowserStep::askToEnd);

    // The confirmation is weighed first: without it the hold is leftRunning in both rows, and
    // allEnded matters only after a Yes.
    struct Case {
        bool endConfirmed, allEnded;
        BrowserHold hold;
    };
    const Case cases[] = {
        {true, true, BrowserHold::none},
        {true, false, BrowserHold::notEnded},
        {false, false, BrowserHold::leftRunning},
        {false, true, BrowserHold::leftRunning},  // nothing is ended after No, whatever else says so
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecideBrowserHold(c.endConfirmed, c.allEnded), c.hold)
            << "Yes " << c.endConfirmed << ", all ended " << c.allEnded;
    }
}

// A browser left running keeps its own entries, named in the end message
// with the reason once; the other kinds' entries go on.
TEST(RemovalFlow, AHeldBrowserKeepsOnlyItsOwnEntries) {
    // A held browser pairs a kind of entry with the reason shown for it, so one question answered
    // with No covers all entries of that kind.
    const std::vector<HeldBrowser> held{{ttChrome, L"Google Chrome is still running."}};
    struct Entry {
        const wchar_t* name;
        TExtensionType kind;
        bool held;
    };
    // The two Chrome entries stand apart, with other kinds between them, to show that the lookup
    // goes by kind and not by position, and that their shared reason is still written once.
    const Entry entries[] = {
        {L"Chrome Bar", ttChrome, true},     {L"Program", ttUninstaller, false}, {L"IE Bar", ttIE, false},
        {L"Firefox Bar", ttFirefox, false},  {L"Other Chrome Bar", ttChrome, true},
    };
    std::vector<RemovalOutcome> outcomes;
    for (const Entry& entry : entries) {
        // A null pointer means the kind is not held and the entry may be removed; otherwise the
        // pointer leads to the reason.
        const std::wstring* reason = HeldReason(held, entry.kind);
        EXPECT_EQ(reason != nullptr, entry.held) << entry.name;
        // Needs rights stays false for a held entry: the browser is what kept it, so the message
        // must give that reason and not the line about administrator rights.
        if (reason) outcomes.push_back({entry.name, false, false, *reason});
        else outcomes.push_back({entry.name, true, false});
    }
    EXPECT_EQ(CompletionMessage(L"Done.", outcomes),
              L"Done.\nNot removed: Chrome Bar, Other Chrome Bar\nGoogle Chrome is still running.");
    // With no browser held, even a browser's own entries are free to go.
    EXPECT_EQ(HeldReason({}, ttChrome), nullptr);
}

// The rows cover every pairing of the four stages with the three requests. A close cancels only
// while asking, when nothing has been removed yet; from removing on it is held until the end. A
// new stage or request needs its own rows, since nothing here checks that the table is complete.
TEST(RemovalFlow, RequestsInEachStage) {
    using enum FlowStage;
    using enum FlowRequest;
    struct Case {
        FlowStage stage;
        FlowRequest request;
        FlowAnswer answer;
    };
    const Case cases[] = {
        {idle, uninstall, FlowAnswer::run},           {idle, closeCommand, FlowAnswer::run},
        {idle, closeMessage, FlowAnswer::run},        {asking, uninstall, FlowAnswer::ignore},
        {asking, closeCommand, FlowAnswer::cancelFlow}, {asking, closeMessage, FlowAnswer::cancelFlow},
        {removing, uninstall, FlowAnswer::ignore},    {removing, closeCommand, FlowAnswer::hold},
        {removing, closeMessage, FlowAnswer::hold},   {finishing, uninstall, FlowAnswer::ignore},
        {finishing, closeCommand, FlowAnswer::hold},  {finishing, closeMessage, FlowAnswer::hold},
    };
    for (const Case& c : cases) {
        // Scoped enums have no stream output of their own, so the casts give a failure message its
        // numbers.
        EXPECT_EQ(DecideFlowRequest(c.stage, c.request), c.answer)
            << "stage " << static_cast<int>(c.stage) << ", request " << static_cast<int>(c.request);
    }
}

// Only a completed flow shows the completion, but a failed one rescans too, because it may have
// removed something before it failed. A held close drops the rescan in both cases, as the list is
// about to go away with the program. A cancelled flow appears only with a close held, since a
// close is what cancels it.
TEST(RemovalFlow, WhatFollowsTheEnd) {
    struct Case {
        FlowEnd end;
        bool closeHeld, completion, rescan;
    };
    const Case cases[] = {
        {FlowEnd::declined, false, false, false},  {FlowEnd::declined, true, false, false},
        {FlowEnd::cancelled, true, false, false},  {FlowEnd::completed, false, true, true},
        {FlowEnd::completed, true, true, false},   {FlowEnd::failed, false, false, true},
        {FlowEnd::failed, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "end " << static_cast<int>(c.end) << ", close held " << c.closeHeld);
        EXPECT_EQ(ShowsCompletion(c.end), c.completion);
        EXPECT_EQ(RescansAfter(c.end, c.closeHeld), c.rescan);
    }
}

// Whole flows as the window drives them: each step a request or a move, and
// what the state says after it.
TEST(RemovalFlow, TheStateThroughWholeFlows) {
    // A step is read by its first field. {uninstall} is a request expected to run, and {{},
    // FlowStage::removing} has no request and so is a move. In {closeMessage, {},
    // FlowAnswer::hold} the middle braces only fill the unused stage to reach the answer.
    struct Step {
        std::optional<FlowRequest> request;  // else a move to `enter`
        FlowStage enter = FlowStage::idle;
        FlowAnswer answer = FlowAnswer::run;
    };
    // Both results are read after the last step: whether a close cancelled the flow, and which
    // close is still to be carried out, empty if none came.
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool cancelled;
        std::optional<FlowRequest> closeAtEnd;
    };
    using enum FlowRequest;
    const Case cases[] = {
        {"a flow with no close", {{uninstall}, {{}, FlowStage::removing}, {{}, FlowStage::finishing}}, false, {}},
        {"a close in the browser wait ends it",
         {{uninstall}, {closeMessage, {}, FlowAnswer::cancelFlow}, {uninstall, {}, FlowAnswer::ignore}}, true,
         closeMessage},
        {"a close while removing is held",
         {{uninstall}, {{}, FlowStage::removing}, {closeMessage, {}, FlowAnswer::hold}, {{}, FlowStage::finishing}},
         false, closeMessage},
        {"the Close command wins over a bare close",
         {{uninstall}, {{}, FlowStage::removing}, {closeMessage, {}, FlowAnswer::hold},
          {closeCommand, {}, FlowAnswer::hold}, {closeMessage, {}, FlowAnswer::hold}},
         false, closeCommand},
        {"a second press starts nothing",
         {{uninstall}, {uninstall, {}, FlowAnswer::ignore}, {{}, FlowStage::removing},
          {uninstall, {}, FlowAnswer::ignore}},
         false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovalFlowState flow;
        for (const Step& step : c.steps) {
            if (step.request) {
                // Request changes the state as well as answering. The first uninstall leaves idle,
                // which is why a second one in the same flow is ignored.
                EXPECT_EQ(flow.Request(*step.request), step.answer);
            } else {
                flow.Enter(step.enter);
                EXPECT_EQ(flow.Stage(), step.enter);
            }
        }
        // Cancelled and CloseHeld must be read before Done, which hands over the held close and
        // resets the state.
        EXPECT_EQ(flow.Cancelled(), c.cancelled);
        EXPECT_EQ(flow.CloseHeld(), c.closeAtEnd.has_value());
        // In the row with a message, a command and another message, Done gives closeCommand: a
        // later bare close does not replace the stronger request.
        EXPECT_EQ(flow.Done(), c.closeAtEnd);
        EXPECT_EQ(flow.Stage(), FlowStage::idle);
        EXPECT_FALSE(flow.Cancelled());
        EXPECT_FALSE(flow.CloseHeld());
        // Idle again: a close is carried out at once, and a press starts a new flow.
        EXPECT_EQ(flow.Request(closeMessage), FlowAnswer::run);
        // A close answered with run is not kept as well; if it were, the next flow would end with
        // a close that was already carried out.
        EXPECT_FALSE(flow.CloseHeld());
    }
}

TEST(RemovalFlow, OnlyARequestStartsAFlow) {
    RemovalFlowState flow;
    // Enter does nothing while idle. If it moved the stage, the close below would be held for a
    // flow that nobody started and that would never end.
    flow.Enter(FlowStage::removing);
    EXPECT_EQ(flow.Stage(), FlowStage::idle);
    EXPECT_EQ(flow.Request(FlowRequest::closeCommand), FlowAnswer::run);
    // Done without a flow is harmless and has no close to hand over.
    EXPECT_EQ(flow.Done(), std::nullopt);
}

}  // namespace
