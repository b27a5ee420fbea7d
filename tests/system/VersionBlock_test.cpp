/*
 * Feeds blocks made by VersionNode and StandardBlock, or bytes written by hand, to the parser in
 * VersionBlock. FindFallbackTable goes from the root through StringFileInfo to the name of the
 * table below it and gives an empty string when a step does not fit; DetectLayout and ReadHeader
 * are also checked by themselves. The last tests make a table name from a translation pair and
 * read a named string from a preferred table or a fallback.
 */
#include "system/VersionBlock.h"

#include <gtest/gtest.h>

#include <map>

#include "VersionBlockBuilder.h"

using namespace VersionBlock;

TEST(VersionBlock, LayoutFromTheWordAtOffsetFour) {
    auto wide = StandardBlock(L"040904B0").Wide();
    auto narrow = StandardBlock(L"040904B0").Narrow();
    // At offset four a wide block holds the type, 0 for this root; a narrow one already has the
    // key there, the letters V and S. Five bytes do not hold that whole word, so there is no
    // layout.
    EXPECT_EQ(DetectLayout(wide), Layout::Wide32);
    EXPECT_EQ(DetectLayout(narrow), Layout::Narrow16);
    const std::uint8_t tooShort[5] = {};
    EXPECT_FALSE(DetectLayout(tooShort));
}

TEST(VersionBlock, FallbackTableInBothLayouts) {
    for (const wchar_t* table : {L"040904B0", L"000004E4", L"A", L"ABCDE"}) {  // odd key lengths pad differently
        EXPECT_EQ(FindFallbackTable(StandardBlock(table).Wide()), table);
        EXPECT_EQ(FindFallbackTable(StandardBlock(table).Narrow()), table);
    }
}

TEST(VersionBlock, KeysCompareWithoutCaseButMustMatch) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> block;
        const wchar_t* table;
    } cases[] = {
        {"lower-case keys", StandardBlock(L"041D04B0", L"vs_version_info", L"stringfileinfo").Wide(), L"041D04B0"},
        {"other root", StandardBlock(L"040904B0", L"VS_VERSION").Wide(), L""},
        {"other first child", StandardBlock(L"040904B0", L"VS_VERSION_INFO", L"VarFileInfo").Wide(), L""},
        {"blank table name", StandardBlock(L"   ").Wide(), L""},
        {"table name kept untrimmed", StandardBlock(L" 040904B0").Wide(), L" 040904B0"},
    };
    // An empty expected name means no table was accepted: a root key cut short is refused, and a
    // name of spaces counts as none, while a leading space before real characters stays.
    for (const auto& c : cases) EXPECT_EQ(FindFallbackTable(c.block), c.table) << c.what;
}

TEST(VersionBlock, RootValueMustBeTheFixedInformation) {
    // 48 bytes, stored with their true length, are four short of the fixed information.
    VersionNode root(L"VS_VERSION_INFO", std::vector<std::uint8_t>(48, 0));
    root.Add(VersionNode(L"StringFileInfo", {}, 1).Add(VersionNode(L"040904B0", {}, 1)));
    EXPECT_EQ(FindFallbackTable(root.Wide()), L"");
    VersionNode lying(L"VS_VERSION_INFO", std::vector<std::uint8_t>(52, 0));
    // Here the 52 bytes are present and only the stored length is wrong.
    lying.ValueLength(0xFFFF).Add(VersionNode(L"StringFileInfo", {}, 1).Add(VersionNode(L"040904B0", {}, 1)));
    EXPECT_EQ(FindFallbackTable(lying.Wide()), L"");
}

TEST(VersionBlock, EveryTruncationEndsCleanly) {
    for (auto full : {StandardBlock(L"040904B0").Wide(), StandardBlock(L"040904B0").Narrow()}) {
        const std::wstring expected = FindFallbackTable(full);
        ASSERT_EQ(expected, L"040904B0");
        bool foundBeforeEnd = false;
        for (size_t length = 0; length <= full.size(); ++length) {
            // The view is cut, but the lengths stored inside still claim the full block, so the
            // walk must also heed the size of the view.
            std::wstring table = FindFallbackTable(Bytes(full.data(), length));
            EXPECT_TRUE(table.empty() || table == expected) << length;
            if (!table.empty()) foundBeforeEnd = true;
        }
        EXPECT_TRUE(foundBeforeEnd);
    }
}

TEST(VersionBlock, AHugeValueLengthCannotMoveTheWalkOutside) {
    VersionNode root(L"VS_VERSION_INFO", std::vector<std::uint8_t>(52, 0));
    VersionNode strings(L"StringFileInfo", {}, 1);
    // The node has no value at all; skipping the 65520 bytes it claims would land far past the end
    // of the block.
    strings.ValueLength(0xFFF0).Add(VersionNode(L"040904B0", {}, 1));
    root.Add(strings);
    EXPECT_EQ(FindFallbackTable(root.Wide()), L"");
}

