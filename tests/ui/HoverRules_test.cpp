/*
 * Gives HoverRules::AfterMove the lit flags, the flags for what may light and the index under the
 * mouse, and compares the whole new set of lit flags. A button that may light ends up as the only
 * lit one, and the background puts the lit one out. A button that may not light, or an index past
 * the end, leaves the flags as they were.
 */
#include "ui/HoverRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(HoverRules, TheButtonUnderTheMouseLightsAndTheOthersGoBack) {
    using V = std::vector<bool>;
    const V allCan{true, true, true};
    struct Case {
        const char* what;
        V lit;
        V canLight;
        // Counts from 0, so the "button 2" of a case name is index 1; no value means the
        // background.
        std::optional<std::size_t> over;
        V after;
    };
    const Case cases[] = {
        {"onto a button from the background", {false, false, false}, allCan, 1, {false, true, false}},
        {"from button 1 straight onto button 2", {true, false, false}, allCan, 1, {false, true, false}},
        {"on along a lit button", {false, true, false}, allCan, 1, {false, true, false}},
        {"onto the background", {false, true, false}, allCan, std::nullopt, {false, false, false}},
        {"onto the background, nothing lit", {false, false, false}, allCan, std::nullopt, {false, false, false}},
        {"onto a button that may not light", {false, true, false}, {false, true, true}, 0, {false, true, false}},
        {"past the last button", {true, false, false}, allCan, 3, {true, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HoverRules::AfterMove(c.lit, c.canLight, c.over), c.after) << c.what;
    }
}

}  // namespace
