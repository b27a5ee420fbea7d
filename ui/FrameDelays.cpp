#include "ui/FrameDelays.h"

namespace FrameDelays {

namespace {
// Above this a frame would stand for days: a damaged file, shown at the
// slowed rate instead.
constexpr std::uint32_t kLongestHundredths = 60 * 100;
}  // namespace

std::vector<unsigned> Milliseconds(const std::vector<std::uint32_t>& hundredths, std::size_t frames) {
    std::vector<unsigned> delays;
    delays.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        std::uint32_t given = 0;
        if (i < hundredths.size())
            given = hundredths[i];
        else if (!hundredths.empty())
            given = hundredths.back();
        delays.push_back(given <= 1 || given > kLongestHundredths ? kSlowedMs : static_cast<unsigned>(given) * 10);
    }
    return delays;
}

}  // namespace FrameDelays
