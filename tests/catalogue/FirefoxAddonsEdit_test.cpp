/*
 * Runs RemoveAddon over literal extension lists and checks the bytes it gives back. The table
 * tests compare each result byte for byte with a literal, then hand the same input to
 * ExpectTreeEdit, which edits a parsed copy through the oracle and compares the two trees. The
 * byte check shows lost whitespace or comments, which a tree cannot, and the tree check shows a
 * literal that was itself typed wrong. The later tests cover the byte-order mark, damaged input,
 * where ParseAddons and the edit must agree on what is readable, and very deep nesting.
 */
#include "catalogue/FirefoxAddonsEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/FirefoxAddons.h"
#include "support/AddonsEditOracle.h"

using namespace FirefoxAddons;
using namespace std::string_literals;
namespace Oracle = AddonsEditOracle;

namespace {

// The range carries the string's own length, so embedded NULs and non-ASCII bytes reach the edit
// as they are.
std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string TextOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The edit held to RapidJSON's tree: the result reads as the file with
// exactly the id's elements taken out.
void ExpectTreeEdit(const std::vector<std::uint8_t>& file, const std::string& id) {
    // The id is put on the failure trace because the helper runs once per table row.
    SCOPED_TRACE(id);
    const AddonsEdit edit = RemoveAddon(file, id);
    auto expected = SettingsEditOracle::Parse(Oracle::TextOf(file));
    // An ASSERT here returns from this helper alone: the test is marked as failed, but the
    // caller's loop goes on to its next row.
    ASSERT_TRUE(expected);
    // The oracle changes its tree in place, starting from the original file and not from the
    // edit's output, so the two results are reached separately.
    Oracle::Apply(*expected, id);
    const auto after = SettingsEditOracle::Parse(Oracle::TextOf(edit.bytes));
    ASSERT_TRUE(after);
    EXPECT_TRUE(SettingsEditOracle::Same(*after, *expected));
}

}  // namespace

// Firefox's own layout: one compact line.
TEST(FirefoxAddonsEdit, CompactFiles) {
    // An empty result is shorthand for two expectations, the same bytes and changed being false.
    // Rows with a result pin where the commas go: in "twice, apart" the first, third and last
    // elements leave and [b@x,7] remains with its single comma.
    struct Case {
        const char* what;
        std::string file;
        const char* id;
        std::string result;  // empty: the file as it was, unchanged
    } cases[] = {
        {"first of three", R"({"schemaVersion":37,"addons":[{"id":"a@x"},{"id":"b@x"},{"id":"c@x"}]})", "a@x",
         R"({"schemaVersion":37,"addons":[{"id":"b@x"},{"id":"c@x"}]})"},
        {"middle of three", R"({"schemaVersion":37,"addons":[{"id":"a@x"},{"id":"b@x"},{"id":"c@x"}]})", "b@x",
         R"({"schemaVersion":37,"addons":[{"id":"a@x"},{"id":"c@x"}]})"},
        {"last of three", R"({"schemaVersion":37,"addons":[{"id":"a@x"},{"id":"b@x"},{"id":"c@x"}]})", "c@x",
         R"({"schemaVersion":37,"addons":[{"id":"a@x"},{"id":"b@x"}]})"},
        {"the only one", R"({"addons":[{"id":"a@x","active":true}],"schemaVersion":37})", "a@x",
         R"({"addons":[],"schemaVersion":37})"},
        {"twice, apart", R"({"addons":[{"id":"a@x"},{"id":"b@x"},{"id":"a@x"},7,{"id":"a@x"}]})", "a@x",
         R"({"addons":[{"id":"b@x"},7]})"},
        {"every element", R"({"addons":[{"id":"a@x"},{"id":"a@x"}]})", "a@x", R"({"addons":[]})"},
        {"the id anywhere in the element",
         R"({"addons":[{"syncGUID":"{g}","defaultLocale":{"id":"b@x","name":"B"},"id":"a@x","path":"C:\\p\\a@x.xpi"},{"id":"b@x"}]})",
         "a@x", R"({"addons":[{"id":"b@x"}]})"},
        {"the last id counts, as in Firefox", R"({"addons":[{"id":"a@x","id":"b@x"},{"id":"b@x","id":"a@x"}]})", "a@x",
         R"({"addons":[{"id":"a@x","id":"b@x"}]})"},
        {"an id of the wrong type last", R"({"addons":[{"id":"a@x","id":null},{"id":["a@x"]},{"id":{"a@x":1}}]})",
         "a@x", ""},
        {"every addons array", R"({"addons":[{"id":"a@x"}],"x":1,"addons":[{"id":"b@x"},{"id":"a@x"}]})", "a@x",
         R"({"addons":[],"x":1,"addons":[{"id":"b@x"}]})"},
        {"look-alikes stay",
         R"({"other":{"addons":[{"id":"a@x"}]},"Addons":[{"id":"a@x"}],"addons":[{"x":{"id":"a@x"}},)"
         R"({"id":"A@x"},{"id":"a@x "},{"ids":"a@x"},"a@x",["a@x"],{"id":"a@xx"}]})",
         "a@x", ""},
        {"addons not an array", R"({"addons":{"id":"a@x"}})", "a@x", ""},
        {"not an object at the top", R"([{"addons":[{"id":"a@x"}]}])", "a@x", ""},
        {"names and ids compared unescaped", R"({"\u0061ddons":[{"\u0069d":"a\u0040x"},{"id":"a\/x"}]})", "a@x",
         R"({"\u0061ddons":[{"id":"a\/x"}]})"},
        {"an id with quotes and braces", R"({"addons":[{"id":"{\"}"},{"id":"}"}]})", "{\"}",
         R"({"addons":[{"id":"}"}]})"},
        {"an id of non-ASCII letters", "{\"addons\":[{\"id\":\"\xC3\xA9t\xC3\xA9@x\"},{\"id\":\"e@x\"}]}",
         "\xC3\xA9t\xC3\xA9@x", R"({"addons":[{"id":"e@x"}]})"},
        {"nothing of the id", R"({"addons":[{"id":"a@x"}]})", "z@x", ""},
        {"an empty file of add-ons", R"({"schemaVersion":37,"addons":[]})", "a@x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = BytesOf(c.file);
        const AddonsEdit edit = RemoveAddon(file, c.id);
        // The shorthand is resolved here: for the id z@x, which the file lacks, the output is
        // compared with the input itself.
        EXPECT_EQ(TextOf(edit.bytes), c.result.empty() ? c.file : c.result);
        EXPECT_EQ(edit.changed, !c.result.empty());
        // Rows that change nothing go through the tree check too, so the oracle must also find no
        // element to remove in the look-alikes.
        ExpectTreeEdit(file, c.id);
    }
}

