/*
 * Checks how an extension is taken out of the bytes of a Chrome settings file, and how those bytes
 * are asked whether they still record it. Edits are held to two measures: literal texts that fix
 * the exact bytes to come back, and ExpectTreeEdit, which compares the parsed result with a
 * separately edited tree. BytesOf and Utf16Of turn text into file bytes for the calls, and TextOf
 * turns results back for comparison. The tests share no state, and an edit starts from the
 * original file, not from the result of an earlier edit.
 */
#include "catalogue/ChromeSettingsEdit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/SettingsEditOracle.h"
#include "system/XString.h"

using namespace ChromeRules;
namespace Oracle = SettingsEditOracle;

namespace {

// Copies char by char without decoding, so NULs and bytes above 0x7F arrive unchanged. A plain
// char pointer passed here first becomes a std::string and so ends at its first NUL; texts with a
// NUL inside have to be built as std::string.
std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string TextOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Builds a UTF-16LE file with its byte order mark from UTF-8 text. A character beyond the first
// plane becomes two units: U+1F600 is D83D DE00 and is stored as 3D D8 00 DE.
std::vector<std::uint8_t> Utf16Of(const std::string& utf8) {
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    for (char16_t unit : XString::ToUtf16(XString::FromUtf8(utf8))) {
        // The low byte goes first, to agree with the FF FE mark; the other order would make the
        // mark lie about the text.
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// Binary mode keeps the line ends as stored, which matters because results are compared byte for
// byte. A file that can't be opened fails the test and yields an empty vector, so the caller still
// runs on.
std::vector<std::uint8_t> ReadReal(const std::string& name) {
    std::ifstream in(std::filesystem::path(QUILLMERE_REAL_FIXTURES) / "chrome-preferences" / name, std::ios::binary);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // a vector can't do.
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The edit held to RapidJSON's tree: the result reads as the file with
// exactly the id's members and elements taken out (and the id added where
// asked), and nothing is left that records it.
void ExpectTreeEdit(const std::vector<std::uint8_t>& file, const std::string& id, bool add) {
    // The id is put into failure messages because one test calls this for many ids and files.
    SCOPED_TRACE(id);
    const SettingsEdit edit = RemoveExtensionFromSettings(file, id, add);
    // The expected tree comes from the file before the edit and is then changed by the oracle, so
    // it owes nothing to the bytes the edit produced. A failed ASSERT here leaves only this
    // helper; the calling test goes on.
    auto expected = Oracle::Parse(Oracle::TextOf(file));
    ASSERT_TRUE(expected);
    Oracle::Apply(*expected, id, add);
    const auto after = Oracle::Parse(Oracle::TextOf(edit.bytes));
    ASSERT_TRUE(after);
    // Trees don't show spacing or comments, so this finds lost or damaged values but not stray
    // changes of layout. The tests with literal results cover those.
    EXPECT_TRUE(Oracle::Same(*after, *expected));
    // The edit's own answer and a fresh reading of its bytes must agree. This holds with add set
    // as well, since an id in external_uninstalls doesn't count as recorded.
    EXPECT_FALSE(edit.stillRecorded);
    EXPECT_FALSE(RecordsExtension(edit.bytes, id));
}

}  // namespace

// Chrome's own compact layout, one line, as it writes both files today.
TEST(ChromeSettingsEdit, CompactFiles) {
    // One row is one edit. Which comma goes depends on where the item stands:
    // ["aaaa","bbbb","aaaa",7,"aaaa"] becomes ["bbbb",7], the first item taking the comma after it
    // and the later ones the comma before. With add set, a missing external_uninstalls becomes the
    // first member of extensions, followed by a comma only if other members exist.
    struct Case {
        const char* what;
        std::string file;
        const char* id;
        // Whether the id is also to be listed in external_uninstalls. Where that member is not an
        // array, or there is no extensions object, nothing is added and the file stays as it was.
        bool add;
        std::string result;  // empty: the file as it was, unchanged
    } cases[] = {
        {"first in a list", R"({"extensions":{"pinned_extensions":["aaaa","bbbb","cccc"]}})", "aaaa", false,
         R"({"extensions":{"pinned_extensions":["bbbb","cccc"]}})"},
        {"middle of a list", R"({"extensions":{"pinned_extensions":["aaaa","bbbb","cccc"]}})", "bbbb", false,
         R"({"extensions":{"pinned_extensions":["aaaa","cccc"]}})"},
        {"last in a list", R"({"extensions":{"pinned_extensions":["aaaa","bbbb","cccc"]}})", "cccc", false,
         R"({"extensions":{"pinned_extensions":["aaaa","bbbb"]}})"},
        {"only one in a list", R"({"extensions":{"toolbar":["aaaa"]}})", "aaaa", false,
         R"({"extensions":{"toolbar":[]}})"},
        {"twice in a list", R"({"extensions":{"toolbar":["aaaa","bbbb","aaaa",7,"aaaa"]}})", "aaaa", false,
         R"({"extensions":{"toolbar":["bbbb",7]}})"},
        {"every element", R"({"extensions":{"toolbar":["aaaa","aaaa"]}})", "aaaa", false,
         R"({"extensions":{"toolbar":[]}})"},
        {"first member of settings", R"({"extensions":{"settings":{"aaaa":{"path":"a"},"bbbb":{"path":"b"},"cccc":{}}}})",
         "aaaa", false, R"({"extensions":{"settings":{"bbbb":{"path":"b"},"cccc":{}}}})"},
        {"middle member", R"({"extensions":{"settings":{"aaaa":{"path":"a"},"bbbb":{"path":"b"},"cccc":{}}}})", "bbbb",
         false, R"({"extensions":{"settings":{"aaaa":{"path":"a"},"cccc":{}}}})"},
        {"last member", R"({"extensions":{"settings":{"aaaa":{"path":"a"},"bbbb":{"path":"b"},"cccc":{}}}})", "cccc",
         false, R"({"extensions":{"settings":{"aaaa":{"path":"a"},"bbbb":{"path":"b"}}}})"},
        {"only member", R"({"extensions":{"settings":{"aaaa":{"path":"a"}},"x":1}})", "aaaa", false,
         R"({"extensions":{"settings":{},"x":1}})"},
        {"every place at once",
         R"({"extensions":{"install_signature":{"ids":["aaaa"]},"pinned_extensions":["aaaa","bbbb"],)"
         R"("settings":{"aaaa":{"path":"a"},"bbbb":{"path":"b"}},"toolbar":["bbbb","aaaa"]},)"
         R"("protection":{"macs":{"extensions":{"settings":{"aaaa":"A1","bbbb":"B1"},)"
         R"("settings_encrypted_hash":{"aaaa":"A2"}}},"super_mac":"aaaa"}})",
         "aaaa", false,
         R"({"extensions":{"install_signature":{"ids":["aaaa"]},"pinned_extensions":["bbbb"],)"
         R"("settings":{"bbbb":{"path":"b"}},"toolbar":["bbbb"]},)"
         R"("protection":{"macs":{"extensions":{"settings":{"bbbb":"B1"},)"
         R"("settings_encrypted_hash":{}}},"super_mac":"aaaa"}})"},
        {"look-alikes stay",
         R"({"theme":{"colors":{"toolbar":["aaaa"]}},"other":{"aaaa":1,"settings":{"aaaa":1}},"settings":{"aaaa":1},)"
         R"("extensions":{"aaaa":{},"x":{"settings":{"aaaa":1},"toolbar":["aaaa"]},"ids":["aaaa"],)"
         R"("settings":{"aaaab":1,"aaa":2,"AAAA":3,"x":"aaaa"},"toolbar":["aaaab","AAAA",["aaaa"],{"aaaa":1}],)"
         R"("toolbar_x":["aaaa"]},"protection":{"macs":{"settings":{"aaaa":1},"extensions":{"other":{"aaaa":1}}},)"
         R"("super_mac":"aaaa"}})",
         "aaaa", false, ""},
        {"containers of the wrong type",
         R"({"extensions":{"settings":"aaaa","toolbar":{"aaaa":1},"pinned_extensions":"aaaa"}})", "aaaa", false, ""},
        {"names and strings compared unescaped",
         R"({"extensions":{"settings":{"\u0061aaa":{},"b\"b":{}},"toolbar":["a\u0061aa","\/aaaa"]}})", "aaaa", false,
         R"({"extensions":{"settings":{"b\"b":{}},"toolbar":["\/aaaa"]}})"},
        {"an id with a quote", R"({"extensions":{"settings":{"b\"b":{},"bb":1}}})", "b\"b", false,
         R"({"extensions":{"settings":{"bb":1}}})"},
        {"the container twice", R"({"extensions":{"settings":{"aaaa":1},"settings":{"bbbb":2,"aaaa":3}}})", "aaaa",
         false, R"({"extensions":{"settings":{},"settings":{"bbbb":2}}})"},
        {"the member twice", R"({"extensions":{"settings":{"aaaa":1,"aaaa":2,"bbbb":3,"aaaa":4}}})", "aaaa", false,
         R"({"extensions":{"settings":{"bbbb":3}}})"},
        {"external_uninstalls made first", R"({"browser":{},"extensions":{"settings":{"aaaa":{}}}})", "aaaa", true,
         R"({"browser":{},"extensions":{"external_uninstalls":["aaaa"],"settings":{}}})"},
        {"external_uninstalls made alone", R"({"extensions":{}})", "aaaa", true,
         R"({"extensions":{"external_uninstalls":["aaaa"]}})"},
        {"external_uninstalls appended", R"({"extensions":{"external_uninstalls":["bbbb"],"toolbar":["aaaa"]}})", "aaaa",
         true, R"({"extensions":{"external_uninstalls":["bbbb","aaaa"],"toolbar":[]}})"},
        {"external_uninstalls empty", R"({"extensions":{"external_uninstalls":[]}})", "aaaa", true,
         R"({"extensions":{"external_uninstalls":["aaaa"]}})"},
        {"external_uninstalls not doubled", R"({"extensions":{"external_uninstalls":["aaaa"],"settings":{"aaaa":{}}}})",
         "aaaa", true, R"({"extensions":{"external_uninstalls":["aaaa"],"settings":{}}})"},
        {"external_uninstalls already there", R"({"extensions":{"external_uninstalls":["bbbb","aaaa"]}})", "aaaa",
         true, ""},
        {"external_uninstalls not an array", R"({"extensions":{"external_uninstalls":"bbbb"}})", "aaaa", true, ""},
        {"no extensions to add to", R"({"browser":{"x":["aaaa"]}})", "aaaa", true, ""},
        {"the added id escaped", R"({"extensions":{}})", "a\"\\\x01", true,
         R"({"extensions":{"external_uninstalls":["a\"\\\u0001"]}})"},
        {"recorded nowhere",
         R"({"extensions":{"pinned_extensions":["aaaa"],"settings":{"aaaa":{"path":"a"}}},"protection":{}})", "zzzz",
         false, ""},
        {"not an object at the top", R"(["aaaa",{"extensions":{"toolbar":["aaaa"]}}])", "aaaa", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = BytesOf(c.file);
        const SettingsEdit edit = RemoveExtensionFromSettings(file, c.id, c.add);
        // An empty result stands for the input itself, so rows where nothing may change needn't
        // repeat their text. No row can therefore expect an empty file.
        EXPECT_EQ(TextOf(edit.bytes), c.result.empty() ? c.file : c.result);
        // The flag must follow the bytes: an id that is already in external_uninstalls and
        // recorded nowhere else is no change, even with add set.
        EXPECT_EQ(edit.changed, !c.result.empty());
        EXPECT_FALSE(edit.stillRecorded);
        // Runs the same edit again against the tree, which also checks the row's literal result,
        // as both must describe one outcome.
        ExpectTreeEdit(file, c.id, c.add);
    }
}

