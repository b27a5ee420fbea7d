/*
 * Checks the pure parts of registry access, with no registry touched: the access masks for each
 * view, the cutting of key paths and the cleaning of stored text. Expected masks are written as
 * numbers, so a changed constant shows up here.
 */
#include "system/RegistryRules.h"

#include <gtest/gtest.h>

using namespace RegistryRules;

TEST(RegistryRules, MasksOfEachView) {
    EXPECT_EQ(Mask(kKeyAllAccess, false), 0xF003Fu);
    // The 64-bit view adds the bit 0x0100, KEY_WOW64_64KEY: 0xF003F becomes 0xF013F.
    EXPECT_EQ(Mask(kKeyAllAccess, true), 0xF013Fu);
    EXPECT_EQ(Mask(kKeyRead, false), 0x20019u);
    EXPECT_EQ(Mask(kKeyRead, true), 0x20119u);
    EXPECT_EQ(Mask(kKeyProbe, false), 0x20009u);
    EXPECT_EQ(Mask(kKeyProbe, true), 0x20109u);
    EXPECT_EQ(Mask(kKeyQueryValue, true), 0x0101u);
    EXPECT_EQ(std::size(kReadFallbacks), 3u);
    // The order runs from the widest rights to the narrowest; each step asks for less than the one
    // before.
    EXPECT_EQ(kReadFallbacks[0], kKeyRead);
    EXPECT_EQ(kReadFallbacks[1], kKeyProbe);
    EXPECT_EQ(kReadFallbacks[2], kKeyQueryValue);
}

TEST(RegistryRules, OnlyWritesAndDeletesAskForFullAccess) {
    EXPECT_EQ(Mask(kListAccess, false), 0x20019u);
    EXPECT_EQ(Mask(kListAccess, true), 0x20119u);
    EXPECT_EQ(kWriteAccess, 0xF003Fu);
    EXPECT_EQ(Mask(kDeleteAccess, true), 0xF013Fu);
}

TEST(RegistryRules, OnlyOneLeadingBackslashIsDropped) {
    EXPECT_EQ(WithoutLeadingBackslash(L"\\SOFTWARE\\Tessaline\\"), L"SOFTWARE\\Tessaline\\");
    EXPECT_EQ(WithoutLeadingBackslash(L"SOFTWARE\\Tessaline"), L"SOFTWARE\\Tessaline");
    EXPECT_EQ(WithoutLeadingBackslash(L"\\\\Twice"), L"\\Twice");
    EXPECT_EQ(WithoutLeadingBackslash(L""), L"");
    EXPECT_EQ(WithoutLeadingBackslash(L"\\"), L"");
}

TEST(RegistryRules, SplitForDelete64) {
    struct Case {
        const wchar_t* path;
        bool found;
        const wchar_t* parent;
        const wchar_t* name;
    } cases[] = {
        {L"", false, L"", L""},
        {L"Bare", false, L"", L""},
        {L"Bare\\", false, L"", L""},
        {L"SOFTWARE\\Google\\Chrome\\Extensions\\abc", true, L"SOFTWARE\\Google\\Chrome\\Extensions", L"abc"},
        {L"SOFTWARE\\Key\\", true, L"SOFTWARE", L"Key"},
        {L"\\SOFTWARE\\Key", true, L"\\SOFTWARE", L"Key"},  // a leading "\" is kept
        {L"A\\\\", true, L"A", L""},                        // only one trailing "\" goes
    };
    // One trailing backslash is dropped, then the last one left splits the path. "A\\" becomes
    // "A\", giving parent "A" and an empty name; "Bare\" becomes "Bare", which has nothing to
    // split at.
    for (const auto& c : cases) {
        auto split = SplitForDelete64(c.path);
        ASSERT_EQ(split.has_value(), c.found) << c.path;
        if (!split) continue;
        EXPECT_EQ(split->parent, c.parent) << c.path;
        EXPECT_EQ(split->name, c.name) << c.path;
    }
}

TEST(RegistryRules, CleanTextCutsAtNulThenTrims) {
    using namespace std::string_view_literals;
    EXPECT_EQ(CleanText(L"  value \r\n"sv), L"value");
    EXPECT_EQ(CleanText(L"abc\0def"sv), L"abc");
    // The cut has to come first: " abc \0 def" becomes " abc " and then "abc". Trimming first
    // would leave the blank before the NUL.
    EXPECT_EQ(CleanText(L" abc \0 def"sv), L"abc");
    EXPECT_EQ(CleanText(L"\0"sv), L"");
    EXPECT_EQ(CleanText(L"in ner"sv), L"in ner");
}