// A hand-made or pretty-printed file keeps its line ends and comments; a
// removed element's comments go with it, and no comma is left doubled or
// leading.
TEST(FirefoxAddonsEdit, LenientAndPrettyFiles) {
    // Every row here expects a change, so result is a plain literal with no shorthand for
    // "unchanged".
    struct Case {
        std::string file;
        std::string result;
    } cases[] = {
        {"{\r\n  \"addons\": [\r\n    {\r\n      \"id\": \"a@x\"\r\n    },\r\n    {\r\n      \"id\": \"b@x\"\r\n    }\r\n  ]\r\n}\r\n",
         "{\r\n  \"addons\": [\r\n    {\r\n      \"id\": \"b@x\"\r\n    }\r\n  ]\r\n}\r\n"},
        {"{\n  \"addons\": [\n    {\"id\": \"b@x\"},\n    {\"id\": \"a@x\"}\n  ]\n}\n",
         "{\n  \"addons\": [\n    {\"id\": \"b@x\"}\n  ]\n}\n"},
        {R"({"addons":[{"id":"a@x"},]})", R"({"addons":[]})"},
        {R"({"addons":[{"id":"b@x"},{"id":"a@x"},]})", R"({"addons":[{"id":"b@x"},]})"},
        {R"({"addons":[{"id":"a@x"} , {"id":"b@x"} , ],})", R"({"addons":[{"id":"b@x"} , ],})"},
        {R"({"addons":[{"id":"a@x"} /* it */, // went
{"id":"b@x"}]})",
         R"({"addons":[{"id":"b@x"}]})"},
        {R"({"addons":[/* kept */ {"id":"b@x"} /* goes */, /* goes */ {"id" /*:*/ : "a@x", "n": NaN} /* kept */]})",
         R"({"addons":[/* kept */ {"id":"b@x"} /* kept */]})"},
        {R"(// by hand
{"addons":[{"id":"a@x","v":-Infinity}]} trailing [ text {"id":"a@x"} )",
         R"(// by hand
{"addons":[]} trailing [ text {"id":"a@x"} )"},
    };
    // The rows fix the extent of a cut. An element with another after it goes from its own start
    // to the start of the next, so {a} , {b} leaves {b}. A last element goes from the end of the
    // one before to its own end, which takes the comments on both sides of the comma but keeps one
    // that follows. A sole element takes its trailing comma along, so [{a},] becomes [].
    for (const auto& c : cases) {
        // These rows have no label, so the file text itself identifies a failure.
        SCOPED_TRACE(c.file);
        const auto file = BytesOf(c.file);
        const AddonsEdit edit = RemoveAddon(file, "a@x");
        EXPECT_EQ(TextOf(edit.bytes), c.result);
        EXPECT_TRUE(edit.changed);
        ExpectTreeEdit(file, "a@x");
    }
}