// The first five rows are the places that count as a record. The rest hold the same id where it
// must be ignored, such as install_signature, super_mac or a toolbar list under theme.
TEST(ChromeSettingsEdit, RecordsExtensionInEachPlaceOnly) {
    struct Case {
        const char* file;
        bool records;
    } cases[] = {
        {R"({"extensions":{"settings":{"aaaa":{}}}})", true},
        {R"({"extensions":{"toolbar":["aaaa"]}})", true},
        {R"({"extensions":{"pinned_extensions":["aaaa"]}})", true},
        {R"({"protection":{"macs":{"extensions":{"settings":{"aaaa":"A"}}}}})", true},
        {R"({"protection":{"macs":{"extensions":{"settings_encrypted_hash":{"aaaa":"A"}}}}})", true},
        {R"({"extensions":{"external_uninstalls":["aaaa"],"install_signature":{"ids":["aaaa"]}}})", false},
        {R"({"protection":{"super_mac":"aaaa"},"theme":{"colors":{"toolbar":["aaaa"]}}})", false},
        {R"({"extensions":{}} {"extensions":{"toolbar":["aaaa"]}})", false},  // after the first value: not read
    };
    for (const auto& c : cases) EXPECT_EQ(RecordsExtension(BytesOf(c.file), "aaaa"), c.records) << c.file;
    // The text breaks off just after the id. Although a match has already been seen, the answer
    // must be an exception and not true, so the reading can't stop at the first match.
    EXPECT_THROW(RecordsExtension(BytesOf(R"({"extensions":{"toolbar":["aaaa")"), "aaaa"), PreferencesReadError);
}

