#pragma once
// The decisions of the removal flow that need no window: whether a press of
// Uninstall starts anything, and the message that ends a removal.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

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

// The completion text, then, when some removals failed, a line naming them
// (`notRemoved` with "%s" where the names go, joined by ", "), and one more
// asking for administrator rights when any of them failed for want of rights,
// and each distinct reason an entry gave, once, on a line of its own.
// A removal that failed is never hidden behind "completed".
std::wstring CompletionMessage(const std::wstring& completed, std::span<const RemovalOutcome> outcomes,
                               std::wstring_view notRemoved = kNotRemovedDefault,
                               std::wstring_view needsRights = kNeedsRightsDefault);
