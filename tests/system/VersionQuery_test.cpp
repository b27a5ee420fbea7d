// Sub-block lookups in version blocks, as the program answers them without
// VerQueryValueW.

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "VersionBlockBuilder.h"
#include "system/VersionBlock.h"

using namespace VersionBlock;
using namespace std::string_literals;

namespace {

// A text node as resource compilers write it: UTF-16 with its NUL, the length
// counted in characters.
VersionNode Text(const std::wstring& key, const std::wstring& text) {
    std::vector<std::uint8_t> bytes;
    // The appended NUL goes through the loop like any other character, so the value holds two
    // bytes per character, low byte first, terminator included. "Tessaline" becomes 20 bytes and
    // an empty text becomes 2.
    for (wchar_t c : text + L'\0') {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    VersionNode node(key, bytes, 1);
    // Overrides the length word after construction: "Tessaline" claims 10, although its value
    // takes up 20 bytes. The lookup has to turn the count back into bytes, and
    // ValueLengthsAreCutAtTheNodesEnd plays on that difference.
    node.ValueLength(static_cast<std::uint16_t>(text.size() + 1));
    return node;
}

// Value of the Translation node in TwoTables. ValueBytesByPath expects exactly these bytes back,
// and FieldsThroughQueryString derives the preferred table from them, so a change here can change
// which table answers there.
const std::vector<std::uint8_t> kTranslation = {0x09, 0x04, 0xB0, 0x04, 0x07, 0x04, 0xE4, 0x04};

// Two tables and a translation list; the first table also has an empty
// value and a field the second lacks.
VersionNode TwoTables() {
    // The root gets a filler value of 52 equal bytes, so a query for the root itself can be told
    // from one that returns nothing or some other node's value.
    VersionNode root(L"VS_VERSION_INFO", std::vector<std::uint8_t>(52, 0xEE));
    VersionNode strings(L"StringFileInfo", {}, 1);
    // The order of the fields matters to the damage tests: CompanyName stands before
    // FileDescription so that a broken sibling can block the way to it, and Comments stands last
    // so that it can be broken without affecting CompanyName.
    strings.Add(VersionNode(L"040904B0", {}, 1)
                    .Add(Text(L"CompanyName", L"Tessaline"))
                    .Add(Text(L"FileDescription", L"Toolbar"))
                    .Add(Text(L"Comments", L"")));
    // CompanyName exists in both tables. NodeAt returns the first match, so tests that patch
    // "CompanyName" change the one in 040904B0.
    strings.Add(VersionNode(L"040704E4", {}, 1).Add(Text(L"CompanyName", L"Firma")));
    root.Add(strings);
    root.Add(VersionNode(L"VarFileInfo", {}, 1).Add(VersionNode(L"Translation", kTranslation)));
    return root;
}

std::optional<std::wstring> Some(const std::wstring& text) { return text; }

// Where the node with that key starts, in the 32-bit layout.
std::size_t NodeAt(const std::vector<std::uint8_t>& block, const std::wstring& key) {
    // The pattern is the key with its NUL, each character followed by a zero byte, so only ASCII
    // keys can be found. The first match wins, and nothing checks that it begins a key: the text
    // must not occur earlier in the block as a value or as the end of a longer key.
    std::vector<std::uint8_t> pattern;
    for (wchar_t c : key + L'\0') {
        pattern.push_back(static_cast<std::uint8_t>(c));
        pattern.push_back(0);
    }
    auto at = std::search(block.begin(), block.end(), pattern.begin(), pattern.end());
    // A function that returns a value cannot use ASSERT_NE, so a missing key is recorded as a
    // failure and the function still returns. Ask only for keys the block has.
    EXPECT_NE(at, block.end());
    // Three 16-bit words stand before the key: the node's length, its value length and its type.
    // Stepping back 6 bytes gives the offset of the length word, and that offset plus 2 is the
    // value length.
    return static_cast<std::size_t>(at - block.begin()) - 6;
}

// Stores the low byte first, as the block does. There is no bounds check, so both at and at + 1
// must lie inside the block.
void SetWord(std::vector<std::uint8_t>& block, std::size_t at, std::uint16_t value) {
    block[at] = static_cast<std::uint8_t>(value & 0xFF);
    block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t WordAt(const std::vector<std::uint8_t>& block, std::size_t at) {
    return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
}

TEST(VersionQuery, TextByPath) {
    // QueryText keeps the NUL stored in the value. The expected texts therefore use the s suffix,
    // which keeps an embedded NUL where a plain literal would end at it. Keys match whole and
    // without regard to case, and extra backslashes at the start, between keys or at the end
    // change nothing.
    const auto block = TwoTables().Wide();
    struct Case {
        const wchar_t* path;
        std::optional<std::wstring> text;
    } cases[] = {
        {L"\\StringFileInfo\\040904B0\\CompanyName", Some(L"Tessaline\0"s)},
        {L"\\StringFileInfo\\040704E4\\CompanyName", Some(L"Firma\0"s)},
        {L"\\StringFileInfo\\040904B0\\FileDescription", Some(L"Toolbar\0"s)},
        {L"\\StringFileInfo\\040904B0\\Comments", Some(L"\0"s)},
        {L"\\stringfileinfo\\040904b0\\COMPANYNAME", Some(L"Tessaline\0"s)},
        {L"StringFileInfo\\040904B0\\CompanyName", Some(L"Tessaline\0"s)},
        {L"\\\\StringFileInfo\\\\040904B0\\CompanyName\\", Some(L"Tessaline\0"s)},
        {L"\\StringFileInfo\\040704E4\\FileDescription", std::nullopt},  // only in the other table
        {L"\\StringFileInfo\\040904B0\\Company", std::nullopt},
        {L"\\StringFileInfo\\040904B0\\CompanyNameX", std::nullopt},
        {L"\\StringFileInfo\\0409\\CompanyName", std::nullopt},
        {L"\\StringFileInfo\\CompanyName", std::nullopt},
        {L"\\VarFileInfo\\CompanyName", std::nullopt},
        {L"\\040904B0\\CompanyName", std::nullopt},  // only from the root down
        {L"\\StringFileInfo\\040904B0\\CompanyName\\More", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QueryText(block, c.path), c.text) << std::string(c.path, c.path + wcslen(c.path));
    }
}

TEST(VersionQuery, ValueBytesByPath) {
    const auto block = TwoTables().Wide();
    // Nine characters and the NUL, two bytes each: QueryValue hands back the terminator as part of
    // the value.
    const std::vector<std::uint8_t> tessaline = {'T', 0, 'e', 0, 's', 0, 's', 0, 'a', 0,
                                                 'l', 0, 'i', 0, 'n', 0, 'e', 0, 0,   0};
    struct Case {
        const wchar_t* path;
        std::optional<std::vector<std::uint8_t>> bytes;
    } cases[] = {
        {L"\\VarFileInfo\\Translation", kTranslation},
        {L"\\varfileinfo\\translation", kTranslation},
        {L"\\", std::vector<std::uint8_t>(52, 0xEE)},
        {L"", std::vector<std::uint8_t>(52, 0xEE)},
        {L"\\StringFileInfo\\040904B0\\CompanyName", tessaline},
        {L"\\StringFileInfo\\040904B0", std::vector<std::uint8_t>{}},
        {L"\\VarFileInfo\\Translations", std::nullopt},
    };
    // The result is copied into a vector only if there is one, which keeps two outcomes apart: the
    // table 040904B0 exists without a value and gives an empty range, while the unknown key
    // Translations gives nullopt.
    for (const auto& c : cases) {
        auto value = QueryValue(block, c.path);
        std::optional<std::vector<std::uint8_t>> bytes;
        if (value) bytes.emplace(value->begin(), value->end());
        EXPECT_EQ(bytes, c.bytes) << std::string(c.path, c.path + wcslen(c.path));
    }
}

TEST(VersionQuery, TheNarrowLayoutCountsBytes) {
    VersionNode root(L"VS_VERSION_INFO", std::vector<std::uint8_t>(52, 0xEE));
    // In this layout the text is stored one byte per character, so "Old Co" with its NUL has a
    // value length of 7. QueryText still returns wide characters, NUL included.
    root.Add(VersionNode(L"StringFileInfo")
                 .Add(VersionNode(L"040904E4").Add(VersionNode(L"CompanyName", {'O', 'l', 'd', ' ', 'C', 'o', 0}))));
    root.Add(VersionNode(L"VarFileInfo").Add(VersionNode(L"Translation", {0x09, 0x04, 0xE4, 0x04})));
    const auto block = root.Narrow();
    // The queries below would prove little about this layout if the block were taken for the wide
    // one, so the test stops here in that case.
    ASSERT_EQ(DetectLayout(block), Layout::Narrow16);
    EXPECT_EQ(QueryText(block, L"\\StringFileInfo\\040904E4\\CompanyName"), Some(L"Old Co\0"s));
    auto translation = QueryValue(block, L"\\VarFileInfo\\Translation");
    ASSERT_TRUE(translation);
    EXPECT_EQ(std::vector<std::uint8_t>(translation->begin(), translation->end()),
              (std::vector<std::uint8_t>{0x09, 0x04, 0xE4, 0x04}));
    EXPECT_EQ(QueryText(block, L"\\StringFileInfo\\040904B0\\CompanyName"), std::nullopt);
}

// The lookup as the program uses it, end to end on one block: the translation
// names the preferred table, the first table is the fallback.
TEST(VersionQuery, FieldsThroughQueryString) {
    const auto block = TwoTables().Wide();
    auto translation = QueryValue(block, L"\\VarFileInfo\\Translation");
    ASSERT_TRUE(translation);
    const std::wstring preferred = TableFromTranslation(*translation);
    const std::wstring fallback = FindFallbackTable(block);
    // QueryString gets at the block only through this callback, which receives a full path. The
    // NUL that QueryText leaves on the text is gone from the results expected below.
    Query query = [&](const std::wstring& path) { return QueryText(block, path); };
    EXPECT_EQ(QueryString(query, L"CompanyName", preferred, fallback), L"Tessaline");
    EXPECT_EQ(QueryString(query, L"FileDescription", preferred, fallback), L"Toolbar");
    EXPECT_EQ(QueryString(query, L"Comments", preferred, fallback), L"");
    // With the other table preferred, its own CompanyName wins over the one in the first table.
    EXPECT_EQ(QueryString(query, L"CompanyName", L"040704E4", fallback), L"Firma");
}

// Lengths from the file never take a read outside the node they belong to.
TEST(VersionQuery, ValueLengthsAreCutAtTheNodesEnd) {
    // The CompanyName value is 20 bytes long. A length of 10 is read as characters and gives those
    // 20 bytes; 20 would mean 40 bytes and 0xFFFF far more, so both are cut at the node's end and
    // give the same text. A length of 4 gives "Tess" without a NUL, and 0 gives an empty text, not
    // nullopt.
    struct Case {
        const char* what;
        std::uint16_t valueLength;
        std::optional<std::wstring> text;
    } cases[] = {
        {"counted in characters", 10, Some(L"Tessaline\0"s)},
        {"counted in bytes", 20, Some(L"Tessaline\0"s)},
        {"huge", 0xFFFF, Some(L"Tessaline\0"s)},
        {"short", 4, Some(L"Tess"s)},
        {"none", 0, Some(L""s)},
    };
    for (const auto& c : cases) {
        // Built afresh for each case, because SetWord changes the block in place.
        auto block = TwoTables().Wide();
        const std::size_t node = NodeAt(block, L"CompanyName");
        SetWord(block, node + 2, c.valueLength);
        EXPECT_EQ(QueryText(block, L"\\StringFileInfo\\040904B0\\CompanyName"), c.text) << c.what;
        // The next field is found where the node's length puts it, whatever its value claims.
        EXPECT_EQ(QueryText(block, L"\\StringFileInfo\\040904B0\\FileDescription"), Some(L"Toolbar\0"s)) << c.what;
    }
}

TEST(VersionQuery, DamageEndsTheWalkWithNothing) {
    const std::wstring path = L"\\StringFileInfo\\040904B0\\FileDescription";
    // The change of -28 is fitted to its node. FileDescription takes 56 bytes and its key with the
    // NUL runs from byte 6 to byte 38, so a length of 28 ends the node in the middle of the key.
    // Renaming the field or changing its text calls for a new number.
    struct Case {
        const char* what;
        const wchar_t* node;  // whose length word is changed
        int change;           // added to the length; 0 sets it to zero
    } cases[] = {
        {"the node passes its parent", L"FileDescription", 64},
        {"a sibling before it passes the parent", L"CompanyName", 200},
        {"a sibling before it has no length", L"CompanyName", 0},
        {"the node's key has no NUL inside it", L"FileDescription", -28},
        {"the table passes StringFileInfo", L"040904B0", 400},
        {"the root passes the block", L"VS_VERSION_INFO", 4},
    };
    for (const auto& c : cases) {
        auto block = TwoTables().Wide();
        // The path must answer before the damage, or the nullopt expected below could have another
        // cause.
        ASSERT_TRUE(QueryText(block, path));
        const std::size_t node = NodeAt(block, c.node);
        const int length = WordAt(block, node);
        // A change of 0 stands for a length of zero, not for an untouched node. Such a sibling
        // would never move the walk forward, so the walk has to end there.
        SetWord(block, node, static_cast<std::uint16_t>(c.change == 0 ? 0 : length + c.change));
        EXPECT_EQ(QueryText(block, path), std::nullopt) << c.what;
        EXPECT_EQ(QueryValue(block, path), std::nullopt) << c.what;
    }
}

TEST(VersionQuery, NodesAfterTheAnswerAreNeverRead) {
    auto block = TwoTables().Wide();
    // Comments now claims to reach far past its table. CompanyName comes earlier and is still
    // found, while a query that has to read the damaged node gets nothing.
    SetWord(block, NodeAt(block, L"Comments"), 0xFFF0);
    EXPECT_EQ(QueryText(block, L"\\StringFileInfo\\040904B0\\CompanyName"), Some(L"Tessaline\0"s));
    EXPECT_EQ(QueryText(block, L"\\StringFileInfo\\040904B0\\Comments"), std::nullopt);
}

TEST(VersionQuery, EveryTruncationGivesNothing) {
    for (const auto& full : {TwoTables().Wide(), TwoTables().Narrow()}) {
        ASSERT_TRUE(QueryValue(full, L"\\VarFileInfo\\Translation"));
        // Starts with an empty block and stops one byte short of the full one. Even a cut that
        // leaves CompanyName whole gives nothing, because the root's length then passes the end of
        // the data.
        for (std::size_t length = 0; length < full.size(); ++length) {
            const Bytes cut(full.data(), length);
            EXPECT_EQ(QueryText(cut, L"\\StringFileInfo\\040904B0\\CompanyName"), std::nullopt) << length;
            EXPECT_EQ(QueryValue(cut, L"\\VarFileInfo\\Translation"), std::nullopt) << length;
        }
    }
}

TEST(VersionQuery, AValueLengthPastTheTableHidesItsChildren) {
    auto block = TwoTables().Wide();
    // A node's children begin after its value, so a value length this large leaves no room for
    // them inside the table. The second table is still found, since its place follows from the
    // first table's node length, which is unchanged.
    SetWord(block, NodeAt(block, L"040904B0") + 2, 0x4000);
    EXPECT_EQ(QueryText(block, L"\\StringFileInfo\\040904B0\\CompanyName"), std::nullopt);
    EXPECT_EQ(QueryText(block, L"\\StringFileInfo\\040704E4\\CompanyName"), Some(L"Firma\0"s));
}

}  // namespace
