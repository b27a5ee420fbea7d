#include "app/ListPlan.h"

std::span<const ListGroup> ListGroups() {
    static constexpr ListGroup kGroups[] = {
        {2, L"Uninstaller"},
        {3, L"Internet Explorer"},
        {0, L"Google Chrome"},
        {1, L"Mozilla Firefox"},
    };
    return kGroups;
}

int GroupOf(TExtensionType kind) noexcept {
    switch (kind) {
        case ttFirefox: return 1;
        case ttChrome: return 0;
        case ttUninstaller: return 2;
        case ttIE: return 3;
    }
    return 2;
}

int DefaultPicture(TExtensionType kind) noexcept { return GroupOf(kind); }

PlannedItem PlanItem(TExtensionType kind, std::optional<int> iconIndex) noexcept {
    const int group = GroupOf(kind);
    // Appended icons follow the defaults; anything else is no picture of the
    // entry's own.
    if (iconIndex && *iconIndex >= kDefaultPictureCount) return {group, *iconIndex};
    return {group, DefaultPicture(kind)};
}

std::wstring TotalCaption(std::size_t count) { return L"Total: " + std::to_wstring(count) + L" toolbars found"; }