// Comments and trailing commas pass, as the reader lets them; a removed
// item's comments go with it, and no comma is left doubled or leading.
TEST(ChromeSettingsEdit, LenientSyntax) {
    // The rows fix where a cut begins and ends. A first item goes from its own start to the start
    // of the next one, or just past its comma if none follows: ["aaaa" , ] leaves [ ]. A later
    // item goes from the end of the value before it to its own end, so a comment after it stays.
    // Commas and brackets inside comments are not separators.
    struct Case {
        std::string file;
        std::string result;
    } cases[] = {
        {R"({"extensions":{"toolbar":["aaaa",]}})", R"({"extensions":{"toolbar":[]}})"},
        {R"({"extensions":{"toolbar":["aaaa" , ]}})", R"({"extensions":{"toolbar":[ ]}})"},
        {R"({"extensions":{"toolbar":["bbbb","aaaa",]}})", R"({"extensions":{"toolbar":["bbbb",]}})"},
        {R"({"extensions":{"toolbar":["aaaa","bbbb",]}})", R"({"extensions":{"toolbar":["bbbb",]}})"},
        {R"({"extensions":{"toolbar":["aaaa","aaaa",],}})", R"({"extensions":{"toolbar":[],}})"},
        {R"({"extensions":{"settings":{"aaaa":1,},}})", R"({"extensions":{"settings":{},}})"},
        {R"({"extensions":{"toolbar":["aaaa" /* it */, // went
"bbbb"]}})",
         R"({"extensions":{"toolbar":["bbbb"]}})"},
        {R"({"extensions":{"toolbar":[/* kept */ "bbbb" /* goes */, /* goes */ "aaaa" /* kept */]}})",
         R"({"extensions":{"toolbar":[/* kept */ "bbbb" /* kept */]}})"},
        {R"({"extensions":{"settings":{"aaaa"/*:*/: /*{*/ {"n": NaN, "i": -Infinity} // ,
}}})",
         R"({"extensions":{"settings":{ // ,
}}})"},
        {R"(// written by hand
{"extensions":{"settings":{"x":NaN,"aaaa":Inf}}} trailing [ text "aaaa" )",
         R"(// written by hand
{"extensions":{"settings":{"x":NaN}}} trailing [ text "aaaa" )"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = BytesOf(c.file);
        const SettingsEdit edit = RemoveExtensionFromSettings(file, "aaaa", false);
        EXPECT_EQ(TextOf(edit.bytes), c.result);
        // Each row holds the id in a place that counts, so an edit that reports no change is wrong
        // here.
        EXPECT_TRUE(edit.changed);
        ExpectTreeEdit(file, "aaaa", false);
    }
}

