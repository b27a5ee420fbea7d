#pragma once
// Which language file a run reads. The number is the "Language" value under
// HKEY_CURRENT_USER "\SOFTWARE\Tessaline\" as XRegistry::ReadInteger gives it:
// a missing key or value, and a value that is no DWORD, already arrive as 0.
// Anything outside 1 to 5 means English, so an unexpected value never leaves
// the program without a file name.

#include <cstdint>
#include <string>

// The file name for a language number: "English.ini" unless 2 to 5 pick another.
std::wstring LanguageFileName(std::int32_t number);

// The full path of the language file: the program's folder (without a trailing
// backslash), a backslash and the file name for the number.
std::wstring LanguageFilePath(const std::wstring& folder, std::int32_t number);
