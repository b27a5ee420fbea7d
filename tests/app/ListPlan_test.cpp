// The toolbar list's groups, pictures and captions.

#include "app/ListPlan.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace {

// Position and id are separate things: Uninstaller is shown first but has id 2, and Google Chrome
// has id 0 but is shown third. The rows are compared place by place, so two groups that swap
// places fail here even when their ids are right.
TEST(ListPlan, GroupsInDisplayOrderAndEachKindInItsOwn) {
    const auto groups = ListGroups();
    // Stops the test on another count, since the loop below takes its limit from groups and would
    // read past the five expected rows.
    ASSERT_EQ(groups.size(), 5u);
    const std::tuple<int, std::wstring, std::wstring> expected[] = {{2, L"Uninstaller", L"Uninstaller"},
                                                                    {3, L"Internet Explorer", L"InternetExplorer"},
                                                                    {0, L"Google Chrome", L"GoogleChrome"},
                                                                    {4, L"Microsoft Edge", L"MicrosoftEdge"},
                                                                    {1, L"Mozilla Firefox", L"MozillaFirefox"}};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].id, std::get<0>(expected[i]));
        EXPECT_EQ(groups[i].header, std::get<1>(expected[i]));
        EXPECT_EQ(groups[i].key, std::get<2>(expected[i]));
    }
    struct Case {
        TExtensionType kind;
        int group;
    };
    // Gathers the groups given to the five kinds; two kinds sharing one would leave fewer than
    // five in the set.
    std::set<int> used;
    for (Case c : {Case{ttFirefox, 1}, Case{ttChrome, 0}, Case{ttUninstaller, 2}, Case{ttIE, 3}, Case{ttEdge, 4}}) {
        EXPECT_EQ(GroupOf(c.kind), c.group) << c.kind;
        EXPECT_EQ(DefaultPicture(c.kind), c.group) << c.kind;
        used.insert(GroupOf(c.kind));
    }
    EXPECT_EQ(used.size(), 5u);
    EXPECT_EQ(kDefaultPictureCount, 5);
}

TEST(ListPlan, AnEntryShowsItsIconOrItsKindsPicture) {
    struct Case {
        const char* what;
        TExtensionType kind;
        std::optional<int> iconIndex;
        int image;
    };
    // The default pictures take the indexes 0 to 4, so an entry's own icon counts from 5 up. A
    // Chrome entry with 5 keeps 5, while one with 4 falls back to Chrome's picture, 0, and an
    // Internet Explorer entry with -1 gets 3.
    const Case cases[] = {
        {"own icon, the first one appended", ttChrome, 5, 5},
        {"own icon of an Edge extension", ttEdge, 6, 6},
        {"no icon, Edge", ttEdge, std::nullopt, 4},
        {"own icon of a later scan", ttFirefox, 57, 57},
        {"no icon", ttFirefox, std::nullopt, 1},
        {"no icon, program", ttUninstaller, std::nullopt, 2},
        {"the list failed to add it", ttIE, -1, 3},
        {"an index among the defaults is no icon of its own", ttIE, 0, 3},
        {"nor is the last default", ttChrome, 4, 0},
    };
    for (const Case& c : cases) {
        const PlannedItem item = PlanItem(c.kind, c.iconIndex);
        EXPECT_EQ(item.imageIndex, c.image) << c.what;
        EXPECT_EQ(item.groupId, GroupOf(c.kind)) << c.what;
    }
}

TEST(ListPlan, TheTotalHasOneWordingForEveryCount) {
    // The number is put in as it is: 1 gets no singular, and 2000 no thousands separator.
    EXPECT_EQ(TotalCaption(0), L"Total: 0 toolbars found");
    EXPECT_EQ(TotalCaption(1), L"Total: 1 toolbars found");
    EXPECT_EQ(TotalCaption(2000), L"Total: 2000 toolbars found");
}

}  // namespace
