// Which run "Undo last removal" puts back.

#include <gtest/gtest.h>

#include <vector>

#include "app/UndoRules.h"

namespace {

// Each row hands ChooseRunToUndo a list of quarantined runs and states the run id it must pick, or
// nullopt when there is nothing to undo. One run id can occur in several entries, one for each
// place that holds part of the run.
TEST(UndoRules, TheNewestRunNotRestoredEverywhereAndReadable) {
    struct Case {
        const char* what;
        std::vector<QuarantinedRun> listed;
        std::optional<std::string> chosen;
    };
    // An entry reads run id, restored, readable, kinds. In the third row 20261218-3 stands between
    // -1 and -2, so taking simply the first or last entry would fail.
    const Case cases[] = {
        {"nothing quarantined", {}, std::nullopt},
        {"all restored", {{"20261218-1", true, true, {ttIE}}, {"20261218-2", true, true, {ttChrome}}}, std::nullopt},
        {"the newest open one",
         {{"20261218-1", false, true, {ttIE}}, {"20261218-3", false, true, {ttIE}}, {"20261218-2", false, true, {ttIE}}},
         "20261218-3"},
        {"a restored newest one is passed over",
         {{"20261218-1", false, true, {ttIE}}, {"20261218-2", true, true, {ttIE}}},
         "20261218-1"},
        {"restored in one place, not in the other: still open",
         {{"20261218-2", true, true, {ttIE}}, {"20261218-2", false, true, {ttUninstaller}}},
         "20261218-2"},
        {"one place unreadable: the run is left alone",
         {{"20261218-1", false, true, {ttIE}}, {"20261218-2", false, false, {}}, {"20261218-2", false, true, {ttIE}}},
         "20261218-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<RunToUndo> chosen = ChooseRunToUndo(c.listed);
        // ASSERT ends the test on a mismatch, so the line below dereferences c.chosen only when it
        // holds a value.
        ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
        if (chosen) EXPECT_EQ(chosen->runId, *c.chosen);
    }
}

TEST(UndoRules, TheKindsOfEveryPlaceOfTheRunDecideTheBrowsersToClose) {
    const std::vector<QuarantinedRun> listed{{"20261218-2", false, true, {ttChrome, ttUninstaller}},
                                             {"20261218-1", false, true, {ttFirefox}},
                                             {"20261218-2", false, true, {ttIE}}};
    const std::optional<RunToUndo> chosen = ChooseRunToUndo(listed);
    ASSERT_TRUE(chosen);
    // Vectors compare in order: the kinds follow the listing, and ttFirefox of the other run stays
    // out.
    EXPECT_EQ(chosen->kinds, (std::vector<TExtensionType>{ttChrome, ttUninstaller, ttIE}));
}

}  // namespace
