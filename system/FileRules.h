#pragma once
// Path rules of the file helpers.

#include <string>
#include <string_view>

namespace FileRules {

// Paths beginning with two backslashes name network places; the file helpers
// refuse them before any file access.
bool IsNetworkPath(std::wstring_view path) noexcept;

// The list of one path that the shell's file operations take: the path
// without one trailing "\", then two NUL characters. Any length.
std::wstring ShellPathList(std::wstring_view path);

// The extension with its dot, ASCII letters lower-cased ("" when there is none).
std::wstring LowerExtension(std::wstring_view path);

}  // namespace FileRules
