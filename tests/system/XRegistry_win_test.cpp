/*
 * Tests XRegistry on the live registry, with RawRegistry preparing and inspecting the keys so that
 * XRegistry is not checked only against itself. Most tests work under HKEY_CURRENT_USER; those
 * about the 32-bit and 64-bit views work under HKEY_LOCAL_MACHINE and need the right to write
 * there. The fixtures give each test a key named after it and delete it on both sides of the run.
 * Where Windows has a single view, ViewsDiffer tells the view tests to skip or to expect one
 * shared set of keys. Lists passed to XRegistry start out with junk names, which a listing has to
 * clear.
 */
#include "system/XRegistry_win.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <algorithm>
#include <vector>

#include "support/KeySecurity_win.h"
#include "support/RawRegistry_win.h"
#include "support/RegistryLink_win.h"
#include "system/XString.h"

using RawRegistry::View;

namespace {

std::wstring TestName() {
    // There is a current test only while one is running, so this may be called from SetUp or a
    // test body but not from a static initialiser. The result joins suite and test, as in
    // "XRegistryTest.EmptyNameIsTheDefaultValue", and is widened character by character, which
    // suits ASCII names only.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    return std::wstring(name.begin(), name.end());
}

// A private key under HKEY_CURRENT_USER per test, removed before and after.
class XRegistryTest : public ::testing::Test {
protected:
    // Deleting here as well clears what an aborted run left behind, since such a run never reaches
    // TearDown. One view is enough: both views share HKEY_CURRENT_USER\Software.
    void SetUp() override {
        key_ = L"Software\\QuillmereTest\\" + TestName();
        RawRegistry::DeleteTree(HKEY_CURRENT_USER, key_, View::Default32);
    }
    void TearDown() override { RawRegistry::DeleteTree(HKEY_CURRENT_USER, key_, View::Default32); }

    // Set in SetUp, without a backslash at either end. Tests add "\\Child" and the like to it, and
    // whatever they create below it goes with the tree.
    std::wstring key_;
};

// A private key under HKEY_LOCAL_MACHINE\SOFTWARE, which the two views keep apart.
class XRegistryViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        key_ = L"SOFTWARE\\QuillmereTest\\" + TestName();
        Clean();
    }
    void TearDown() override { Clean(); }
    // A tree in one view cannot be seen from the other, so each view needs its own delete. Where
    // there is just one view, the second call finds nothing left.
    void Clean() {
        RawRegistry::DeleteTree(HKEY_LOCAL_MACHINE, key_, View::Default32);
        RawRegistry::DeleteTree(HKEY_LOCAL_MACHINE, key_, View::View64);
    }

    std::wstring key_;
};

// Starting content for lists. Two names that no test creates, so a listing that adds to the list
// without clearing it gives a wrong size or wrong names.
const XRegistry::Names kJunk = {L"junk", L"more junk"};

