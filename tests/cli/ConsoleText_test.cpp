/*
 * Fixes how text taken from names and ids is written to a console, and how an id typed back from
 * that output is traced to its entry. The tests go from escaping single strings, through matching
 * ids in raw or shown form, to a whole listing, a removal line and JSON strings. They hang
 * together on one point: the form that the escaping shows must also be accepted as an id, except
 * where two different ids read alike.
 */
#include "cli/ConsoleText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CatalogueOutput.h"
#include "system/XString.h"

namespace {

TEST(ConsoleText, ControlAndBidiCharactersAreWrittenAsEscapes) {
    struct Case {
        const char* what;
        std::wstring text;
        std::wstring shown;
    };
    // The rows pin both edges of each escaped range: up to 1f, 7f to 9f, 202a to 202e and 2066 to
    // 2069 are escaped, while their neighbours 7e, a0, 2029, 202f, 2065 and 206a stay. The NUL row
    // passes its length of 6, because a string built from the pointer alone would end at the NUL.
    const Case cases[] = {
        {"plain text", L"Ask Toolbar", L"Ask Toolbar"},
        {"backslashes and quotes stay", L"HKEY_CURRENT_USER\\Software\\\"x\" 'y'", L"HKEY_CURRENT_USER\\Software\\\"x\" 'y'"},
        {"an escape written out stays as text", L"a\\u000ab", L"a\\u000ab"},
        {"a line break forging an entry and its id",
         L"Bar\n      id: HKEY_LOCAL_MACHINE\\x\r\n  Other", L"Bar\\u000a      id: HKEY_LOCAL_MACHINE\\x\\u000d\\u000a  Other"},
        {"NUL, tab, unit separator", std::wstring(L"a\0b\tc\x1f", 6), L"a\\u0000b\\u0009c\\u001f"},
        {"an ANSI escape sequence", L"\x1b[2J\x1b]0;title\x07", L"\\u001b[2J\\u001b]0;title\\u0007"},
        {"DEL and the C1 controls", L"\x7f\x80\x9b\x9f", L"\\u007f\\u0080\\u009b\\u009f"},
        {"around the C1 controls", L"~\xa0\xff", L"~\xa0\xff"},
        {"bidi embeddings and overrides", L"\u202a\u202b\u202c\u202d\u202e", L"\\u202a\\u202b\\u202c\\u202d\\u202e"},
        {"bidi isolates", L"\u2066\u2067\u2068\u2069", L"\\u2066\\u2067\\u2068\\u2069"},
        {"around the bidi controls", L"\u2029\u202f\u2065\u206a", L"\u2029\u202f\u2065\u206a"},
        {"a name reversed by an override", L"Toolbar \u202egnp.exe", L"Toolbar \\u202egnp.exe"},
        {"non-ASCII text", L"Barre d'outils \u00e9\u65e5\u672c\u0627", L"Barre d'outils \u00e9\u65e5\u672c\u0627"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConsoleText(c.text), c.shown) << c.what;

    // A character beyond the basic plane (UTF-16 surrogates on Windows) is untouched.
    const std::wstring smiley = XString::FromUtf8("Bar \xf0\x9f\x98\x80!");
    // With 16-bit wide characters U+1F600 is the pair d83d de00. Neither half lies in an escaped
    // range, and both must survive for the UTF-8 form below to come back as the same four bytes.
    EXPECT_EQ(ConsoleText(smiley), smiley);
    EXPECT_EQ(XString::ToUtf8(ConsoleText(smiley)), "Bar \xf0\x9f\x98\x80!");
}

TEST(ConsoleText, AnIdNamesItsEntryAsJsonGivesItOrAsTheTextShowsIt) {
    // The numbers in the expected results are positions in this list. Entries 4 and 5 differ as
    // stored but are shown alike, whereas 2 and 3 are equal as stored, so one id rightly names
    // both.
    const std::vector<std::wstring> entries{
        L"HKEY_CURRENT_USER\\Software\\a",  // 0
        L"line\nbreak",                     // 1
        L"b",                               // 2
        L"b",                               // 3: two entries of one id
        L"x\\u001by",                       // 4: reads as 5 does
        L"x\x1by",                          // 5
        L"esc\x1b[31m",                     // 6
    };
    struct Case {
        const char* what;
        std::vector<std::wstring> wanted;
        std::vector<std::size_t> entries;
        std::vector<std::wstring> notFound;
        std::vector<std::wstring> ambiguous;
    };
    const Case cases[] = {
        {"none asked", {}, {}, {}, {}},
        {"an id without controls, backslashes and all", {L"HKEY_CURRENT_USER\\Software\\a"}, {0}, {}, {}},
        {"asked backwards, named in the entries' order", {L"b", L"HKEY_CURRENT_USER\\Software\\a"}, {0, 2, 3}, {}, {}},
        {"an id as the text shows it", {L"line\\u000abreak"}, {1}, {}, {}},
        {"the same id as JSON gives it", {L"line\nbreak"}, {1}, {}, {}},
        {"both forms name it once", {L"line\nbreak", L"line\\u000abreak"}, {1}, {}, {}},
        {"an escape sequence's id as shown", {L"esc\\u001b[31m"}, {6}, {}, {}},
        {"ids match exactly", {L"B", L"b ", L"line\\u000Abreak"}, {}, {L"B", L"b ", L"line\\u000Abreak"}, {}},
        {"unknown ids once each, in the order given", {L"z", L"b", L"y", L"z"}, {2, 3}, {L"z", L"y"}, {}},
        {"one id read two ways names neither", {L"x\\u001by", L"x\\u001by"}, {}, {}, {L"x\\u001by"}},
        {"the raw control is that entry's alone", {L"x\x1by"}, {5}, {}, {}},
    };
    for (const Case& c : cases) {
        const ShownIdMatch match = MatchShownIds(entries, c.wanted);
        EXPECT_EQ(match.entries, c.entries) << c.what;
        EXPECT_EQ(match.notFound, c.notFound) << c.what;
        EXPECT_EQ(match.ambiguous, c.ambiguous) << c.what;
    }
    EXPECT_TRUE(MatchShownIds({}, std::vector<std::wstring>{L"a"}).notFound == std::vector<std::wstring>{L"a"});
}

TEST(ConsoleText, TheTextOutputHasOneLinePerFieldWhateverTheNamesHold) {
    // The second publisher is split into two literals because a hex escape takes in every hex
    // digit that follows: in one piece, 9b31 would be read as a single character.
    const std::vector<CatalogueRow> rows = {
        {ttUninstaller, L"Bar\n  Forged Toolbar\n      id: HKEY_LOCAL_MACHINE\\SOFTWARE\\x",
         L"Maker\r\x1b[2J\x1b]0;owned\x07", L"u.exe", L"HKEY_CURRENT_USER\\k\n1", false},
        {ttIE, L"\u202etxt.exe", L"\x9b" L"31m", L"", L"{ABC}", false},
    };
    const std::string text = CatalogueText(rows);
    // Each line break here belongs to the layout. The forged id stays inside the line of its name,
    // so the count of 1 in the heading still agrees with what a reader sees below it.
    EXPECT_EQ(text,
              "Programs registered for uninstall (1)\n"
              "  Bar\\u000a  Forged Toolbar\\u000a      id: HKEY_LOCAL_MACHINE\\SOFTWARE\\x\n"
              "      Maker\\u000d\\u001b[2J\\u001b]0;owned\\u0007\n"
              "      id: HKEY_CURRENT_USER\\k\\u000a1\n"
              "\n"
              "Internet Explorer toolbars (1)\n"
              "  \\u202etxt.exe\n"
              "      \\u009b31m\n"
              "      id: {ABC}\n"
              "\n"
              "2 entries found.\n");
    // The reason arrives as a narrow string from another source than the name, and its line break
    // has to be escaped as well to keep the result on one line.
    EXPECT_EQ(RemovalLine(false, ttIE, L"Bar\n\x1b[1m", std::string("cannot be removed with your rights: c:\\a\nb")),
              "failed ie: Bar\\u000a\\u001b[1m: cannot be removed with your rights: c:\\a\\u000ab");
}

TEST(ConsoleText, JsonEscapesTheSameCharactersAndKeepsTheValue) {
    const std::wstring name = L"a\x7f\x85\u202e\u2066\"\\\n\x1b\u00e9";
    // In JSON the line break takes the short form, and quotes and backslashes are escaped too, so
    // a parser gets the exact name back. The accented letter goes out as its two UTF-8 bytes.
    EXPECT_EQ(JsonString(name), "\"a\\u007f\\u0085\\u202e\\u2066\\\"\\\\\\n\\u001b\xc3\xa9\"");
    const std::wstring smiley = XString::FromUtf8("\xf0\x9f\x98\x80");
    EXPECT_EQ(JsonString(smiley), "\"\xf0\x9f\x98\x80\"");
}

}  // namespace
