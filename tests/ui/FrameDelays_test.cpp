/*
 * Runs FrameDelays::Milliseconds over a table of delays in hundredths of a second and expects
 * exactly one delay in milliseconds per frame: 5 becomes 50, 0 and 1 become 100, and a list that
 * is too short goes on with its last delay.
 */
#include "ui/FrameDelays.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WaitWindowFrameDelays, EachFrameGetsItsDelayInMilliseconds) {
    using D = std::vector<std::uint32_t>;
    using Ms = std::vector<unsigned>;
    struct Case {
        const char* what;
        D hundredths;
        std::size_t frames;
        Ms ms;
    };
    // The largest 32-bit value guards the multiplication by ten, which would wrap to 4294967286 in
    // 32 bits; the expected answer is 100.
    const Case cases[] = {
        {"one delay per frame", {5, 8, 12}, 3, {50, 80, 120}},
        {"no delay at all", {}, 2, {100, 100}},
        {"0 and 1 are slowed to a tenth of a second", {0, 1, 2}, 3, {100, 100, 20}},
        {"fewer delays than frames: the last one goes on", {4, 7}, 4, {40, 70, 70, 70}},
        {"more delays than frames", {3, 3, 3}, 1, {30}},
        {"a delay of days from a damaged file", {4294967295u}, 1, {100}},
        {"no frames", {5}, 0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameDelays::Milliseconds(c.hundredths, c.frames), c.ms) << c.what;
}

}  // namespace