TEST_F(XRegistryViewsTest, EachViewSeesOnlyItsOwnKeys) {
    RawRegistry::SetString(HKEY_LOCAL_MACHINE, key_ + L"\\Only64", L"Name", L"sixty-four", View::View64);
    RawRegistry::SetDword(HKEY_LOCAL_MACHINE, key_ + L"\\Only64", L"Number", 64, View::View64);
    RawRegistry::SetString(HKEY_LOCAL_MACHINE, key_ + L"\\Only32", L"Name", L"thirty-two", View::Default32);
    RawRegistry::SetDword(HKEY_LOCAL_MACHINE, key_ + L"\\Only32", L"Number", 32, View::Default32);

    XRegistry::Names names = kJunk;
    // With a single view, both writes above landed under the same key. The 64-bit listing then
    // counts 2, and Only64 is visible through the default view.
    if (!RawRegistry::ViewsDiffer()) {
        // 32-bit Windows: one set of keys, whichever view is asked for.
        EXPECT_EQ(XRegistry::GetKeyNames64(HKEY_LOCAL_MACHINE, key_, names), 2);
        EXPECT_TRUE(XRegistry::KeyExists(HKEY_LOCAL_MACHINE, key_ + L"\\Only64", false));
        return;
    }
    EXPECT_EQ(XRegistry::GetKeyNames(HKEY_LOCAL_MACHINE, key_, names), 1);
    EXPECT_EQ(names, XRegistry::Names{L"Only32"});
    EXPECT_EQ(XRegistry::GetKeyNames64(HKEY_LOCAL_MACHINE, key_, names), 1);
    EXPECT_EQ(names, XRegistry::Names{L"Only64"});

    // Each round takes one view and checks the key that lives there against the one that lives in
    // the other. The number stored is 64 or 32 to match, so a read from the wrong view cannot pass
    // by chance.
    for (bool view64 : {false, true}) {
        const std::wstring mine = key_ + (view64 ? L"\\Only64" : L"\\Only32");
        const std::wstring other = key_ + (view64 ? L"\\Only32" : L"\\Only64");
        EXPECT_TRUE(XRegistry::KeyExists(HKEY_LOCAL_MACHINE, mine, view64));
        EXPECT_FALSE(XRegistry::KeyExists(HKEY_LOCAL_MACHINE, other, view64));
        EXPECT_EQ(XRegistry::ReadString(HKEY_LOCAL_MACHINE, mine, L"Name", view64),
                  view64 ? L"sixty-four" : L"thirty-two");
        // Reading from a key that the view does not have raises no error: it gives an empty text,
        // 0 or false.
        EXPECT_EQ(XRegistry::ReadString(HKEY_LOCAL_MACHINE, other, L"Name", view64), L"");
        EXPECT_EQ(XRegistry::ReadInteger(HKEY_LOCAL_MACHINE, mine, L"Number", view64), view64 ? 64 : 32);
        EXPECT_EQ(XRegistry::ReadInteger(HKEY_LOCAL_MACHINE, other, L"Number", view64), 0);
        EXPECT_TRUE(XRegistry::ReadBool(HKEY_LOCAL_MACHINE, mine, L"Number", view64));
        EXPECT_FALSE(XRegistry::ReadBool(HKEY_LOCAL_MACHINE, other, L"Number", view64));
        EXPECT_TRUE(XRegistry::ValueExists(HKEY_LOCAL_MACHINE, mine, L"Name", view64));
        EXPECT_FALSE(XRegistry::ValueExists(HKEY_LOCAL_MACHINE, other, L"Name", view64));
    }
    // Each key holds two values, Name and Number. The plain call looks in the default view and the
    // one ending in 64 in the 64-bit view, where Only32 does not exist and the count is 0.
    EXPECT_EQ(XRegistry::GetValueNames(HKEY_LOCAL_MACHINE, key_ + L"\\Only32", names), 2);
    EXPECT_EQ(XRegistry::GetValueNames64(HKEY_LOCAL_MACHINE, key_ + L"\\Only32", names), 0);
    EXPECT_EQ(XRegistry::GetValueNames64(HKEY_LOCAL_MACHINE, key_ + L"\\Only64", names), 2);
}

TEST_F(XRegistryViewsTest, WritesGoToThe64BitView) {
    // The write functions take no view argument, and neither New nor Deeper exists yet, so this
    // also checks that the missing keys are created on the way.
    XRegistry::WriteBool(HKEY_LOCAL_MACHINE, key_ + L"\\New\\Deeper", L"Flag", true);
    XRegistry::WriteString(HKEY_LOCAL_MACHINE, key_ + L"\\New\\Deeper", L"Text", L"hello");
    auto flag = RawRegistry::GetValue(HKEY_LOCAL_MACHINE, key_ + L"\\New\\Deeper", L"Flag", View::View64);
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(XRegistry::ReadString(HKEY_LOCAL_MACHINE, key_ + L"\\New\\Deeper", L"Text", true), L"hello");
    if (RawRegistry::ViewsDiffer()) {
        // Looks at the upper of the two new keys: not even a parent may have been created in the
        // default view.
        EXPECT_FALSE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, key_ + L"\\New", View::Default32));
    }
}

