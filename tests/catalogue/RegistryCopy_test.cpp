/*
 * Checks the text form of a registry copy as a closed loop: trees built in memory go through
 * WriteRegistryCopy, and ReadRegistryCopy must give back either an equal tree or an error text.
 * The registry itself is not touched. Refusals are provoked in two ways, by editing a well-formed
 * text and by writing a tree the reader must turn down, so the reader is where the rules are
 * enforced. The last test covers the hex form in which names and data stand in that text.
 */
#include "catalogue/RegistryCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/QuarantineText.h"

namespace {

// The span borrows the string's storage. In Bytes(WriteRegistryCopy(copy)) the temporary string
// lives until the whole expression ends, which covers the read; a span from such a temporary kept
// in a variable would dangle.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

RegistryKeyCopy Leaf(std::wstring name, std::vector<RegistryValueCopy> values = {}) {
    RegistryKeyCopy key;
    key.name = std::move(name);
    key.values = std::move(values);
    return key;
}

// A tree with what a faithful copy must keep: the default value set to
// nothing, REG_NONE without bytes, a type the system has no name for,
// names of odd characters (an unpaired surrogate among them, which no UTF-8
// keeps), a string without its terminating NUL, and a link.
RegistryCopy OddTree() {
    RegistryCopy copy;
    copy.root = PlanRoot::user;
    copy.view64 = true;
    copy.path = L"Software\\Tool bar\\\x00e9t\x00e9 \x4e2d";
    copy.key.values = {
        {L"", 1, {}},
        {L"none", 0, {}},
        {L"odd type", 0xFFFFFFFFu, {0, 1, 2}},
        {std::wstring(L"lone ") + static_cast<wchar_t>(0xD800) + L" surrogate", 4, {1, 0, 0, 0}},
        {L"back\\slash/and \"quote\"", 1, {'a', 0}},
        {L"no terminator", 1, {'a', 0, 'b', 0}},
    };
    // The data is UTF-16, low byte first: 'a', its NUL, and the second NUL that closes a
    // REG_MULTI_SZ list, six bytes in all.
    RegistryKeyCopy child = Leaf(L"child / \x263a", {{L"multi", 7, {'a', 0, 0, 0, 0, 0}}});
    child.subkeys.push_back(Leaf(L"grandchild"));
    RegistryKeyCopy link = Leaf(L"link");
    link.link = true;
    link.linkTarget = L"\\REGISTRY\\MACHINE\\SOFTWARE\\Elsewhere";
    copy.key.subkeys = {child, Leaf(L"empty"), link};
    return copy;
}

TEST(RegistryCopy, WhatIsWrittenReadsBackExactly) {
    RegistryCopy oneValue;
    oneValue.root = PlanRoot::machine;
    oneValue.path = L"SOFTWARE\\Vendor";
    // Set, though empty: this makes the copy one of the key's default value alone. OddTree and
    // emptyKey leave valueName as it is and are copies of a whole key.
    oneValue.valueName = L"";
    oneValue.key.values = {{L"", 2, {'%', 0, 0, 0}}};
    RegistryCopy emptyKey;
    emptyKey.path = L"a";
    for (const RegistryCopy& copy : {OddTree(), oneValue, emptyKey}) {
        const std::string text = WriteRegistryCopy(copy);
        const auto read = ReadRegistryCopy(Bytes(text));
        ASSERT_TRUE(read.copy) << read.error << "\n" << text;
        EXPECT_EQ(*read.copy, copy) << text;
    }
}

TEST(RegistryCopy, DamagedOrHostileFilesAreRefusedWithAReason) {
    const std::string good = WriteRegistryCopy(OddTree());
    // Replaces the first occurrence in a fresh copy of the good text. A pattern that is not there
    // fails the test, since the case would otherwise run on an undamaged text.
    auto edited = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Names stand in the text as hex, so a name is edited by replacing its hex form, not its
    // letters.
    const std::string child = QuarantineText::HexOfWide(L"child / \x263a");
    const std::string empty = QuarantineText::HexOfWide(L"empty");
    struct Case {
        std::string text;
        std::string reason;
    };
    // Names that differ in case alone, such as "empty" and "EMPTY", count as the same name, as
    // they do in the registry. 4294967296 is one more than a 32-bit type can hold, while the
    // tree's own 0xFFFFFFFF is accepted. "00010" has half a byte left over, and the shortened name
    // has 15 digits where a unit takes four. The last edit cuts the empty subkey list off the last
    // key: a missing member is refused, not read as empty.
    const std::vector<Case> cases = {
        {"", "not JSON"},
        {good.substr(0, good.size() / 2), "not JSON"},
        {"[]", "not a registry copy"},
        {edited("quillmere-registry-copy", "something-else"), "not a registry copy"},
        {edited("\"version\":1", "\"version\":2"), "version"},
        {edited("\"HKCU\"", "\"HKCR\""), "root"},
        {edited("\"view64\":true", "\"view64\":1"), "view"},
        // A subkey name that would lead the restore to another key.
        {edited(child, QuarantineText::HexOfWide(L"..\\..\\Run")), "backslash"},
        {edited(empty, ""), "no name"},
        {edited(child, empty), "two subkeys"},
        {edited(child, QuarantineText::HexOfWide(L"EMPTY")), "two subkeys"},
        {edited(QuarantineText::HexOfWide(L"odd type"), QuarantineText::HexOfWide(L"NONE")), "two values"},
        {edited(QuarantineText::HexOfWide(L"Software\\Tool"), QuarantineText::HexOfWide(L"\\Software\\Tool")),
         "empty part"},
        {edited("\"type\":0,", "\"type\":-1,"), "type"},
        {edited("\"type\":0,", "\"type\":4294967296,"), "type"},
        {edited("\"data\":\"000102\"", "\"data\":\"00010\""), "data"},
        {edited("\"data\":\"000102\"", "\"data\":\"0001zz\""), "data"},
        {edited("\"name\":\"006e006f006e0065\"", "\"name\":\"006e006f006e006\""), "name"},
        {edited("\"name\":\"006e006f006e0065\"", "\"name\":61"), "name"},
        {edited(",\"keys\":[]}]}}", "}]}}"), "lacks"},
    };
    for (const auto& c : cases) {
        const auto read = ReadRegistryCopy(Bytes(c.text));
        EXPECT_FALSE(read.copy) << c.text;
        // The reason is looked for within the error, so a file refused for some other fault than
        // the planted one still fails its case.
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << read.error << " for " << c.text;
    }
}

// Once valueName is set, three trees break the rule in turn: a second value beside "v", a single
// value of another name, and the right value with a subkey next to it. WriteRegistryCopy writes
// them as they are; the reader refuses them.
TEST(RegistryCopy, AOneValueCopyHoldsThatValueAlone) {
    RegistryCopy copy;
    copy.path = L"k";
    copy.valueName = L"v";
    copy.key.values = {{L"v", 1, {}}, {L"w", 1, {}}};
    EXPECT_FALSE(ReadRegistryCopy(Bytes(WriteRegistryCopy(copy))).copy);
    copy.key.values = {{L"w", 1, {}}};
    EXPECT_FALSE(ReadRegistryCopy(Bytes(WriteRegistryCopy(copy))).copy);
    copy.key.values = {{L"v", 1, {}}};
    copy.key.subkeys = {Leaf(L"s")};
    EXPECT_FALSE(ReadRegistryCopy(Bytes(WriteRegistryCopy(copy))).copy);
}

TEST(RegistryCopy, LimitsHoldAtTheirEdge) {
    // A chain of subkeys `levels` deep.
    auto chain = [](std::size_t levels) {
        RegistryCopy copy;
        copy.path = L"k";
        // The pointer goes into the vector that was just grown. It stays valid because each vector
        // gets one element and is not grown again.
        RegistryKeyCopy* at = &copy.key;
        for (std::size_t i = 0; i < levels; ++i) {
            at->subkeys.push_back(Leaf(L"s"));
            at = &at->subkeys.back();
        }
        return WriteRegistryCopy(copy);
    };
    RegistryCopyLimits limits;
    limits.maxDepth = 20;
    // The top key does not count as a level: this chain holds 21 keys and still passes a maxDepth
    // of 20.
    EXPECT_TRUE(ReadRegistryCopy(Bytes(chain(20)), limits).copy);
    EXPECT_NE(ReadRegistryCopy(Bytes(chain(21)), limits).error.find("deeper"), std::string::npos);
    // The default depth is the registry's own, read without exhausting the stack.
    EXPECT_TRUE(ReadRegistryCopy(Bytes(chain(512))).copy);
    EXPECT_FALSE(ReadRegistryCopy(Bytes(chain(513))).copy);
    // Nesting far beyond any limit is no copy, and no crash.
    EXPECT_FALSE(ReadRegistryCopy(Bytes(std::string(1'000'000, '[') + std::string(1'000'000, ']'))).copy);

    limits = {};
    limits.maxItems = 3;  // the top key, a subkey and one value
    RegistryCopy copy;
    copy.path = L"k";
    copy.key.subkeys = {Leaf(L"s", {{L"v", 1, {}}})};
    EXPECT_TRUE(ReadRegistryCopy(Bytes(WriteRegistryCopy(copy)), limits).copy);
    // The top key, its value, the subkey and the subkey's value make four items, one over the
    // limit of 3.
    copy.key.values = {{L"w", 1, {}}};
    EXPECT_NE(ReadRegistryCopy(Bytes(WriteRegistryCopy(copy)), limits).error.find("more keys"), std::string::npos);

    // Back to the defaults first, so that the file size is the one limit set tight here.
    limits = {};
    limits.maxFileBytes = 10;
    EXPECT_NE(ReadRegistryCopy(Bytes(WriteRegistryCopy(copy)), limits).error.find("larger"), std::string::npos);

    copy = {};
    copy.path = L"k";
    // 255 characters is the longest name the registry allows a key; one more is refused below.
    copy.key.subkeys = {Leaf(std::wstring(255, L'n'))};
    EXPECT_TRUE(ReadRegistryCopy(Bytes(WriteRegistryCopy(copy))).copy);
    copy.key.subkeys = {Leaf(std::wstring(256, L'n'))};
    EXPECT_NE(ReadRegistryCopy(Bytes(WriteRegistryCopy(copy))).error.find("too long"), std::string::npos);
}

TEST(QuarantineText, HexKeepsEveryUnit) {
    // The NUL is added as a character of its own, because inside a literal it would end the text
    // when the literal becomes a std::wstring.
    const std::wstring text = std::wstring(L"a\\") + static_cast<wchar_t>(0xDC00) + L"\x00e9" + L'\0' + L"z";
    EXPECT_EQ(QuarantineText::WideOfHex(QuarantineText::HexOfWide(text)), text);
    // A unit becomes four lower-case digits, high byte first: 'A' is 0041. Reading also takes
    // upper-case digits, as the next check shows.
    EXPECT_EQ(QuarantineText::HexOfWide(L"A\x263a"), "0041263a");
    EXPECT_EQ(QuarantineText::WideOfHex("0041263A"), std::wstring(L"A\x263a"));
    // "004" is too short for a unit; the other two have the right length and fail on a character
    // that is no hex digit.
    for (const char* bad : {"004", "00g1", "0x41"}) EXPECT_FALSE(QuarantineText::WideOfHex(bad)) << bad;
    const std::vector<std::uint8_t> bytes = {0, 0x7f, 0x80, 0xff};
    EXPECT_EQ(QuarantineText::HexOfBytes(bytes), "007f80ff");
    EXPECT_EQ(QuarantineText::BytesOfHex("007F80ff"), bytes);
    // " 0" has the length of a byte, so it is the space that must be refused; number parsers such
    // as strtol would skip it.
    for (const char* bad : {"0", "0g", " 0"}) EXPECT_FALSE(QuarantineText::BytesOfHex(bad)) << bad;
}

}  // namespace