TEST(VersionBlock, ReadHeaderLeavesEverythingAsItWasWhenItReadsNothing) {
    auto block = StandardBlock(L"040904B0").Wide();
    std::size_t position = 0;
    std::uint16_t valueLength = 77;
    std::wstring key = L"junk";

    // A length of 0 counts as success but reads nothing, so the caller's three variables keep
    // their values.
    std::vector<std::uint8_t> zero(8, 0);  // wLength 0
    EXPECT_TRUE(ReadHeader(zero, Layout::Wide32, position, valueLength, key));
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(valueLength, 77);
    EXPECT_EQ(key, L"junk");

    std::size_t pastEnd = block.size() - 1;
    EXPECT_FALSE(ReadHeader(block, Layout::Wide32, pastEnd, valueLength, key));
    EXPECT_EQ(pastEnd, block.size() - 1);
    EXPECT_EQ(key, L"junk");

    // Length 20 is claimed, ten bytes exist, and no zero ends the key AB.
    std::vector<std::uint8_t> unterminated = {20, 0, 0, 0, 0, 0, 'A', 0, 'B', 0};
    position = 0;
    EXPECT_FALSE(ReadHeader(unterminated, Layout::Wide32, position, valueLength, key));
    EXPECT_EQ(position, 0u);

    EXPECT_TRUE(ReadHeader(block, Layout::Wide32, position, valueLength, key));
    EXPECT_EQ(key, L"VS_VERSION_INFO");
    EXPECT_EQ(valueLength, 52);
    EXPECT_EQ(position, 40u);  // 6 + 32 bytes of key, padded to 4
}

TEST(VersionBlock, TableFromTranslation) {
    // Both halves are little-endian words: 09 04 and B0 04 give 0409 and 04B0. Three bytes are no
    // whole pair and give an empty name.
    const std::uint8_t english[] = {0x09, 0x04, 0xB0, 0x04, 0x07, 0x04, 0xE4, 0x04};
    EXPECT_EQ(TableFromTranslation(english), L"040904B0");  // the first pair only
    const std::uint8_t german[] = {0x07, 0x04, 0xE4, 0x04};
    EXPECT_EQ(TableFromTranslation(german), L"040704E4");
    EXPECT_EQ(TableFromTranslation(Bytes(german, 3)), L"");
}

TEST(VersionBlock, QueryStringWithFallbackAndLimit) {
    using namespace std::string_literals;
    std::map<std::wstring, std::wstring> values = {
        {L"\\StringFileInfo\\040704E4\\CompanyName", L"Preferred Co\0"s},
        {L"\\StringFileInfo\\040904B0\\CompanyName", L"Fallback Co\0"s},
        {L"\\StringFileInfo\\040704E4\\ProductName", L"\0"s},  // one character: empty
        {L"\\StringFileInfo\\040904B0\\ProductName", L"  Product  \0"s},
        {L"\\StringFileInfo\\040904B0\\FileDescription", L"Only in fallback\0ignored"s},
        {L"\\StringFileInfo\\040704E4\\Comments", std::wstring(1001, L'x')},
        {L"\\StringFileInfo\\040904B0\\Comments", L"never asked"},
        {L"\\StringFileInfo\\040704E4\\LegalCopyright", std::wstring(1000, L'y')},
        {L"\\StringFileInfo\\040704E4\\Trademark", L"x"},  // a single real character is too short
        {L"\\StringFileInfo\\040904B0\\InternalName", std::wstring(2000, L'z')},
    };
    Query query = [&](const std::wstring& path) -> std::optional<std::wstring> {
        auto it = values.find(path);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
    const std::wstring preferred = L"040704E4", fallback = L"040904B0";
    EXPECT_EQ(QueryString(query, L"CompanyName", preferred, fallback), L"Preferred Co");
    // The preferred value is a lone zero character, which counts as missing, so the fallback is
    // used, with its spaces trimmed.
    EXPECT_EQ(QueryString(query, L"ProductName", preferred, fallback), L"Product");
    EXPECT_EQ(QueryString(query, L"FileDescription", preferred, fallback), L"Only in fallback");
    // 1001 characters under the preferred table give an empty result although the fallback has a
    // value; 1000 still pass. The fallback is not held to that limit, as the 2000 below show.
    EXPECT_EQ(QueryString(query, L"Comments", preferred, fallback), L"");
    EXPECT_EQ(QueryString(query, L"LegalCopyright", preferred, fallback), std::wstring(1000, L'y'));
    EXPECT_EQ(QueryString(query, L"Trademark", preferred, L""), L"");
    EXPECT_EQ(QueryString(query, L"InternalName", preferred, fallback), std::wstring(2000, L'z'));
    // The value exists under 040904B0, but with the fallback name left empty that table is not
    // consulted.
    EXPECT_EQ(QueryString(query, L"FileDescription", preferred, L""), L"");
    EXPECT_EQ(QueryString(query, L"FileDescription", L"", fallback), L"Only in fallback");
    EXPECT_EQ(QueryString(query, L"Missing", preferred, fallback), L"");
}
