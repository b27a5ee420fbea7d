#include "system/FileRules.h"

#include "system/XString.h"

namespace FileRules {

bool IsNetworkPath(std::wstring_view path) noexcept { return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\'; }

std::wstring ShellPathList(std::wstring_view path) {
    if (!path.empty() && path.back() == L'\\') path.remove_suffix(1);
    std::wstring list(path);
    list.append(2, L'\0');
    return list;
}

std::wstring LowerExtension(std::wstring_view path) {
    size_t dot = path.rfind(L'.');
    if (dot == std::wstring_view::npos) return {};
    size_t separator = path.find_last_of(L"\\/:");
    if (separator != std::wstring_view::npos && separator > dot) return {};
    return XString::AsciiLower(path.substr(dot));
}

}  // namespace FileRules