// The mark's three bytes must be passed over for reading yet kept in the output. Positions counted
// from behind the mark would put the cut three bytes too early.
TEST(FirefoxAddonsEdit, ByteOrderMarkStays) {
    const auto file = BytesOf("\xEF\xBB\xBF{\"addons\":[{\"id\":\"a@x\"},{\"id\":\"b@x\"}]}");
    const AddonsEdit edit = RemoveAddon(file, "a@x");
    EXPECT_EQ(TextOf(edit.bytes), "\xEF\xBB\xBF{\"addons\":[{\"id\":\"b@x\"}]}");
    EXPECT_TRUE(edit.changed);
}

// A damaged file is refused whole, never half edited; the reader refuses
// the same files, so the catalogue never offers what the edit cannot do.
TEST(FirefoxAddonsEdit, RefusesWhatIsNotJson) {
    // The checks after the loop pick rows 2 and 3 by index, so a new row belongs at the end. The s
    // suffix keeps the NULs inside two of the literals; without it the string would stop at the
    // first one.
    const std::string cases[] = {
        "",
        "   ",
        R"({"addons":[{"id":"a@x"})",                       // cut short
        R"({"addons":[{"id":"a@x"}]})" "\x00" "x"s,         // whole, then a NUL: passes (see below)
        R"({"addons":[{"id":"a@x" "path":"p"}]})",          // a comma missing
        R"({"addons":[{"id":"a@x"},,{"id":"b@x"}]})",      // a doubled comma
        R"({"addons":[{"id":"a@x"}], /* open comment )",
        R"({"addons":[{"id":"a@x\q"}]})",                   // an unknown escape
        "{\"addons\":[{\"id\":\"a@x\n\"}]}",               // a raw line break in a string
        R"({"addons":[{'id':'a@x'}]})",                     // single quotes
        R"({"addons":[{id:"a@x"}]})",                       // a bare name
        "\xFF\xFE{\0\"\0a\0\"\0:\0[\0]\0}\0"s,              // UTF-16, which Firefox never writes
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        const auto file = BytesOf(text);
        // The reader decides which branch applies, so the loop tests agreement between the two
        // functions and not a fixed verdict for each row.
        const bool readable = ParseAddons(file).has_value();
        if (readable) {
            const AddonsEdit edit = RemoveAddon(file, "a@x");
            EXPECT_TRUE(edit.changed);
        } else {
            // The edit reports a refusal by throwing, whereas the reader returns an empty optional
            // for the same bytes.
            EXPECT_THROW(RemoveAddon(file, "a@x"), ChromeRules::PreferencesReadError);
        }
    }
    // Only the one with its damage after the first complete value reads.
    EXPECT_TRUE(ParseAddons(BytesOf(cases[3])).has_value());
    // Needed beside the loop, which would also pass if both functions refused every row or
    // accepted damage together.
    EXPECT_FALSE(ParseAddons(BytesOf(cases[2])).has_value());
}

// Nesting that no add-on list has is passed over without recursion, at any depth.
TEST(FirefoxAddonsEdit, DeepNestingInsideAnElement) {
    // With one call per bracket, this many levels would be likely to exhaust the stack.
    const std::size_t depth = 200000;
    // The nested value stands before the id, so all 400,000 brackets must be matched before the
    // element can be recognised as a@x.
    const std::string file = R"({"addons":[{"x":)" + std::string(depth, '[') + std::string(depth, ']') +
                             R"(,"id":"a@x"},{"id":"b@x"}]})";
    const AddonsEdit edit = RemoveAddon(BytesOf(file), "a@x");
    EXPECT_EQ(TextOf(edit.bytes), R"({"addons":[{"id":"b@x"}]})");
}
