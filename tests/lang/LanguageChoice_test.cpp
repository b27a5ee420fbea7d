#include "lang/LanguageChoice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace {

struct Choice {
    std::int32_t number;
    const wchar_t* file;
};

// XRegistry::ReadInteger gives 0 for a missing value and for one that is no
// DWORD (a text "2", an empty value), so those cases are the 0 row here.
// A DWORD above 0x7FFFFFFF reads as a negative number.
const Choice kChoices[] = {
    {1, L"English.ini"},  {2, L"German.ini"},   {3, L"French.ini"},   {4, L"Spanish.ini"},
    {5, L"Italian.ini"},  {0, L"English.ini"},  {6, L"English.ini"},  {-1, L"English.ini"},
    {-4, L"English.ini"}, {7, L"English.ini"},  {INT_MAX, L"English.ini"}, {INT_MIN, L"English.ini"},
    {0x102, L"English.ini"},
};

class LanguageChoiceTest : public ::testing::TestWithParam<Choice> {};

TEST_P(LanguageChoiceTest, NumberPicksTheFile) {
    EXPECT_EQ(LanguageFileName(GetParam().number), GetParam().file);
}

TEST_P(LanguageChoiceTest, PathIsFolderBackslashFile) {
    EXPECT_EQ(LanguageFilePath(L"C:\\Program Files\\Quillmere", GetParam().number),
              std::wstring(L"C:\\Program Files\\Quillmere\\") + GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Numbers, LanguageChoiceTest, ::testing::ValuesIn(kChoices));

}  // namespace
