/*
 * Turns a language number into one of five INI file names and joins it to a folder.
 */
#include "lang/LanguageChoice.h"

#include <array>

std::wstring LanguageFileName(std::int32_t number) {
    static constexpr std::array<const wchar_t*, 5> names = {L"English.ini", L"German.ini", L"French.ini",
                                                            L"Spanish.ini", L"Italian.ini"};
    // Numbers count from 1, the array from 0: 2 gives names[1], "German.ini", while 0 or 6 gives
    // "English.ini".
    if (number < 1 || number > static_cast<std::int32_t>(names.size())) return names[0];
    return names[static_cast<std::size_t>(number - 1)];
}

std::wstring LanguageFilePath(const std::wstring& folder, std::int32_t number) {
    return folder + L"\\" + LanguageFileName(number);
}