// A pretty-printed file keeps its line ends, whichever they are, and every
// byte but the removed items and their separators.
TEST(ChromeSettingsEdit, LineEndsStayAsTheyWere) {
    // The id is the first member of settings and the only element of toolbar, so both a cut with a
    // comma and one without are tried on indented text.
    const std::string file = "{\n   \"extensions\": {\n      \"settings\": {\n         \"aaaa\": {\n"
                             "            \"path\": \"a\"\n         },\n         \"bbbb\": {\n"
                             "            \"path\": \"b\"\n         }\n      },\n"
                             "      \"toolbar\": [ \"aaaa\" ]\n   }\n}\n";
    // The cut of the member ends where "bbbb" begins, so that name takes over the indentation of
    // "aaaa". In toolbar only the string goes, and the spaces on both sides of it remain: [ "aaaa"
    // ] becomes [  ].
    const std::string result = "{\n   \"extensions\": {\n      \"settings\": {\n         \"bbbb\": {\n"
                               "            \"path\": \"b\"\n         }\n      },\n"
                               "      \"toolbar\": [  ]\n   }\n}\n";
    // The empty end joins the lines into one and leaves the indentation as runs of spaces within
    // it.
    for (const std::string end : {"\n", "\r\n", "\r", ""}) {
        SCOPED_TRACE(testing::PrintToString(end));
        // Input and expected result pass through the same replacement, so they differ only by the
        // removed items, whichever line end is tried.
        auto withEnds = [&](std::string text) {
            std::string out;
            // Both branches are assignments: a line feed appends the whole of end, which may be
            // two characters or none, and other characters are copied.
            for (char c : text) c == '\n' ? out += end : out += c;
            return out;
        };
        EXPECT_EQ(TextOf(RemoveExtensionFromSettings(BytesOf(withEnds(file)), "aaaa", false).bytes), withEnds(result));
    }
}

