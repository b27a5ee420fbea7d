/*
 * Works out the lit buttons after a mouse move as a new list, leaving the caller's lists
 * untouched.
 */
#include "ui/HoverRules.h"

namespace HoverRules {

std::vector<bool> AfterMove(const std::vector<bool>& lit, const std::vector<bool>& canLight,
                            std::optional<std::size_t> over) {
    if (!over) return std::vector<bool>(lit.size(), false);
    const std::size_t button = *over;
    // An index past the end of either list changes nothing.
    if (button >= lit.size() || lit[button]) return lit;
    if (button >= canLight.size() || !canLight[button]) return lit;
    std::vector<bool> after(lit.size(), false);
    after[button] = true;
    return after;
}

}  // namespace HoverRules
