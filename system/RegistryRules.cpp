/*
 * Takes key paths apart and cleans stored text by string work alone.
 */
#include "system/RegistryRules.h"

#include "system/XString.h"

namespace RegistryRules {

std::wstring_view WithoutLeadingBackslash(std::wstring_view path) noexcept {
    if (!path.empty() && path.front() == L'\\') path.remove_prefix(1);
    return path;
}

std::optional<ParentAndName> SplitForDelete64(std::wstring_view path) {
    if (path.empty()) return std::nullopt;
    if (path.back() == L'\\') path.remove_suffix(1);
    size_t slash = path.rfind(L'\\');
    if (slash == std::wstring_view::npos) return std::nullopt;
    return ParentAndName{std::wstring(path.substr(0, slash)), std::wstring(path.substr(slash + 1))};
}

std::wstring CleanText(std::wstring_view stored) { return XString::Trim(XString::CutAtNul(stored)); }

}  // namespace RegistryRules
