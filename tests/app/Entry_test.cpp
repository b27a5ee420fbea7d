/*
 * Checks the two decisions Entry makes from plain values: whether the arguments ask for a
 * report-only run, and whether a window message is a restore request.
 */
#include "app/Entry.h"

#include <gtest/gtest.h>

using Arguments = std::vector<std::wstring>;

// The match is exact, including case and trailing blanks, and arguments after the first don't
// matter.
TEST(Entry, OnlyTheExactSwitchInFirstPlaceIsReportOnly) {
    struct Case {
        Arguments arguments;
        bool reportOnly;
    } cases[] = {
        {{L"/uninstall"}, true},
        {{L"/uninstall", L"/anything"}, true},
        {{}, false},
        {{L""}, false},
        {{L"/UNINSTALL"}, false},
        {{L"/Uninstall"}, false},
        {{L"-uninstall"}, false},
        {{L"/uninstall "}, false},
        {{L"/uninstallx"}, false},
        {{L"x", L"/uninstall"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Entry::IsReportOnly(c.arguments), c.reportOnly)
            << (c.arguments.empty() ? "(none)" : std::string(c.arguments[0].begin(), c.arguments[0].end()));
    }
}

TEST(Entry, RestoreRequestNeedsTheMessageAndTheCode) {
    // Lies in the 0xC000 to 0xFFFF range that RegisterWindowMessage uses.
    const unsigned registered = 0xC123;
    EXPECT_TRUE(Entry::IsRestoreRequest(registered, 1125, registered));
    EXPECT_FALSE(Entry::IsRestoreRequest(registered, 1124, registered));
    EXPECT_FALSE(Entry::IsRestoreRequest(registered, 0, registered));
    EXPECT_FALSE(Entry::IsRestoreRequest(registered + 1, 1125, registered));
    // Equal numbers aren't enough here, as 0 is what a failed registration returns.
    EXPECT_FALSE(Entry::IsRestoreRequest(0, 1125, 0));  // never registered
    EXPECT_EQ(Entry::kRestoreCode, 0x465u);
}
