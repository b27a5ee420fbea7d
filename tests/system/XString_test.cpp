/*
 * Runs the string helpers on tables of literal inputs and compares the results with literal
 * expected values. Conversions are tested both by going there and back and against exact code
 * units, because a round trip alone would pass if both directions made the same mistake. The rest
 * of the tables sit at the edges: empty text, text made up only of what gets removed, counts
 * outside the length, and characters that must come through untouched.
 */
#include "system/XString.h"

#include <gtest/gtest.h>

TEST(XString, TrimRemovesBlanksAndControlCharactersAtBothEnds) {
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"", L""},
        {L"   ", L""},
        {L"abc", L"abc"},
        {L"  abc  ", L"abc"},
        {L"\t\r\nabc def\r\n", L"abc def"},
        {std::wstring(L"\x01\x1f" L"x\x20"), L"x"},
        {L"a \x7f", L"a \x7f"},            // DEL is above 32 and stays
        {L"\x00a0x\x00a0", L"\x00a0x\x00a0"},  // so does a no-break space
    };
    for (const auto& c : cases) EXPECT_EQ(XString::Trim(c.in), c.out) << XString::ToUtf8(c.in);
}

TEST(XString, CutAtNulKeepsTheTextBeforeTheFirstNul) {
    using namespace std::string_view_literals;
    // The sv suffix takes the length from the literal, so the view holds all seven characters, NUL
    // included. A plain pointer would end at the NUL and leave nothing to cut.
    EXPECT_EQ(XString::CutAtNul(L"abc\0def"sv), L"abc");
    EXPECT_EQ(XString::CutAtNul(L"\0abc"sv), L"");
    EXPECT_EQ(XString::CutAtNul(L"abc"sv), L"abc");
}

TEST(XString, Utf8RoundTrip) {
    const std::wstring texts[] = {L"", L"plain", L"caf\u00e9", L"\u65e5\u672c\u4eba", L"emoji \U0001F600 end"};
    for (const auto& text : texts) EXPECT_EQ(XString::FromUtf8(XString::ToUtf8(text)), text);
    EXPECT_EQ(XString::ToUtf8(L"caf\u00e9"), "caf\xc3\xa9");
    // With 16-bit wchar_t this character is a surrogate pair, which has to be joined into one
    // four-byte sequence, not two of three bytes.
    EXPECT_EQ(XString::ToUtf8(L"\U0001F600"), "\xf0\x9f\x98\x80");
}

TEST(XString, MalformedUtf8BecomesReplacementCharacters) {
    // Each rejected byte yields its own U+FFFD: \xe6\x97 gives two, and the x after them is kept.
    // The literal after \xff is split because a hex escape would take the b as another digit.
    struct Case {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"a\xff" "b", L"a\xfffd" L"b"},
        {"\xc3", L"\xfffd"},                      // cut short at the end
        {"\xe6\x97" "x", L"\xfffd\xfffd" L"x"},   // cut short in the middle
        {"\xc0\xaf", L"\xfffd\xfffd"},            // overlong
        {"\xed\xa0\x80", L"\xfffd\xfffd\xfffd"},  // an encoded surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(XString::FromUtf8(c.in), c.out) << c.in;
}

TEST(XString, DeleteLeft) {
    struct Case {
        const wchar_t* text;
        // Zero and negative counts leave the text alone, and a count past the end empties it: 4 on
        // "abc" gives "".
        int count;
        const wchar_t* out;
    } cases[] = {
        {L"abc", 0, L"abc"}, {L"abc", -3, L"abc"}, {L"abc", 1, L"bc"}, {L"abc", 2, L"c"},
        {L"abc", 3, L""},    {L"abc", 4, L""},     {L"", 1, L""},      {L"", 0, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(XString::DeleteLeft(c.text, c.count), c.out) << c.count;
}

TEST(XString, AddBackslash) {
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {{L"", L""}, {L"c:\\a", L"c:\\a\\"}, {L"c:\\a\\", L"c:\\a\\"}, {L"\\", L"\\"}, {L"c:/a", L"c:/a\\"}};
    for (const auto& c : cases) {
        // AddBackslash edits its argument in place, so each case works on a copy. Empty text stays
        // empty, and a forward slash does not count as a closing separator.
        std::wstring text = c.in;
        XString::AddBackslash(text);
        EXPECT_EQ(text, c.out);
    }
}

TEST(XString, ReplaceLineBreaksJoinsCrLfPairsOnly) {
    // Each pair becomes one space, so two pairs in a row give two. In \r\r\n\n only the middle two
    // characters form a pair; the outer ones stay.
    struct Case {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"first\r\nsecond", L"first second"},
        {L"a\r\n\r\nb", L"a  b"},
        {L"a\nb\nc", L"a\nb\nc"},
        {L"a\rb", L"a\rb"},
        {L"a\n\rb", L"a\n\rb"},
        {L"\r\r\n\n", L"\r \n"},
        {L"\r\n", L" "},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(XString::ReplaceLineBreaks(c.in), c.out);
}

TEST(XString, AsciiLowerLeavesOtherLettersAlone) {
    EXPECT_EQ(XString::AsciiLower(L"VS_Version_INFO"), L"vs_version_info");
    EXPECT_EQ(XString::AsciiLower(L"\u00c4\u0130Z"), L"\u00c4\u0130z");
}

TEST(XString, Utf16BothWays) {
    const std::u16string units = u"caf\u00e9 \U0001F600";
    EXPECT_EQ(XString::FromUtf16(units), L"caf\u00e9 \U0001F600");
    EXPECT_EQ(XString::ToUtf16(L"caf\u00e9 \U0001F600"), units);
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};  // unpaired surrogates
    EXPECT_EQ(XString::FromUtf16(std::u16string_view(lone, 4)), L"a\xfffd" L"b\xfffd");
}
