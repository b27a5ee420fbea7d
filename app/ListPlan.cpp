/*
 * Turns an entry's kind into its group and picture. The Chromium browsers come from a shared table
 * that both lookups ask first, and the remaining kinds are fixed cases here. An entry's own icon
 * takes precedence over the default picture.
 */
#include "app/ListPlan.h"

#include <vector>

#include "catalogue/ChromiumBrowsers.h"

std::span<const ListGroup> ListGroups() {
    // Built once, at the first call, and kept, so the returned span stays valid. The order is for
    // display and does not follow the ids: 2, 3, the Chromium groups, then 1.
    static const std::vector<ListGroup> kGroups = [] {
        std::vector<ListGroup> groups{{2, L"Uninstaller", L"Uninstaller"},
                                      {3, L"InternetExplorer", L"Internet Explorer"}};
        for (const ChromiumBrowser& browser : ChromiumBrowsers())
            groups.push_back({browser.group, browser.groupKey, browser.name});
        groups.push_back({1, L"MozillaFirefox", L"Mozilla Firefox"});
        return groups;
    }();
    return kGroups;
}

int GroupOf(TExtensionType kind) noexcept {
    if (const ChromiumBrowser* browser = FindChromiumBrowser(kind)) return browser->group;
    switch (kind) {
        case ttFirefox: return 1;
        case ttUninstaller: return 2;
        case ttIE: return 3;
        // A kind neither in the table nor listed above joins the uninstaller group.
        default: return 2;
    }
}

int DefaultPicture(TExtensionType kind) noexcept {
    if (const ChromiumBrowser* browser = FindChromiumBrowser(kind)) return browser->picture;
    return GroupOf(kind);
}

// With five default pictures, an `iconIndex` of 5 or 7 is used as it is, while 4, -1 or nullopt
// gives the kind's default.
PlannedItem PlanItem(TExtensionType kind, std::optional<int> iconIndex) noexcept {
    const int group = GroupOf(kind);
    // Appended icons follow the defaults; anything else is no picture of the
    // entry's own.
    if (iconIndex && *iconIndex >= kDefaultPictureCount) return {group, *iconIndex};
    return {group, DefaultPicture(kind)};
}

std::wstring TotalCaption(std::size_t count) { return L"Total: " + std::to_wstring(count) + L" toolbars found"; }
