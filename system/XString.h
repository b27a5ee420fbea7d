#pragma once
// Small text helpers shared by every part of the program.

#include <string>
#include <string_view>

class XString {
public:
    // Removes every character with a code of 32 or below (blanks and control
    // characters) from both ends.
    static std::wstring Trim(std::wstring_view text);

    // The text up to its first NUL character, or all of it when it has none.
    static std::wstring_view CutAtNul(std::wstring_view text) noexcept;

    // UTF-16 (or UTF-32 where wchar_t is 32 bits) to UTF-8 and back. Unpaired
    // surrogates and malformed UTF-8 become U+FFFD.
    static std::string ToUtf8(std::wstring_view text);
    static std::wstring FromUtf8(std::string_view text);
};