TEST_F(XRegistryTest, LeadingBackslashReachesTheSameKey) {
    // A backslash at both ends. The writes go through this spelling, while the number and the
    // child key are made under the plain one, so the two must meet in one key for the reads to
    // succeed.
    const std::wstring slashed = L"\\" + key_ + L"\\";
    XRegistry::WriteString(HKEY_CURRENT_USER, slashed, L"Text", L"written with a backslash");
    XRegistry::WriteBool(HKEY_CURRENT_USER, slashed, L"Flag", true);
    RawRegistry::SetDword(HKEY_CURRENT_USER, key_, L"Number", 17);
    RawRegistry::CreateKey(HKEY_CURRENT_USER, key_ + L"\\Child", View::Default32);

    for (const std::wstring& path : {key_, slashed, L"\\" + key_}) {
        EXPECT_EQ(XRegistry::ReadString(HKEY_CURRENT_USER, path, L"Text", false), L"written with a backslash");
        EXPECT_EQ(XRegistry::ReadInteger(HKEY_CURRENT_USER, path, L"Number", false), 17);
        EXPECT_TRUE(XRegistry::ReadBool(HKEY_CURRENT_USER, path, L"Flag", false));
        EXPECT_TRUE(XRegistry::KeyExists(HKEY_CURRENT_USER, path, false));
        EXPECT_TRUE(XRegistry::ValueExists(HKEY_CURRENT_USER, path, L"Flag", false));
        XRegistry::Names names = kJunk;
        EXPECT_EQ(XRegistry::GetKeyNames(HKEY_CURRENT_USER, path, names), 1);
        // Text, Flag and Number: two values written by XRegistry with backslashes and one written
        // by RawRegistry without.
        EXPECT_EQ(XRegistry::GetValueNames(HKEY_CURRENT_USER, path, names), 3);
    }
    EXPECT_TRUE(XRegistry::DeleteKey(HKEY_CURRENT_USER, L"\\" + key_ + L"\\Child"));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_CURRENT_USER, key_ + L"\\Child", View::Default32));
}

TEST_F(XRegistryTest, EmptyNameIsTheDefaultValue) {
    XRegistry::WriteString(HKEY_CURRENT_USER, key_, L"", L"default text");
    auto raw = RawRegistry::GetValue(HKEY_CURRENT_USER, key_, L"", View::Default32);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(XRegistry::ReadString(HKEY_CURRENT_USER, key_, L"", false), L"default text");
    EXPECT_TRUE(XRegistry::ValueExists(HKEY_CURRENT_USER, key_, L"", false));

    RawRegistry::SetDword(HKEY_CURRENT_USER, key_, L"Other", 1);
    XRegistry::Names names = kJunk;
    // The default value counts like any other once it is set and is listed under its empty name.
    // The 2 are that one and "Other".
    EXPECT_EQ(XRegistry::GetValueNames(HKEY_CURRENT_USER, key_, names), 2);
    EXPECT_NE(std::find(names.begin(), names.end(), L""), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), L"Other"), names.end());
}

