/*
 * Checks the written list of a saved file or folder: WriteFileCopy turns a FileCopy into text, and
 * ReadFileCopy turns it back or refuses it with a reason. Tree supplies a valid list that the
 * refusal test spoils in one way at a time. The last test covers the name and path rules on their
 * own, through IsPlainStoredName and IsPlainItemPlace.
 */
#include "catalogue/FileCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/QuarantineText.h"

namespace {

// The span only borrows the text. A temporary passed in lives until the end of the full
// expression, so the result must not be kept beyond it.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const std::string kHash(64, 'a');

// The order matters: the root with its empty place comes first, and each folder comes before what
// lies in it. The refusal cases edit items by index, so moving an item here changes what they
// test.
FileCopy Tree() {
    FileCopy copy;
    copy.path = L"C:\\Users\\a\\AppData\\Local\\Tool \x4e2d";
    // The size 12345678901 does not fit in 32 bits, and 0xDC01 is half of a surrogate pair, which
    // is not valid UTF-16 but has to survive the round trip.
    copy.items = {
        {SavedItemKind::folder, L"", 0x10, 0, "", L"", L""},
        {SavedItemKind::file, L"read only.dll", 0x21, 12345678901ull, kHash, L"3-1", L""},
        {SavedItemKind::folder, L"sub", 0x12, 0, "", L"", L""},
        {SavedItemKind::file, std::wstring(L"sub\\odd ") + static_cast<wchar_t>(0xDC01), 0x6, 0,
         std::string(64, '0'), L"3-2", L""},
        {SavedItemKind::link, L"sub\\elsewhere", 0x410, 0, "", L"", L"C:\\Windows"},
    };
    return copy;
}

TEST(FileCopy, WhatIsWrittenReadsBackExactly) {
    FileCopy single;
    single.path = L"C:\\a.txt";
    single.items = {{SavedItemKind::file, L"", 0x20, 1, kHash, L"1-1", L""}};
    for (const FileCopy& copy : {Tree(), single}) {
        const auto read = ReadFileCopy(Bytes(WriteFileCopy(copy)));
        ASSERT_TRUE(read.copy) << read.error;
        EXPECT_EQ(*read.copy, copy);
    }
}

TEST(FileCopy, ListsThatCouldLeadARestoreAstrayAreRefused) {
    struct Case {
        const char* label;
        void (*edit)(FileCopy&);
        std::string reason;
    };
    // Items 1, 2 and 3 are the read-only file, the folder sub and the file inside it. "READ
    // ONLY.dll" collides with item 1 because places are compared without regard to case.
    const std::vector<Case> cases = {
        {"parent part", [](FileCopy& c) { c.items[3].relative = L"sub\\..\\..\\x"; }, "plain path"},
        {"absolute", [](FileCopy& c) { c.items[1].relative = L"C:\\x"; }, "plain path"},
        {"leading separator", [](FileCopy& c) { c.items[1].relative = L"\\x"; }, "plain path"},
        {"slash", [](FileCopy& c) { c.items[1].relative = L"a/b"; }, "plain path"},
        {"stream", [](FileCopy& c) { c.items[1].relative = L"a:b"; }, "plain path"},
        {"device", [](FileCopy& c) { c.items[1].relative = L"nul.txt"; }, "plain path"},
        {"stored elsewhere", [](FileCopy& c) { c.items[1].stored = L"..\\..\\secret"; }, "stored name"},
        {"stored as parent", [](FileCopy& c) { c.items[1].stored = L".."; }, "stored name"},
        {"stored twice", [](FileCopy& c) { c.items[3].stored = L"3-1"; }, "twice"},
        {"place twice", [](FileCopy& c) { c.items[2].relative = L"READ ONLY.dll"; }, "twice"},
        {"folder not first", [](FileCopy& c) { std::swap(c.items[2], c.items[3]); }, "not listed before"},
        {"inside a file", [](FileCopy& c) { c.items[3].relative = L"read only.dll\\x"; }, "not listed before"},
        {"root not first", [](FileCopy& c) { c.items[0].relative = L"x"; }, "first item"},
        {"short hash", [](FileCopy& c) { c.items[1].sha256 = "abc"; }, "hash"},
        {"upper-case hash", [](FileCopy& c) { c.items[1].sha256 = std::string(64, 'A'); }, "hash"},
        {"no items", [](FileCopy& c) { c.items.clear(); }, "no items"},
        {"no path", [](FileCopy& c) { c.path.clear(); }, "saved path"},
    };
    for (const auto& c : cases) {
        FileCopy copy = Tree();
        c.edit(copy);
        // The spoiled list is written without complaint, so the refusal has to come from reading.
        const auto read = ReadFileCopy(Bytes(WriteFileCopy(copy)));
        EXPECT_FALSE(read.copy) << c.label;
        EXPECT_NE(read.error.find(c.reason), std::string::npos) << c.label << ": " << read.error;
    }
    const std::string good = WriteFileCopy(Tree());
    // Covers empty text, a list cut off after 40 characters, an object with no fields, and 500000
    // opening brackets, whose nesting must end in a refusal instead of exhausting the stack.
    for (const std::string& text : {std::string(), good.substr(0, 40), std::string("{}"),
                                    std::string(500000, '[')}) {
        EXPECT_FALSE(ReadFileCopy(Bytes(text)).copy);
    }
    std::string kind = good;
    // The 6 is the length of "link" with its two quotes.
    kind.replace(kind.find("\"link\""), 6, "\"device\"");
    EXPECT_NE(ReadFileCopy(Bytes(kind)).error.find("neither"), std::string::npos);
    FileCopyLimits limits;
    // Tree has five items, one more than this limit.
    limits.maxItems = 4;
    EXPECT_NE(ReadFileCopy(Bytes(good), limits).error.find("more items"), std::string::npos);
    // Restores the default limits first, so that only the size, one byte too small, can be the
    // reason.
    limits = {};
    limits.maxFileBytes = good.size() - 1;
    EXPECT_NE(ReadFileCopy(Bytes(good), limits).error.find("larger"), std::string::npos);
}

TEST(FileCopy, PlainNames) {
    for (const wchar_t* name : {L"a", L"3-1", L"name with blanks.txt", L".hidden", L"con1", L"comx", L"\x4e2d"}) {
        EXPECT_TRUE(IsPlainStoredName(name)) << testing::PrintToString(std::wstring(name));
    }
    // Device names are refused in any letter case and with an extension, whereas con1 and comx
    // above are ordinary names. A closing dot or blank is refused because Windows drops it.
    for (const wchar_t* name : {L"", L".", L"..", L"a\\b", L"a/b", L"c:", L"a\tb", L"end.", L"end ", L"CON",
                                L"aux.txt", L"Com1", L"lpt9.log", L"a*", L"a?", L"a|b", L"a<b", L"a\"b"}) {
        EXPECT_FALSE(IsPlainStoredName(name)) << testing::PrintToString(std::wstring(name));
    }
    EXPECT_FALSE(IsPlainStoredName(std::wstring(256, L'a')));
    // The empty place is valid, as it stands for the saved item itself.
    EXPECT_TRUE(IsPlainItemPlace(L""));
    EXPECT_TRUE(IsPlainItemPlace(L"a\\b c\\d"));
    for (const wchar_t* path : {L"\\a", L"a\\", L"a\\\\b", L"a\\..\\b", L"..", L"\\\\server\\share"}) {
        EXPECT_FALSE(IsPlainItemPlace(path)) << testing::PrintToString(std::wstring(path));
    }
}

}  // namespace