TEST(ChromeSettingsEdit, EncodingsComeBackAsTheyWere) {
    // The second settings name is written raw and ends in the same smiley that toolbar holds as an
    // escaped surrogate pair. That lets the smiley be used below as an id that matches one and not
    // the other.
    const std::string text = "{\"extensions\":{\"settings\":{\"aaaa\":{},\"\xc3\xa9\xf0\x9f\x98\x80\":{}},"
                             "\"toolbar\":[\"\\ud83d\\ude00\",\"aaaa\"]}}";
    // The escaped pair in toolbar must come back as an escape; kept text is not rewritten in
    // another spelling.
    const std::string removed = "{\"extensions\":{\"settings\":{\"\xc3\xa9\xf0\x9f\x98\x80\":{}},"
                                "\"toolbar\":[\"\\ud83d\\ude00\"]}}";
    // UTF-8 with its mark.
    const auto marked = RemoveExtensionFromSettings(BytesOf("\xef\xbb\xbf" + text), "aaaa", false);
    EXPECT_EQ(TextOf(marked.bytes), "\xef\xbb\xbf" + removed);
    // UTF-16LE with its mark, beyond the first plane too.
    const auto wide = RemoveExtensionFromSettings(Utf16Of(text), "aaaa", false);
    // The whole byte vector is compared, so the mark, the byte order and the surrogate pairs are
    // all checked.
    EXPECT_EQ(wide.bytes, Utf16Of(removed));
    EXPECT_TRUE(wide.changed);
    EXPECT_FALSE(wide.stillRecorded);
    // Ids beyond ASCII, written raw or escaped, in either encoding; added in the file's encoding.
    const std::string smiley = "\xf0\x9f\x98\x80";
    // The smiley matches the escaped string in toolbar but not the longer settings name that ends
    // with it. The added copy is written raw, not as an escape.
    for (const auto& file : {BytesOf(text), Utf16Of(text)}) {
        const auto edit = RemoveExtensionFromSettings(file, smiley, true);
        const std::string expected = "{\"extensions\":{\"external_uninstalls\":[\"" + smiley +
                                     "\"],\"settings\":{\"aaaa\":{},\"\xc3\xa9\xf0\x9f\x98\x80\":{}},"
                                     "\"toolbar\":[\"aaaa\"]}}";
        // FF as the first byte tells the UTF-16 file from the UTF-8 one, which begins with a
        // brace.
        EXPECT_EQ(edit.bytes, file[0] == 0xFF ? Utf16Of(expected) : BytesOf(expected));
    }
    // An id that is not UTF-8 names nothing and is added nowhere.
    for (const auto& file : {BytesOf(R"({"extensions":{"settings":{"\u00e9":{}}}})"), Utf16Of("{\"extensions\":{}}")}) {
        // A lone E9 byte is é in Latin-1, so the first file would match if the id were read that
        // way. The second has an empty extensions object, to which a valid id would be added.
        const auto edit = RemoveExtensionFromSettings(file, "\xe9", true);
        EXPECT_FALSE(edit.changed);
        EXPECT_EQ(edit.bytes, file);
    }
}