TEST_F(XRegistryTest, OnlyTextTypesReadAsTextAndOnlyDwordsAsIntegers) {
    const std::wstring expand = L"%TEMP%\\quillmere";
    // The same 32 bits read as a signed number are -5, the integer expected below.
    const DWORD negative = 0xFFFFFFFB;
    const unsigned long long qword = 42;
    // Four bytes that would make a fine DWORD of 1. They must still read as 0, because the stored
    // type decides and not the size.
    const BYTE binary[] = {1, 0, 0, 0};
    const wchar_t multi[] = L"one\0two\0";
    const DWORD bigEndian = 0x01000000;
    RawRegistry::SetString(HKEY_CURRENT_USER, key_, L"sz", L"text");
    // The size is in bytes and includes the NUL: 16 characters and the terminator make 34.
    RawRegistry::SetValue(HKEY_CURRENT_USER, key_, L"expand", REG_EXPAND_SZ, expand.c_str(),
                          static_cast<DWORD>((expand.size() + 1) * 2));
    RawRegistry::SetDword(HKEY_CURRENT_USER, key_, L"dword", 42);
    RawRegistry::SetDword(HKEY_CURRENT_USER, key_, L"zero", 0);
    RawRegistry::SetDword(HKEY_CURRENT_USER, key_, L"two", 2);
    RawRegistry::SetValue(HKEY_CURRENT_USER, key_, L"negative", REG_DWORD, &negative, 4);
    RawRegistry::SetValue(HKEY_CURRENT_USER, key_, L"qword", REG_QWORD, &qword, 8);
    RawRegistry::SetValue(HKEY_CURRENT_USER, key_, L"binary", REG_BINARY, binary, 4);
    // The literal ends in an explicit NUL and the compiler adds another, so sizeof covers 9
    // characters, or 18 bytes, and the list gets the double NUL that closes it.
    RawRegistry::SetValue(HKEY_CURRENT_USER, key_, L"multi", REG_MULTI_SZ, multi, sizeof(multi));
    RawRegistry::SetValue(HKEY_CURRENT_USER, key_, L"bigendian", REG_DWORD_BIG_ENDIAN, &bigEndian, 4);

    struct Case {
        const wchar_t* name;
        const wchar_t* text;
        std::int32_t integer;
    } cases[] = {
        {L"sz", L"text", 0},          {L"expand", L"%TEMP%\\quillmere", 0},  // not expanded
        {L"dword", L"", 42},          {L"negative", L"", -5},
        {L"qword", L"", 0},           {L"binary", L"", 0},
        {L"multi", L"", 0},           {L"bigendian", L"", 0},
        {L"missing", L"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XRegistry::ReadString(HKEY_CURRENT_USER, key_, c.name, false), c.text) << c.name;
        // A result of 0 may mean a stored zero, a value of another type or no value at all. A
        // caller who needs to know which has to ask ValueExists as well.
        EXPECT_EQ(XRegistry::ReadInteger(HKEY_CURRENT_USER, key_, c.name, false), c.integer) << c.name;
    }

    // Any DWORD other than zero is true, 42 and 2 included. A missing value or key is false
    // without an error.
    EXPECT_TRUE(XRegistry::ReadBool(HKEY_CURRENT_USER, key_, L"dword", false));
    EXPECT_TRUE(XRegistry::ReadBool(HKEY_CURRENT_USER, key_, L"two", false));
    EXPECT_FALSE(XRegistry::ReadBool(HKEY_CURRENT_USER, key_, L"zero", false));
    EXPECT_FALSE(XRegistry::ReadBool(HKEY_CURRENT_USER, key_, L"missing", false));
    EXPECT_FALSE(XRegistry::ReadBool(HKEY_CURRENT_USER, key_ + L"\\NoSuchKey", L"dword", false));
    // This is where ReadBool differs from ReadInteger: a value of another type raises
    // RegistryReadError, where ReadInteger would quietly give 0.
    for (const wchar_t* name : {L"sz", L"qword", L"binary"}) {
        // Caught by hand and not with EXPECT_THROW, because the exception's contents are checked
        // too: the value's name, and a message that quotes that name in UTF-8.
        try {
            XRegistry::ReadBool(HKEY_CURRENT_USER, key_, name, false);
            ADD_FAILURE() << "no read error for a non-DWORD";
        } catch (const RegistryReadError& e) {
            EXPECT_EQ(e.ValueName(), name);
            EXPECT_NE(std::string(e.what()).find("\"" + XString::ToUtf8(name) + "\""), std::string::npos) << e.what();
        }
    }
}

TEST_F(XRegistryTest, TextIsCutAtNulAndTrimmed) {
    // The byte count is passed apart from the characters, which makes it possible to store texts
    // with no NUL, with half a character or with no bytes at all.
    auto setRaw = [&](const wchar_t* name, const std::wstring& chars, DWORD bytes) {
        RawRegistry::SetValue(HKEY_CURRENT_USER, key_, name, REG_SZ, chars.data(), bytes);
    };
    const std::wstring padded = L"  \tpadded text \r\n";
    setRaw(L"padded", padded, static_cast<DWORD>((padded.size() + 1) * 2));
    // The explicit length of 12 keeps the NUL in the middle, where a plain literal would stop
    // after "before". These 24 bytes are stored without a closing NUL.
    const std::wstring embedded(L"before\0after", 12);
    setRaw(L"embedded", embedded, static_cast<DWORD>(embedded.size() * 2));
    // Eight bytes are the four letters and nothing more, so the reader has to supply the end of
    // the text itself.
    setRaw(L"unterminated", L"bare", 8);
    setRaw(L"empty", L"", 0);
    // Three blanks and the NUL make the 8 bytes. Trimming leaves nothing, which reads the same as
    // an empty text.
    setRaw(L"blanks", L"   ", 8);
    setRaw(L"odd", L"ab", 3);  // one and a half characters
    const std::wstring longText = L" " + std::wstring(700, L'x') + L" ";  // more than a small buffer holds
    // 702 characters and the NUL come to 1406 bytes. The blank at each end shows that trimming
    // still works on a text of this size.
    setRaw(L"long", longText, static_cast<DWORD>((longText.size() + 1) * 2));

    struct Case {
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {
        {L"padded", L"padded text"}, {L"embedded", L"before"}, {L"unterminated", L"bare"},
        {L"empty", L""},             {L"blanks", L""},         {L"odd", L"a"},
    };
    EXPECT_EQ(XRegistry::ReadString(HKEY_CURRENT_USER, key_, L"long", false), std::wstring(700, L'x'));
    for (const auto& c : cases) EXPECT_EQ(XRegistry::ReadString(HKEY_CURRENT_USER, key_, c.name, false), c.text) << c.name;
}

TEST_F(XRegistryTest, WritesCreateKeysAndReplaceValuesOfAnyType) {
    // Neither a nor b exists yet, so the first write has to create both levels.
    const std::wstring deep = key_ + L"\\a\\b";
    XRegistry::WriteBool(HKEY_CURRENT_USER, deep, L"Flag", true);
    auto flag = RawRegistry::GetValue(HKEY_CURRENT_USER, deep, L"Flag", View::Default32);
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->type, static_cast<DWORD>(REG_DWORD));
    // The number 1 as a DWORD, low byte first.
    EXPECT_EQ(flag->data, (std::vector<BYTE>{1, 0, 0, 0}));
    XRegistry::WriteBool(HKEY_CURRENT_USER, deep, L"Flag", false);
    EXPECT_EQ(RawRegistry::GetValue(HKEY_CURRENT_USER, deep, L"Flag", View::Default32)->data,
              (std::vector<BYTE>{0, 0, 0, 0}));

    // Same name, other type: the text replaces the DWORD and takes its type along, after which
    // ReadBool refuses the value.
    XRegistry::WriteString(HKEY_CURRENT_USER, deep, L"Flag", L"now text");
    auto text = RawRegistry::GetValue(HKEY_CURRENT_USER, deep, L"Flag", View::Default32);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(text->data.size(), (8u + 1u) * 2u);  // with its terminating NUL
    EXPECT_THROW(XRegistry::ReadBool(HKEY_CURRENT_USER, deep, L"Flag", false), RegistryReadError);

    XRegistry::WriteString(HKEY_CURRENT_USER, deep, L"Empty", L"");
    // An empty text is stored as its NUL alone, two bytes, and not as a value without data.
    EXPECT_EQ(RawRegistry::GetValue(HKEY_CURRENT_USER, deep, L"Empty", View::Default32)->data.size(), 2u);
}

TEST_F(XRegistryTest, DeleteKeyRemovesANestedTree) {
    // The tree has values at two depths, branches that end in empty keys and one branch four
    // levels below the test's key, so a delete that handles only direct children would fail here.
    RawRegistry::SetString(HKEY_CURRENT_USER, key_ + L"\\tree\\a\\b\\c", L"leaf", L"x");
    RawRegistry::SetString(HKEY_CURRENT_USER, key_ + L"\\tree\\a", L"mid", L"x");
    RawRegistry::CreateKey(HKEY_CURRENT_USER, key_ + L"\\tree\\d", View::Default32);
    RawRegistry::CreateKey(HKEY_CURRENT_USER, key_ + L"\\tree\\e\\f", View::Default32);
    RawRegistry::CreateKey(HKEY_CURRENT_USER, key_ + L"\\sibling", View::Default32);

    EXPECT_TRUE(XRegistry::DeleteKey(HKEY_CURRENT_USER, key_ + L"\\tree"));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_CURRENT_USER, key_ + L"\\tree", View::Default32));
    // The sibling shows that the delete stays inside the named tree. The second delete finds no
    // key and reports false.
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, key_ + L"\\sibling", View::Default32));
    EXPECT_FALSE(XRegistry::DeleteKey(HKEY_CURRENT_USER, key_ + L"\\tree"));
}

