#pragma once
// How long each frame of an animated picture stays on screen. A GIF gives its
// delays in hundredths of a second, one per frame; a delay of 0 or 1 is what
// many encoders write for "as fast as you like", and browsers slow such frames
// down to a tenth of a second, as is done here. A picture that gives fewer
// delays than frames (or none) uses the last one it gave for the rest. No
// Windows header.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace FrameDelays {

// The tenth of a second a frame takes when its picture asks for next to none.
inline constexpr unsigned kSlowedMs = 100;

// One delay in milliseconds per frame, from the picture's delays in hundredths
// of a second.
std::vector<unsigned> Milliseconds(const std::vector<std::uint32_t>& hundredths, std::size_t frames);

}  // namespace FrameDelays