// Damaged and hostile files: refused with PreferencesReadError, or left as
// they were; never a crash, never half an edit.
TEST(ChromeSettingsEdit, HostileFiles) {
    // Besides broken syntax the list holds inputs with no value at all, such as a mark or a
    // comment alone, and nesting beyond the limit. The NULs are joined on as single characters
    // because a string built from a literal would end at them. The row of 1 << 20 open brackets
    // must meet the depth limit before it can use up the stack.
    const std::string refused[] = {
        "",
        "\xef\xbb\xbf",
        "   // only a comment\n",
        R"({"extensions":{"toolbar":["aaaa)",
        R"({"extensions":{"toolbar":["aaaa"]})",
        std::string(R"({"extensions":{"toolbar":["aa)") + '\0' + R"(aa"]}})",
        std::string(R"({"extensions":{"toolbar":["aaaa"])") + '\0' + "}}",
        R"({"extensions":{"toolbar":["aa\qa"]}})",
        R"({"extensions":{"toolbar":["\ud800aaaa"]}})",
        R"({"extensions":{"toolbar":[,"aaaa"]}})",
        R"({"extensions":{"toolbar":["aaaa",,]}})",
        R"({"extensions":{"settings":{"aaaa" 1}}})",
        R"({"extensions":{"settings":{aaaa:1}}})",
        R"({"extensions":{"settings":{"aaaa":tru}}})",
        R"({"extensions":{"settings":{"aaaa":01}}})",
        R"({"extensions":{"settings":{"aaaa":1.}}})",
        R"({"extensions":{"settings":{"aaaa":Infin}}})",
        R"({"extensions" /* unterminated)",
        R"({"extensions" / {}})",
        std::string(R"({"extensions" /* )") + '\0' + R"( */ :{}})",  // the reader's text ends at a NUL
        std::string("// ") + '\0' + "\n{}",
        std::string(600, '[') + std::string(600, ']'),
        std::string(1 << 20, '['),
        std::string(R"({"extensions":{"toolbar":["a)") + "\x1f" + R"("]}})",
    };
    for (const std::string& text : refused) {
        // Only the first 40 characters are shown, since one input is a megabyte long, and they are
        // printed escaped so that NULs and control characters can be seen.
        SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)));
        EXPECT_THROW(RemoveExtensionFromSettings(BytesOf(text), "aaaa", true), PreferencesReadError);
        // Both functions must refuse the same inputs; otherwise a file could be reported as free
        // of the extension when it can't be read.
        EXPECT_THROW(RecordsExtension(BytesOf(text), "aaaa"), PreferencesReadError);
    }
    // What follows the first value is not read, damaged or not.
    EXPECT_EQ(TextOf(RemoveExtensionFromSettings(BytesOf(std::string(R"({"extensions":{"toolbar":["aaaa"]}}"x)") + '\0'),
                                                 "aaaa", false).bytes),
              std::string(R"({"extensions":{"toolbar":[]}}"x)") + '\0');
    // As deep as allowed is read; one level more is refused.
    const std::string allowed = std::string(kMaxSettingsDepth, '[') + std::string(kMaxSettingsDepth, ']');
    // The top value is an array, so there is nothing to edit. Returning unchanged rather than
    // throwing shows that the full depth was read.
    EXPECT_FALSE(RemoveExtensionFromSettings(BytesOf(allowed), "aaaa", false).changed);
    EXPECT_THROW(RemoveExtensionFromSettings(BytesOf("[" + allowed + "]"), "aaaa", false), PreferencesReadError);
    // UTF-16 of an odd length.
    auto odd = Utf16Of(R"({"extensions":{"toolbar":["aaaa"]}})");
    // A single byte makes half a UTF-16 unit. It comes after a complete value, where further text
    // would be ignored, yet the odd length alone must cause the refusal.
    odd.push_back('}');
    EXPECT_THROW(RemoveExtensionFromSettings(odd, "aaaa", false), PreferencesReadError);
    // A settings member that is a string, not an object, goes like any other.
    const auto nonDict = ReadReal("brave-core__import-chrome-default__non_dict_extension");
    // An id that isn't in the file leaves it alone, even though settings holds a member of an
    // unusual type.
    EXPECT_FALSE(RemoveExtensionFromSettings(nonDict, "aaaa", false).changed);
    const auto edit = RemoveExtensionFromSettings(nonDict, "someextensionid", false);
    // The only member has no comma to take with it, so its indentation and line end stay behind as
    // a line of six spaces.
    EXPECT_EQ(TextOf(edit.bytes), "{\n  \"extensions\" : {\n    \"settings\" : {\n      \n    }\n  }\n}\n");
    ExpectTreeEdit(nonDict, "someextensionid", true);
}

// Real files as Chrome wrote them: the compact Secure Preferences of a
// recent Chrome (with its MACs) and the pretty-printed Preferences of an old
// one. Every extension each lists comes out exactly, and only the bytes of
// its items and their separators go.
TEST(ChromeSettingsEdit, RealFiles) {
    // Each removal starts again from the file as read, so a failure for one extension doesn't
    // carry over to the next.
    for (const char* name : {"brave-core__import-chrome-default__Secure_Preferences", "plaso__test_data__Preferences",
                             "chromium__extensions-good__Preferences"}) {
        SCOPED_TRACE(name);
        const auto file = ReadReal(name);
        const auto preferences = ParsePreferences(file);
        ASSERT_TRUE(preferences);
        // Without this check a file that yields no extensions would skip the loop and pass with
        // nothing tested.
        ASSERT_FALSE(preferences->extensions.empty());
        for (const auto& extension : preferences->extensions) {
            const std::string id = XString::ToUtf8(extension.id);
            ASSERT_TRUE(RecordsExtension(file, id));
            const SettingsEdit edit = RemoveExtensionFromSettings(file, id, false);
            EXPECT_TRUE(edit.changed);
            EXPECT_LT(edit.bytes.size(), file.size());
            ExpectTreeEdit(file, id, false);
            const auto reread = ParsePreferences(edit.bytes);
            ASSERT_TRUE(reread);
            // One fewer entry means that the extension is gone and that no neighbour was lost or
            // split by the cut.
            EXPECT_EQ(reread->extensions.size(), preferences->extensions.size() - 1);
        }
        // Adding is tried with the first extension only; the loop above covers removal for each
        // one.
        ExpectTreeEdit(file, XString::ToUtf8(preferences->extensions.front().id), true);
    }
    // The compact file's MACs go with the settings member; the super MAC and
    // the text's last byte (it ends without a line end) stay.
    const auto secure = ReadReal("brave-core__import-chrome-default__Secure_Preferences");
    const std::string id = "aapocclcgogkmnckokdopfmhonfmgoek";
    const std::string before = TextOf(secure);
    const std::string after = TextOf(RemoveExtensionFromSettings(secure, id, false).bytes);
    // The quotes make this a search for the id as a complete string. It covers the whole text, so
    // an entry left among the MACs would be found too.
    EXPECT_EQ(after.find("\"" + id + "\""), std::string::npos);
    const auto superMac = before.find("\"super_mac\"");
    ASSERT_NE(superMac, std::string::npos);
    // Compares the tail from "super_mac" to the end, counted from the end because the earlier text
    // has become shorter. With 1000 bytes before and the name at 900, the last 100 bytes of the
    // result must equal the original's last 100.
    EXPECT_EQ(after.substr(after.size() - (before.size() - superMac)), before.substr(superMac));
    // The id's first occurrence minus one is its opening quote, and everything before that must be
    // unchanged. This suits an item that another one follows; cutting the last item of a list
    // would also take the comma before the quote.
    EXPECT_EQ(before.substr(0, before.find(id) - 1), after.substr(0, before.find(id) - 1));
}