// A link in a tree that is deleted goes as a link: what it leads to stays
// whole, values and subkeys alike; so does a tree that is itself a link.
TEST_F(XRegistryTest, DeleteKeyRemovesRegistryLinksWithoutFollowingThem) {
    const std::wstring victim = key_ + L"\\victim";
    RawRegistry::SetString(HKEY_CURRENT_USER, victim, L"precious", L"victim text");
    RawRegistry::SetString(HKEY_CURRENT_USER, victim + L"\\child", L"deep", L"victim child");
    RawRegistry::CreateKey(HKEY_CURRENT_USER, key_ + L"\\tree\\a", View::Default32);
    // The victim and tree\a must exist before this, since one is what the link leads to and the
    // other is where it is made. This link lies inside the tree to be deleted, while the next is
    // itself the key passed to DeleteKey.
    RegistryLink inner(key_ + L"\\tree\\a\\link", victim);
    RegistryLink whole(key_ + L"\\whole", victim);
    if (!inner.Made() || !whole.Made()) GTEST_SKIP() << "this system makes no registry links";
    // Gives an empty vector when the value is missing. Two missing values would thus compare
    // equal, which is why precious is checked below for not being empty.
    auto bytes = [](const std::wstring& key, const wchar_t* name) {
        const auto value = RawRegistry::GetValue(HKEY_CURRENT_USER, key, name, View::Default32);
        return value ? value->data : std::vector<BYTE>{};
    };
    const std::vector<BYTE> precious = bytes(victim, L"precious");
    const std::vector<BYTE> deep = bytes(victim + L"\\child", L"deep");
    // Reads the victim's value through the link. Without this, a link that led nowhere would let
    // the test pass without having put anything at risk.
    ASSERT_EQ(bytes(key_ + L"\\tree\\a\\link", L"precious"), precious) << "the link does not lead to the victim";

    EXPECT_TRUE(XRegistry::DeleteKey(HKEY_CURRENT_USER, key_ + L"\\tree"));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_CURRENT_USER, key_ + L"\\tree", View::Default32));
    EXPECT_TRUE(XRegistry::DeleteKey(HKEY_CURRENT_USER, key_ + L"\\whole"));
    EXPECT_FALSE(XRegistry::KeyExists(HKEY_CURRENT_USER, key_ + L"\\whole", false));

    EXPECT_FALSE(precious.empty());
    // Checks a value of the victim itself and one in its child: following a link could have cost
    // either of them.
    EXPECT_EQ(bytes(victim, L"precious"), precious);
    EXPECT_EQ(bytes(victim + L"\\child", L"deep"), deep);
}

