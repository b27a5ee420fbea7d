#pragma once
// The kinds of catalogue entry, in their declaration order (the list groups
// follow these values).

#include <string_view>

enum TExtensionType { ttFirefox = 0, ttChrome = 1, ttUninstaller = 2, ttIE = 3, ttEdge = 4 };

// The kind's name in the scan command line's output: "firefox", "chrome",
// "uninstaller", "ie" or "edge".
std::string_view KindName(TExtensionType type) noexcept;
