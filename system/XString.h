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

    // The text without its first count characters: all of it for a count
    // below 1, nothing when it is not longer than count.
    static std::wstring DeleteLeft(std::wstring_view text, int count);

    // Appends "\" unless the text is empty or already ends with one.
    static void AddBackslash(std::wstring& text);

    // Every CR LF pair becomes one blank; a CR or LF alone stays.
    static std::wstring ReplaceLineBreaks(std::wstring_view text);

    // ASCII letters in lower case; everything else as it is.
    static std::wstring AsciiLower(std::wstring_view text);

    // UTF-16 (or UTF-32 where wchar_t is 32 bits) to UTF-8 and back. Unpaired
    // surrogates and malformed UTF-8 become U+FFFD.
    static std::string ToUtf8(std::wstring_view text);
    static std::wstring FromUtf8(std::string_view text);

    // UTF-16 code units (as files hold them) to wide text and back; unpaired
    // surrogates become U+FFFD.
    static std::wstring FromUtf16(std::u16string_view units);
    static std::u16string ToUtf16(std::wstring_view text);
};