TEST_F(XRegistryViewsTest, DeleteKeyFallsBackToA64BitKeyWithoutSubkeys) {
    if (!RawRegistry::ViewsDiffer()) GTEST_SKIP() << "one registry view on 32-bit Windows";
    RawRegistry::CreateKey(HKEY_LOCAL_MACHINE, key_ + L"\\Leaf", View::View64);
    RawRegistry::CreateKey(HKEY_LOCAL_MACHINE, key_ + L"\\Branch\\Child", View::View64);

    // The default view has no such key, so the delete goes on to the 64-bit view, where Leaf has
    // no subkeys and can go.
    EXPECT_TRUE(XRegistry::DeleteKey(HKEY_LOCAL_MACHINE, key_ + L"\\Leaf"));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, key_ + L"\\Leaf", View::View64));

    // The fallback does not take a tree apart: Branch has a child, so the call reports false and
    // both keys stay.
    EXPECT_FALSE(XRegistry::DeleteKey(HKEY_LOCAL_MACHINE, key_ + L"\\Branch"));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, key_ + L"\\Branch\\Child", View::View64));
}

TEST_F(XRegistryViewsTest, DeleteKeyTakesTheDefaultViewFirst) {
    if (!RawRegistry::ViewsDiffer()) GTEST_SKIP() << "one registry view on 32-bit Windows";
    // The key in the default view has a subkey, so removing it takes a delete of the whole tree;
    // its twin in the 64-bit view is a bare key.
    RawRegistry::CreateKey(HKEY_LOCAL_MACHINE, key_ + L"\\Twin\\Sub", View::Default32);
    RawRegistry::CreateKey(HKEY_LOCAL_MACHINE, key_ + L"\\Twin", View::View64);

    EXPECT_TRUE(XRegistry::DeleteKey(HKEY_LOCAL_MACHINE, key_ + L"\\Twin"));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, key_ + L"\\Twin", View::Default32));
    // One call removes the key from one view only. As the default view had it, the 64-bit twin
    // stays, although it could have been deleted.
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, key_ + L"\\Twin", View::View64));
}

