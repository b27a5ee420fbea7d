/*
 * Turns an entry's kind into its output name; a value outside the named kinds gives "unknown".
 */
#include "catalogue/ExtensionType.h"

std::string_view KindName(TExtensionType type) noexcept {
    switch (type) {
        case ttFirefox: return "firefox";
        case ttChrome: return "chrome";
        case ttUninstaller: return "uninstaller";
        case ttIE: return "ie";
        case ttEdge: return "edge";
    }
    return "unknown";
}
