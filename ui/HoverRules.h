#pragma once
// Which picture buttons of a window are lit (show their B picture) after the
// mouse moves. Over a button that is not lit: every button goes back to normal
// and that one lights up; over a lit one, or one that may not light up (it is
// disabled), nothing changes; over the background every button goes back to
// normal. Nothing else puts a button back: leaving the window straight from a
// button leaves it lit.

#include <cstddef>
#include <optional>
#include <vector>

namespace HoverRules {

// `lit` and `canLight` hold one entry per button; `over` is the button under
// the mouse, or none for the background.
std::vector<bool> AfterMove(const std::vector<bool>& lit, const std::vector<bool>& canLight,
                            std::optional<std::size_t> over);

}  // namespace HoverRules