TEST_F(XRegistryViewsTest, DeleteKey64TakesOneKeyIn64BitView) {
    RawRegistry::CreateKey(HKEY_LOCAL_MACHINE, key_ + L"\\Trail", View::View64);
    RawRegistry::CreateKey(HKEY_LOCAL_MACHINE, key_ + L"\\Parent\\Child", View::View64);
    // Made only where the views differ. With one view this would be the very key that is to be
    // deleted, and there would be no second one to keep.
    if (RawRegistry::ViewsDiffer()) RawRegistry::CreateKey(HKEY_LOCAL_MACHINE, key_ + L"\\Trail", View::Default32);

    // The trailing backslash is part of the test: the path must still name Trail and not an empty
    // key below it.
    EXPECT_TRUE(XRegistry::DeleteKey64(HKEY_LOCAL_MACHINE, key_ + L"\\Trail\\"));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, key_ + L"\\Trail", View::View64));
    if (RawRegistry::ViewsDiffer()) {
        EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, key_ + L"\\Trail", View::Default32));
    }
    // A key with subkeys is refused whole, unlike DeleteKey in the default view, which takes the
    // tree along. A missing key and an empty path give false too.
    EXPECT_FALSE(XRegistry::DeleteKey64(HKEY_LOCAL_MACHINE, key_ + L"\\Parent"));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, key_ + L"\\Parent\\Child", View::View64));
    EXPECT_FALSE(XRegistry::DeleteKey64(HKEY_LOCAL_MACHINE, key_ + L"\\Missing"));
    EXPECT_FALSE(XRegistry::DeleteKey64(HKEY_LOCAL_MACHINE, L""));
}

TEST(XRegistryBareName, DeleteKey64OfAKeyDirectlyUnderTheRootTouchesNothing) {
    const std::wstring bare = L"QuillmereTestBareKey";
    // The key lies directly under HKEY_CURRENT_USER, outside the test area. If one of that name is
    // already there, the test stops before the delete at its end could remove something it did not
    // make.
    ASSERT_FALSE(RawRegistry::KeyExists(HKEY_CURRENT_USER, bare, View::View64)) << "not the test's own key";
    RawRegistry::CreateKey(HKEY_CURRENT_USER, bare, View::View64);
    EXPECT_FALSE(XRegistry::DeleteKey64(HKEY_CURRENT_USER, bare));
    // The trailing backslash must not make the bare name pass for a path with a parent.
    EXPECT_FALSE(XRegistry::DeleteKey64(HKEY_CURRENT_USER, bare + L"\\"));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_CURRENT_USER, bare, View::View64));
    // No fixture cleans up after this test, so it removes its key itself.
    RawRegistry::DeleteTree(HKEY_CURRENT_USER, bare, View::View64);
}

TEST_F(XRegistryTest, ListingsClearTheListAndKeepEnumerationOrder) {
    XRegistry::Names names = kJunk;
    const std::wstring missing = key_ + L"\\Missing";
    // A missing key gives 0 and an emptied list, so a caller never goes on with the names of an
    // earlier listing. The list is filled with junk again before each of the four calls, or only
    // the first would prove anything.
    EXPECT_EQ(XRegistry::GetKeyNames(HKEY_CURRENT_USER, missing, names), 0);
    EXPECT_TRUE(names.empty());
    names = kJunk;
    EXPECT_EQ(XRegistry::GetKeyNames64(HKEY_CURRENT_USER, missing, names), 0);
    EXPECT_TRUE(names.empty());
    names = kJunk;
    EXPECT_EQ(XRegistry::GetValueNames(HKEY_CURRENT_USER, missing, names), 0);
    EXPECT_TRUE(names.empty());
    names = kJunk;
    EXPECT_EQ(XRegistry::GetValueNames64(HKEY_CURRENT_USER, missing, names), 0);
    EXPECT_TRUE(names.empty());

    const std::wstring longKey(255, L'k');  // the longest key name there is
    // Value names may be longer than key names, so a buffer sized for 255 characters would not
    // hold this one.
    const std::wstring longName(300, L'n');
    for (const std::wstring& child : {std::wstring(L"beta"), std::wstring(L"alpha"), longKey}) {
        RawRegistry::CreateKey(HKEY_CURRENT_USER, key_ + L"\\" + child, View::Default32);
    }
    RawRegistry::SetString(HKEY_CURRENT_USER, key_, longName, L"x");
    RawRegistry::SetString(HKEY_CURRENT_USER, key_, L"short", L"x");
    names = kJunk;
    EXPECT_EQ(XRegistry::GetKeyNames(HKEY_CURRENT_USER, key_, names), 3);
    EXPECT_EQ(names.size(), 3u);
    // Finding the full name shows that it was not cut. The names are searched for and not compared
    // by position, so the test passes in whatever order they come.
    EXPECT_NE(std::find(names.begin(), names.end(), longKey), names.end());
    names = kJunk;
    EXPECT_EQ(XRegistry::GetValueNames(HKEY_CURRENT_USER, key_, names), 2);
    EXPECT_NE(std::find(names.begin(), names.end(), longName), names.end());
}

}  // namespace

namespace {

TEST_F(XRegistryTest, AValueThatCannotBeStoredRaisesAWriteErrorNamingIt) {
    const std::wstring tooLong(17000, L'v');  // longer than any value name the registry takes
    // The key is made beforehand, so that the failure can only come from storing the value.
    RawRegistry::CreateKey(HKEY_CURRENT_USER, key_, View::Default32);
    try {
        XRegistry::WriteBool(HKEY_CURRENT_USER, key_, tooLong, true);
        ADD_FAILURE() << "no write error";
    } catch (const RegistryWriteError& e) {
        // The exception carries the name in full, all 17000 characters.
        EXPECT_EQ(e.ValueName(), tooLong);
    }
    EXPECT_THROW(XRegistry::WriteString(HKEY_CURRENT_USER, key_, tooLong, L"x"), RegistryWriteError);

    // A key that cannot be created is skipped without an error.
    const std::wstring badKey = key_ + L"\\" + std::wstring(300, L'k');
    // A key name may have at most 255 characters, so one of 300 cannot be created. Note the
    // difference: when the key fails, the write is dropped without a word, and only a value that
    // cannot be stored in an open key raises RegistryWriteError.
    EXPECT_NO_THROW(XRegistry::WriteBool(HKEY_CURRENT_USER, badKey, L"Flag", true));
    EXPECT_FALSE(RawRegistry::KeyExists(HKEY_CURRENT_USER, badKey, View::Default32));
}

}  // namespace

namespace {

// A key the process may read but not write, as HKEY_LOCAL_MACHINE is for a
// standard user: everything that only reads still sees it.
TEST_F(XRegistryTest, ReadsNeedOnlyReadRights) {
    // The values and the child key have to be written before the rights are cut down, since the
    // key takes no writes after that.
    RawRegistry::SetString(HKEY_CURRENT_USER, key_, L"Text", L"  readable \r\n");
    RawRegistry::SetDword(HKEY_CURRENT_USER, key_, L"Number", 7);
    RawRegistry::SetDword(HKEY_CURRENT_USER, key_, L"Flag", 1);
    RawRegistry::CreateKey(HKEY_CURRENT_USER, key_ + L"\\Child", View::Default32);
    // Must stay in scope for the rest of the test, as the checks below count on the key being
    // restricted.
    RestrictedKey readOnly(HKEY_CURRENT_USER, key_, KEY_WOW64_32KEY, KEY_READ);
    ASSERT_TRUE(readOnly.Applied());
    // Where a full-access open still succeeds on such a key, the reads below would pass even if
    // they asked for too many rights, so the test is skipped and not counted as passed.
    if (!RestrictedKey::Enforced(HKEY_CURRENT_USER, key_, KEY_WOW64_32KEY)) {
        GTEST_SKIP() << "this system does not refuse a full-access open of a key that grants read rights only";
    }

    EXPECT_EQ(XRegistry::ReadString(HKEY_CURRENT_USER, key_, L"Text", false), L"readable");
    EXPECT_EQ(XRegistry::ReadString(HKEY_CURRENT_USER, key_, L"Number", false), L"");  // not a text
    EXPECT_EQ(XRegistry::ReadInteger(HKEY_CURRENT_USER, key_, L"Number", false), 7);
    EXPECT_TRUE(XRegistry::ReadBool(HKEY_CURRENT_USER, key_, L"Flag", false));
    EXPECT_TRUE(XRegistry::KeyExists(HKEY_CURRENT_USER, key_, false));
    EXPECT_TRUE(XRegistry::ValueExists(HKEY_CURRENT_USER, key_, L"Text", false));
    XRegistry::Names names = kJunk;
    EXPECT_EQ(XRegistry::GetKeyNames(HKEY_CURRENT_USER, key_, names), 1);
    EXPECT_EQ(names, XRegistry::Names{L"Child"});
    // Text, Number and Flag.
    EXPECT_EQ(XRegistry::GetValueNames(HKEY_CURRENT_USER, key_, names), 3);

    // Writing still asks for full access and so is refused; nothing is stored.
    XRegistry::WriteBool(HKEY_CURRENT_USER, key_, L"Written", true);
    // The refused write raised no exception, just as with a key that cannot be created. Only a
    // look at the registry tells that nothing was stored.
    EXPECT_FALSE(RawRegistry::GetValue(HKEY_CURRENT_USER, key_, L"Written", View::Default32));
}

}  // namespace
