/*
 * Checks the way from the bytes of a Preferences file to the extensions picked from it, and the
 * edit that takes one extension out of those bytes. ParsePreferences builds the Preferences value,
 * MergeSettings and TakeManifest complete it from other files, and SelectExtensions chooses and
 * labels the entries. The edit works on bytes, so its tests compare exact text and often parse the
 * result again to show that it still reads. Several tests share kPreferences and count its lines
 * and entries, so a change to that sample has to be followed in their expected values.
 */
#include "catalogue/ChromeRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "catalogue/ChromeSettingsEdit.h"
#include "system/XString.h"

using namespace ChromeRules;

namespace {

// Together with TextOf this maps bytes one to one, so comparing the texts of two files is the same
// as comparing their bytes.
std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string TextOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Chrome's own layout: a member per line, three blanks per level, arrays of
// strings on one line.
const std::string kPreferences = R"({
   "browser": {
      "window_placement": {
         "bottom": 800
      }
   },
   "extensions": {
      "ids": [ "aaaa", "bbbb", "cccc" ],
      "settings": {
         "aaaa": {
            "manifest": {
               "description": "First toolbar",
               "icons": {
                  "128": "icon128.png",
                  "16": "icon16.png",
                  "48": "icon48.png"
               },
               "name": "Alpha Toolbar"
            },
            "path": "aaaa\\1.0_0",
            "state": 1
         },
         "bbbb": {
            "manifest": {
               "icons": {
                  "16": "i16.png",
                  "32": "i32.png"
               },
               "name": "Beta"
            },
            "path": "bbbb\\2.0_0"
         },
         "cccc": {
            "manifest": {
               "icons": {
                  "128": "only128.png"
               },
               "name": "Gamma \u00e9t\u00e9 \u65e5\u672c"
            },
            "path": "cccc\\3.0_0"
         }
      },
      "theme": {
         "pack": {
            "id": ""
         },
         "use_system": false
      },
      "toolbar": [ "aaaa", "bbbb", "cccc" ]
   }
}
)";

// Splits at LF and drops one CR before it, so "a\r\nb" gives "a" and "b". A CR without LF stays
// inside its line. Text after the last LF is a line of its own, but a final LF adds no empty one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // The test against start comes first because at i = 0 there is no character before to
            // look at.
            size_t end = i > start && text[i - 1] == '\r' ? i - 1 : i;
            lines.push_back(text.substr(start, end - start));
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Gives the first line that contains the part, so the part has to be specific enough to skip
// earlier look-alikes. The text "(none)" makes a missing line visible in the failure message.
std::string LineWith(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& line : lines) {
        if (line.find(part) != std::string::npos) return line;
    }
    return "(none)";
}

std::string Removed(const std::string& text, const std::string& id) {
    return TextOf(RemoveExtensionFromSettings(BytesOf(text), id, false).bytes);
}

}  // namespace

TEST(ChromePreferences, ReadsSettingsToolbarsAndIcons) {
    auto preferences = ParsePreferences(BytesOf(kPreferences));
    ASSERT_TRUE(preferences);
    // The toolbar list comes after "settings" in the file and keeps its own order.
    EXPECT_EQ(preferences->toolbarIds, (std::vector<std::wstring>{L"aaaa", L"bbbb", L"cccc"}));
    ASSERT_EQ(preferences->extensions.size(), 3u);
    const auto& alpha = preferences->extensions[0];
    EXPECT_EQ(alpha.id, L"aaaa");
    EXPECT_EQ(alpha.name, L"Alpha Toolbar");
    EXPECT_EQ(alpha.description, L"First toolbar");
    EXPECT_EQ(alpha.path, L"aaaa\\1.0_0");
    EXPECT_EQ(alpha.icon, L"icon48.png");  // 16, 48, 128: the 48 one
    // With 16 and 32 on offer the 32 one is taken, and with 128 alone that one is used rather than
    // none.
    EXPECT_EQ(preferences->extensions[1].icon, L"i32.png");
    EXPECT_EQ(preferences->extensions[2].icon, L"only128.png");
    // In the sample the accents are JSON escapes, while here the C++ compiler resolves them. The
    // two are equal only if the parser decoded them.
    EXPECT_EQ(preferences->extensions[2].name, L"Gamma \u00e9t\u00e9 \u65e5\u672c");
}

// The same extension in four wrappings has to give the same name: UTF-16LE with its mark, UTF-8
// with and without one, and a hand-written style.
TEST(ChromePreferences, EncodingsAndLenientSyntax) {
    const std::string json = R"({"extensions": {"settings": {"x": {"path": "x\\1", "manifest": {"name": "N\u00e4me"}}}}})";
    // UTF-16LE with its byte-order mark.
    std::wstring wide = XString::FromUtf8(json);
    std::vector<std::uint8_t> utf16 = {0xFF, 0xFE};
    // Low byte first, as the FF FE mark announces.
    for (wchar_t c : wide) {
        utf16.push_back(static_cast<std::uint8_t>(c & 0xFF));
        utf16.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    std::vector<std::uint8_t> utf8Marked = {0xEF, 0xBB, 0xBF};
    utf8Marked.insert(utf8Marked.end(), json.begin(), json.end());
    // Joins three liberties in one text: a line comment before the value, a comma after the last
    // member at each level, and words after the closing brace. The backslashes are doubled because
    // this is no raw string.
    const std::string lenient =
        "// written by hand\n{\"extensions\": {\"settings\": {\"x\": {\"path\": \"x\\\\1\", \"manifest\": "
        "{\"name\": \"N\\u00e4me\",},},},},} trailing text after the value";
    for (const auto& bytes : {utf16, utf8Marked, BytesOf(json), BytesOf(lenient)}) {
        auto preferences = ParsePreferences(bytes);
        ASSERT_TRUE(preferences);
        // Has to stop here on a wrong count, since the next line reads entry 0.
        ASSERT_EQ(preferences->extensions.size(), 1u);
        EXPECT_EQ(preferences->extensions[0].name, L"N\u00e4me");
    }
}

TEST(ChromePreferences, DamagedFilesAndOddShapes) {
    // The 5000 open brackets are refused like the other broken texts. Besides being unclosed they
    // nest very deep, which a parser that recurses once per level would pay for in stack.
    for (const std::string& broken : {std::string(""), std::string("{"), std::string("not json"),
                                      std::string("{\"extensions\": [1, 2"), std::string(5000, '[')}) {
        EXPECT_FALSE(ParsePreferences(BytesOf(broken))) << broken.substr(0, 20);
    }
    // Shapes that are JSON but not what is expected cost only themselves.
    auto odd = ParsePreferences(BytesOf(R"({"extensions": {"toolbar": [1, "t1", null],
        "settings": {"s": "not an object", "n": {"path": 5}, "m": {"path": "m\\1", "manifest": "text",
        "icons": {"32": 7}}, "ok": {"path": "ok\\1", "manifest": {"name": ["x"], "icons": {"16": 1, "48": "i.png"}}}}}})"));
    ASSERT_TRUE(odd);
    // An item of the wrong type becomes an empty string and does not vanish: 1, "t1", null turns
    // into "", "t1", "". The list keeps its length and positions.
    EXPECT_EQ(odd->toolbarIds, (std::vector<std::wstring>{L"", L"t1", L""}));
    // All four members count, even "s", whose value is a string and not an object. The indexes
    // below follow the file's order: s, n, m, ok.
    ASSERT_EQ(odd->extensions.size(), 4u);
    EXPECT_EQ(odd->extensions[0].path, L"");
    EXPECT_EQ(odd->extensions[1].path, L"");
    EXPECT_EQ(odd->extensions[2].name, L"");
    EXPECT_EQ(odd->extensions[3].name, L"");
    // The 16 icon is a number, which reads as an empty path, so the choice falls on the 48 one.
    EXPECT_EQ(odd->extensions[3].icon, L"i.png");
    // A file without "extensions" is a successful read with nothing in it, unlike the damaged
    // texts above, which give no value at all.
    auto noExtensions = ParsePreferences(BytesOf(R"({"browser": {}})"));
    ASSERT_TRUE(noExtensions);
    EXPECT_TRUE(noExtensions->extensions.empty());
}

// Each pair is a size and a path. The sizes are texts, as they are member names in the manifest.
TEST(ChromePreferences, IconChoice) {
    using Icons = std::vector<std::pair<std::wstring, std::wstring>>;
    EXPECT_EQ(ChooseIcon({}), L"");
    EXPECT_EQ(ChooseIcon(Icons{{L"16", L"a"}, {L"48", L"b"}, {L"128", L"c"}}), L"b");
    // The order of the pairs does not decide: 32 wins from the middle of the list, with 48 before
    // it.
    EXPECT_EQ(ChooseIcon(Icons{{L"48", L"b"}, {L"32", L"a"}, {L"16", L"c"}}), L"a");
    EXPECT_EQ(ChooseIcon(Icons{{L"128", L"c"}}), L"c");
    // An entry with an empty path is passed over even though it comes first. Of the two left, 19
    // is preferred to 128.
    EXPECT_EQ(ChooseIcon(Icons{{L"16", L""}, {L"19", L"d"}, {L"128", L"e"}}), L"d");
}

TEST(ChromePreferences, SelectionByToolbarListsAndRegistry) {
    Preferences preferences;
    // The strings are filled in by position, in the order in which Extension declares its fields:
    // id, path and name come first. Reordering those fields would change what this test sets up.
    preferences.extensions = {{L"aaaa", L"aaaa\\1", L"Listed", L"", L""},
                              {L"bbbb", L"bbbb\\1", L"From the registry", L"", L""},
                              {L"cccc", L"cccc\\1", L"My Toolbar Helper", L"", L""},
                              {L"dddd", L"", L"No path", L"", L""}};
    const std::vector<std::wstring> ids = {L"aaaa", L"BBBB", L"dddd"};  // registry names may come in capitals
    // Two of the three ids yield a toolbar. "dddd" is listed but has no path, so it is dropped.
    // "cccc" has "Toolbar" in its name, which is not enough to be taken when only toolbars are
    // wanted.
    auto toolbars = SelectExtensions(preferences, ids, true);
    ASSERT_EQ(toolbars.size(), 2u);
    EXPECT_EQ(toolbars[0].extension.id, L"aaaa");
    // The id is spelled as the preferences have it, not as the capitals in the list.
    EXPECT_EQ(toolbars[1].extension.id, L"bbbb");
    EXPECT_TRUE(toolbars[0].isToolbar && toolbars[1].isToolbar);

    auto all = SelectExtensions(preferences, {}, false);
    // Without the restriction everything that has a path comes back, and isToolbar tells the kinds
    // apart.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(all[0].isToolbar);
    EXPECT_TRUE(all[2].isToolbar);  // "toolbar" in its name
}

// An id is 32 letters from a to p, in either case. The refused texts include dots, blanks,
// separators, a wildcard and a device name, which as part of a path would lead to something other
// than one extension's folder.
TEST(ChromePreferences, OnlyChromesIdFormNamesAFolder) {
    struct Case {
        const wchar_t* id;
        bool accepted;
    } cases[] = {
        {L"abcdefghijklmnopabcdefghijklmnop", true},
        {L"ABCDEFGHIJKLMNOPabcdefghijklmnop", true},  // the registry may spell it in capitals
        {L"pppppppppppppppppppppppppppppppp", true},
        {L"abcdefghijklmnopabcdefghijklmno", false},   // 31 letters
        {L"abcdefghijklmnopabcdefghijklmnopa", false}, // 33 letters
        {L"abcdefghijklmnopabcdefghijklmnoq", false},  // q is no id letter
        {L"abcdefghijklmnopabcdefghijklmno1", false},
        {L"abcdefghijklmnopabcdefghijklmn..", false},
        {L"", false}, {L".", false}, {L"..", false}, {L"...", false}, {L". .", false}, {L".. ", false},
        {L" ..", false}, {L"*", false}, {L"con", false}, {L"a\\b", false}, {L"c:", false},
        {L"..\\..\\..\\..\\..\\..\\..\\Windows\\x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsExtensionId(c.id), c.accepted) << XString::ToUtf8(c.id);
    // A letter beyond ASCII is no id letter, whatever it folds to.
    EXPECT_FALSE(IsExtensionId(std::wstring(31, L'a') + L"\u0101"));
}

// A list on one line keeps its layout: the id goes from the first, a middle
// or the last place, or the only one, with the one comma and blank that
// separate it.
TEST(ChromePreferencesEdit, ListLineKeepsTheLayout) {
    // The last two rows are about matching. An unknown id changes nothing, and "aaaa" has to match
    // the whole string, so "aaaab" stays although it begins the same way. Removing the only item
    // leaves both blanks that stood around it.
    struct Case {
        const char* line;
        const char* id;
        const char* result;
    } cases[] = {
        {R"(      "toolbar": [ "aaaa", "bbbb", "cccc" ])", "aaaa", R"(      "toolbar": [ "bbbb", "cccc" ])"},
        {R"(      "toolbar": [ "aaaa", "bbbb", "cccc" ])", "bbbb", R"(      "toolbar": [ "aaaa", "cccc" ])"},
        {R"(      "toolbar": [ "aaaa", "bbbb", "cccc" ])", "cccc", R"(      "toolbar": [ "aaaa", "bbbb" ])"},
        {R"(      "toolbar": [ "aaaa" ])", "aaaa", R"(      "toolbar": [  ])"},
        {R"(      "toolbar": [ "aaaa", "bbbb" ])", "zzzz", R"(      "toolbar": [ "aaaa", "bbbb" ])"},
        {R"(      "toolbar": [ "aaaab", "aaaa" ])", "aaaa", R"(      "toolbar": [ "aaaab" ])"},
    };
    for (const auto& c : cases) {
        // The line is wrapped in an "extensions" object because a list counts only in that place.
        // The same wrapping goes around the expected line, so a stray change outside the list
        // would show as well.
        const std::string file = std::string("{\n   \"extensions\": {\n") + c.line + "\n   }\n}\n";
        EXPECT_EQ(Removed(file, c.id), std::string("{\n   \"extensions\": {\n") + c.result + "\n   }\n}\n") << c.id;
    }
}

TEST(ChromePreferencesEdit, BlockFollowedByAnotherMember) {
    const std::string out = Removed(kPreferences, "aaaa");
    const auto before = Lines(kPreferences);
    const auto after = Lines(out);
    EXPECT_EQ(LineWith(after, "\"ids\""), LineWith(before, "\"ids\""));  // no place that records an extension
    EXPECT_EQ(LineWith(after, "\"toolbar\""), R"(      "toolbar": [ "bbbb", "cccc" ])");
    // Searches for the name together with its opening brace, as the bare id is still present in
    // "ids".
    EXPECT_EQ(out.find("\"aaaa\": {"), std::string::npos);
    EXPECT_EQ(out.find("Alpha Toolbar"), std::string::npos);
    // The list edit stays within one line, so the block alone accounts for the difference in line
    // count.
    EXPECT_EQ(after.size(), before.size() - 13);  // the 13 lines of the block
    EXPECT_NE(out.find("\"bbbb\": {"), std::string::npos);
    auto reread = ParsePreferences(BytesOf(out));
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->extensions.size(), 2u);
    EXPECT_EQ(reread->extensions[0].id, L"bbbb");
}

TEST(ChromePreferencesEdit, TheLastBlockGoesWithTheCommaBeforeIt) {
    // "cccc" is the last member of "settings", so there is no comma after it to take. The one
    // behind the block of "bbbb" has to go, or a comma would be left before the closing brace.
    const std::string out = Removed(kPreferences, "cccc");
    EXPECT_EQ(out.find("\"cccc\": {"), std::string::npos);
    EXPECT_NE(out.find("\"theme\": {"), std::string::npos);  // nothing past the block's brace
    EXPECT_NE(out.find("\"use_system\": false"), std::string::npos);
    auto reread = ParsePreferences(BytesOf(out));
    ASSERT_TRUE(reread) << out;  // still valid JSON
    ASSERT_EQ(reread->extensions.size(), 2u);
    // The id leaves the toolbar list in the same call that removes the block.
    EXPECT_EQ(reread->toolbarIds, (std::vector<std::wstring>{L"aaaa", L"bbbb"}));
    const auto lines = Lines(out);
    // The neighbours on either side of the gap, the end of "bbbb" and the start of "theme", keep
    // their indentation to the blank.
    EXPECT_EQ(LineWith(lines, "\"path\": \"bbbb"), R"(            "path": "bbbb\\2.0_0")");
    EXPECT_EQ(LineWith(lines, "\"pack\": {"), R"(         "pack": {)");
}

// A list standing just before the settings whose last block goes: each
// container loses its own item, and the comma before the block goes with it.
TEST(ChromePreferencesEdit, AListJustBeforeTheLastBlock) {
    struct Case {
        std::string file;
        std::string result;
    } cases[] = {
        {"{\n   \"extensions\": {\n      \"toolbar\": [ \"ab\", \"x\" ],\n      \"settings\": {\n         \"x\": {\n"
         "         },\n         \"ab\": {\n            \"path\": \"p\"\n         }\n      }\n   }\n}\n",
         "{\n   \"extensions\": {\n      \"toolbar\": [ \"x\" ],\n      \"settings\": {\n         \"x\": {\n"
         "         }\n      }\n   }\n}\n"},
        {R"({"extensions":{"toolbar":["ab"],"settings":{"ab":{}}}})", R"({"extensions":{"toolbar":[],"settings":{}}})"},
    };
    // In the first file the two removals take commas on opposite sides: "ab" is the first list
    // item and goes with the comma after it, while its block is the last and goes with the comma
    // before it. The second file has no blanks and one item in each place, so both containers end
    // up empty with no comma involved.
    for (const auto& c : cases) EXPECT_EQ(Removed(c.file, "ab"), c.result);
}

TEST(ChromePreferencesEdit, OnlyBlockInSettingsAndUnlistedIds) {
    const std::string single = "{\n   \"extensions\": {\n      \"settings\": {\n         \"solo\": {\n"
                               "            \"path\": \"solo\\\\1\"\n         }\n      }\n   }\n}\n";
    const std::string out = Removed(single, "solo");
    // The nine blanks before the name and the line end after the brace remain, so "settings" is
    // left with a line of blanks. That is still valid JSON.
    EXPECT_EQ(out, "{\n   \"extensions\": {\n      \"settings\": {\n         \n      }\n   }\n}\n");

    // An id recorded nowhere leaves every byte alone.
    EXPECT_EQ(Removed(kPreferences, "zzzz"), kPreferences);
}

// Blocks named by the id outside the places that record extensions are
// look-alikes and stay, wherever they are; in those places, every one goes.
TEST(ChromePreferencesEdit, LookAlikeBlocksStayAndEveryRecordGoes) {
    const std::string text = "{\n   \"a\": {\n      \"dup\": {\n         \"x\": 1\n      },\n      \"keep\": 1\n   },\n"
                             "   \"b\": {\n      \"dup\": {\n         \"y\": 2\n      },\n      \"keep\": 2\n   }\n}\n";
    // Here "dup" sits under "a" and "b", not under the settings of "extensions", so the text comes
    // back unchanged.
    EXPECT_EQ(Removed(text, "dup"), text);
    std::string settings = text;
    // Turns the look-alikes into records. The member "a" becomes "settings" inside a new
    // "extensions" object, "b" becomes a second "settings" beside it, and one more brace at the
    // end closes the new level. The 3 is the length of the quoted name being replaced.
    settings.replace(settings.find("\"a\""), 3, "\"extensions\": {\"settings\"");
    settings.replace(settings.find("\"b\""), 3, "\"settings\"");
    settings.insert(settings.rfind('}'), "}");
    const std::string out = Removed(settings, "dup");
    // Both records have to go. Where a member appears twice the reader counts only the first, but
    // an edit that stopped there would leave the second one in the file.
    EXPECT_EQ(out.find("\"dup\""), std::string::npos);
    // The members that followed the two blocks stay, which shows that no more than the blocks was
    // taken from either object.
    EXPECT_NE(out.find("\"keep\": 1"), std::string::npos);
    EXPECT_NE(out.find("\"keep\": 2"), std::string::npos);
}

TEST(ChromePreferencesEdit, LineEndsAndUntouchedBytes) {
    // Mixed line ends and no final line end stay as they were, and so do
    // escapes and UTF-8 beyond ASCII elsewhere.
    std::string text = kPreferences;
    // Replaces the first line end with a lone CR, so the file mixes two kinds. A CR counts as
    // white space in JSON, so the text still parses.
    text.replace(text.find("\n"), 1, "\r");
    text.pop_back();  // no line end after the last brace
    const std::string out = Removed(text, "bbbb");
    EXPECT_EQ(out.substr(0, 2), "{\r");
    EXPECT_EQ(out.back(), '}');
    // The lone CR must not be completed to CR LF, neither at the start nor where the block was cut
    // out.
    EXPECT_EQ(out.find("\r\n"), std::string::npos);
    // The doubled backslashes stand for the escapes as typed in the file. They have to come back
    // undecoded, as part of the text the edit leaves alone.
    EXPECT_NE(out.find("Gamma \\u00e9t\\u00e9 \\u65e5\\u672c"), std::string::npos);
    const std::string raw =
        "{\n   \"n\": \"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\",\n   \"extensions\": {\n      \"toolbar\": [ \"q\" ]\n   }\n}\n";
    // Here the letters are raw UTF-8 bytes and not escapes. They have to stay raw, though the list
    // after them changes.
    EXPECT_EQ(Removed(raw, "q"),
              "{\n   \"n\": \"\xc3\xa9t\xc3\xa9 \xe6\x97\xa5\",\n   \"extensions\": {\n      \"toolbar\": [  ]\n   }\n}\n");
}

TEST(ChromePreferencesEdit, Utf16FileKeepsItsMarkAndEncoding) {
    const std::string text = "{\n   \"extensions\": {\n      \"toolbar\": [ \"aaaa\", \"bbbb\" ]\n   },\n   \"x\": \"\xc3\xa9\"\n}";
    std::wstring wide = XString::FromUtf8(text);
    std::vector<std::uint8_t> utf16 = {0xFF, 0xFE};
    // Written low byte first: the last letter, U+00E9, becomes E9 00.
    for (wchar_t c : wide) {
        utf16.push_back(static_cast<std::uint8_t>(c & 0xFF));
        utf16.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    // The id is given as narrow text although the file is UTF-16. The input itself is needed again
    // below for the odd-length case.
    const auto out = RemoveExtensionFromSettings(utf16, "aaaa", false).bytes;
    // Guards the two reads of the mark that follow.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFE);
    std::wstring back;
    // Starts behind the two bytes of the mark and joins each pair again, low byte first: E9 and 00
    // give 0x00E9. The bound i + 1 keeps the loop from reading past the end if the length were
    // odd.
    for (size_t i = 2; i + 1 < out.size(); i += 2) back += static_cast<wchar_t>(out[i] | (out[i + 1] << 8));
    EXPECT_EQ(back, L"{\n   \"extensions\": {\n      \"toolbar\": [ \"bbbb\" ]\n   },\n   \"x\": \"\u00e9\"\n}");

    utf16.push_back(0x41);  // an odd length cannot be UTF-16
    // The edit reports an unreadable file by throwing. Returning the bytes unchanged would look
    // the same as an id that is recorded nowhere.
    EXPECT_THROW(RemoveExtensionFromSettings(utf16, "aaaa", false), PreferencesReadError);
}

TEST(ChromePreferencesReal, EveryRealFileIsReadAndNamesItsExtensions) {
    // One row per file in the folder: how many extensions it has, and one name that must be among
    // them, which shows that the manifests were read and not merely counted.
    struct Case {
        const char* file;
        size_t extensions;
        const wchar_t* someName;  // null: no manifests
    } cases[] = {
        {"plaso__test_data__Preferences", 20, L"Google Slides"},
        {"brave-core__import-chrome-default__Secure_Preferences", 19, L"1Password X \u2013 Password Manager"},
        {"chromium__extensions-good__Preferences", 4, L"My extension 1"},
        {"chromium-archived__extensions-good__Preferences", 3, nullptr},
        {"chromium-bb__extensions-l10n__Preferences", 3, L"Moje ime je jednostavno."},
        {"chromium__profile_with_complex_theme__PreferencesTemplate", 1, L"Star Gazing"},
        {"brave-core__import-chrome-default__non_dict_extension", 1, nullptr},
    };
    const std::filesystem::path folder = std::filesystem::path(QUILLMERE_REAL_FIXTURES) / "chrome-preferences";
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++seen;
    }
    // Ties the table to the folder in both directions, so a file added without a row fails here,
    // and so does a row whose file is gone. It is an EXPECT, so the rows are still run.
    EXPECT_EQ(seen, std::size(cases)) << "a real file without a case here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(folder / c.file, std::ios::binary);
        ASSERT_TRUE(in);
        // The extra parentheses around the first iterator are needed. Without them the line would
        // declare a function and not a vector.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto preferences = ParsePreferences(bytes);
        ASSERT_TRUE(preferences);
        EXPECT_EQ(preferences->extensions.size(), c.extensions);
        bool named = c.someName == nullptr;
        // The order of the two operands matters. Where no name is expected, named is already true,
        // so the name is not compared with a null pointer.
        for (const auto& extension : preferences->extensions) named = named || extension.name == c.someName;
        EXPECT_TRUE(named);
        EXPECT_TRUE(SelectExtensions(*preferences, {}, true).empty());  // none of them lists a toolbar
        // Removing the first extension leaves a file that is still read, without it.
        if (!preferences->extensions.empty()) {
            // The edit takes the id as UTF-8, while the parsed preferences hold it as wide text.
            // The original bytes go in, so the edit does not depend on what the parser made of
            // them.
            auto edited = RemoveExtensionFromSettings(bytes, XString::ToUtf8(preferences->extensions.front().id), false);
            auto reread = ParsePreferences(edited.bytes);
            ASSERT_TRUE(reread);
            // Exactly one entry fewer: the others survive in a file with a real layout.
            EXPECT_EQ(reread->extensions.size(), c.extensions - 1);
        }
    }
}

// Passing preferences that may be used up must not change the outcome. The call with a const
// object is the reference for the one that receives an rvalue.
TEST(ChromePreferences, SelectingFromPreferencesGivenUpSelectsTheSame) {
    const auto preferences = ParsePreferences(BytesOf(kPreferences));
    ASSERT_TRUE(preferences);
    // No ids, one id in capitals, and a list with one id that does not exist in the sample.
    const std::vector<std::wstring> idLists[] = {{}, {L"AAAA"}, {L"bbbb", L"cccc", L"none"}};
    for (const auto& ids : idLists) {
        for (bool toolbarsOnly : {true, false}) {
            const auto kept = SelectExtensions(*preferences, ids, toolbarsOnly);
            // A fresh copy for each round, because an object handed over with std::move may be
            // left empty and must not serve again.
            Preferences givenUp = *preferences;
            const auto moved = SelectExtensions(std::move(givenUp), ids, toolbarsOnly);
            ASSERT_EQ(moved.size(), kept.size());
            for (size_t i = 0; i < kept.size(); ++i) {
                EXPECT_EQ(moved[i].isToolbar, kept[i].isToolbar);
                EXPECT_EQ(moved[i].extension.id, kept[i].extension.id);
                EXPECT_EQ(moved[i].extension.path, kept[i].extension.path);
                EXPECT_EQ(moved[i].extension.name, kept[i].extension.name);
                EXPECT_EQ(moved[i].extension.description, kept[i].extension.description);
                EXPECT_EQ(moved[i].extension.icon, kept[i].extension.icon);
            }
        }
    }
}

namespace {

// Gives an entry that passes selection by default. The path is filled because entries without one
// are dropped, and "Name of ..." keeps the word toolbar out of the name unless the id brings it
// in.
Extension Made(const wchar_t* id, int location = Location::kInternal) {
    Extension extension;
    extension.id = id;
    extension.path = std::wstring(id) + L"\\1.0_0";
    extension.name = std::wstring(L"Name of ") + id;
    extension.location = location;
    return extension;
}

}  // namespace

TEST(ChromePreferences, TodaysToolbarsArePinnedOrTakeOverTheBrowser) {
    Preferences preferences;
    // In capitals, while the extension itself is "pinned": pinned ids are matched without regard
    // to case too.
    preferences.pinnedIds = {L"PINNED"};
    preferences.toolbarIds = {L"listed"};
    Extension search = Made(L"search"), newTab = Made(L"newtab"), plain = Made(L"plain");
    search.overridesSettings = true;
    newTab.overridesNewTab = true;
    Extension component = Made(L"component", Location::kComponent), external = Made(L"extcomp", Location::kExternalComponent);
    Extension byDefault = Made(L"bydefault"), byOem = Made(L"byoem"), registered = Made(L"registered", Location::kComponent);
    byDefault.installedByDefault = true;
    byOem.installedByOem = true;
    // These three also override something, which would make them toolbars by itself. Their absence
    // from the results shows that their origin outweighs it.
    byDefault.overridesSettings = byOem.overridesNewTab = component.overridesSettings = true;
    // The entries are copied into the list here, so the flags have to be set before this line. The
    // order is also the order expected of the results.
    preferences.extensions = {Made(L"pinned"), Made(L"listed"), search, newTab, plain, component, external,
                              byDefault, byOem, registered};
    // Component and preinstalled extensions come in only when the registry names them.
    const std::vector<std::wstring> registry = {L"Registered"};
    std::vector<std::wstring> taken;
    for (const auto& chosen : SelectExtensions(preferences, registry, true)) {
        EXPECT_TRUE(chosen.isToolbar);
        // Being taken for a pin or an override is not the same as being named by the registry:
        // among the five chosen, the flag is set for one.
        EXPECT_EQ(chosen.registryListed, chosen.extension.id == L"registered");
        taken.push_back(chosen.extension.id);
    }
    // The results follow the preferences' order, not the reason for which each was taken.
    EXPECT_EQ(taken, (std::vector<std::wstring>{L"pinned", L"listed", L"search", L"newtab", L"registered"}));

    taken.clear();
    // With no registry names, "registered" is an ordinary component extension and drops out.
    // "plain" now comes in, as the one entry that is not a toolbar.
    for (const auto& chosen : SelectExtensions(preferences, {}, false)) {
        EXPECT_EQ(chosen.isToolbar, chosen.extension.id != L"plain") << chosen.extension.id;
        taken.push_back(chosen.extension.id);
    }
    EXPECT_EQ(taken, (std::vector<std::wstring>{L"pinned", L"listed", L"search", L"newtab", L"plain"}));
}

TEST(ChromePreferences, LocationsSayWhatARemovalMustDo) {
    // The three groups do not overlap, and 0, 1, 5, 10 and 11 belong to none of them. Running from
    // 0 to 11 checks the refusals as well as the matches.
    for (int location = 0; location <= 11; ++location) {
        EXPECT_EQ(IsExternal(location), location == 2 || location == 3 || location == 6) << location;
        EXPECT_EQ(IsByPolicy(location), location == 7 || location == 9) << location;
        EXPECT_EQ(IsUnpacked(location), location == 4 || location == 8) << location;
    }
}

TEST(ChromePreferences, SecurePreferencesWinWhereBothFilesNameAnExtension) {
    Preferences preferences, secure;
    preferences.pinnedIds = {L"b"};
    preferences.toolbarIds = {L"c"};
    preferences.extensions = {Made(L"a"), Made(L"b")};
    preferences.extensions[1].name = L"stale";
    secure.extensions = {Made(L"b"), Made(L"c")};
    secure.extensions[0].name = L"fresh";
    secure.pinnedIds = {L"ignored"};
    // The entry both files name is replaced where it stood, and those that only the second file
    // has are added at the end: a, b, then c.
    const Preferences merged = MergeSettings(preferences, secure);
    ASSERT_EQ(merged.extensions.size(), 3u);
    EXPECT_EQ(merged.extensions[0].id, L"a");
    EXPECT_EQ(merged.extensions[1].name, L"fresh");
    EXPECT_EQ(merged.extensions[2].id, L"c");
    // Pinned and toolbar ids come from the first argument; the second one's "ignored" does not get
    // in.
    EXPECT_EQ(merged.pinnedIds, preferences.pinnedIds);
    EXPECT_EQ(merged.toolbarIds, preferences.toolbarIds);
}

TEST(ChromePreferences, ManifestOfTheExtensionsFolder) {
    // Combines a byte-order mark, a comment before the value and a comma after the last member,
    // all of which the manifest reader accepts.
    const auto manifest = ParseManifest(BytesOf(
        "\xef\xbb\xbf// Chrome allows comments here\n{\"name\": \"__MSG_appName__\", \"description\": \"d\","
        " \"default_locale\": \"en\", \"icons\": {\"16\": \"a.png\", \"48\": \"b.png\"},"
        " \"chrome_settings_overrides\": {\"homepage\": \"https://example.com\"},}"));
    ASSERT_TRUE(manifest);
    // The placeholder is kept as it stands. Turning it into text is a separate step that needs the
    // messages of a locale.
    EXPECT_EQ(manifest->name, L"__MSG_appName__");
    EXPECT_EQ(manifest->icon, L"b.png");
    EXPECT_EQ(manifest->defaultLocale, L"en");
    EXPECT_TRUE(manifest->overridesSettings);
    // Valid JSON is not enough: a list, a string and a number are refused like the empty and the
    // cut-off text, because a manifest has to be an object.
    for (const char* broken : {"", "[]", "\"name\"", "{\"name\": ", "7"}) EXPECT_FALSE(ParseManifest(BytesOf(broken))) << broken;

    Extension extension = Made(L"a");
    extension.currentLocale = L"de";
    // The manifest has no current locale of its own and knows no path, so those two have to come
    // through unchanged while the override flag is taken over.
    TakeManifest(extension, *manifest);
    EXPECT_TRUE(extension.hasManifest && extension.overridesSettings);
    EXPECT_EQ(extension.currentLocale, L"de");  // the settings' own locale stays
    EXPECT_EQ(extension.path, L"a\\1.0_0");
}

TEST(ChromePreferences, PlaceholdersAreLookedUpWithoutRegardToCase) {
    EXPECT_EQ(MessageName(L"__MSG_appName__"), "appName");
    // In order: nothing between the marks, no closing mark, no leading underscores, a slash and a
    // backslash in the name, and a blank in front. A name has to fill the whole text and use plain
    // characters.
    for (const wchar_t* text : {L"Plain", L"__MSG___", L"__MSG_a", L"MSG_a__", L"__MSG_a/b__", L"__MSG_..\\x__", L" __MSG_a__"}) {
        EXPECT_FALSE(MessageName(text)) << text;
    }
    const auto messages = BytesOf(R"({"APPNAME": {"message": "Search Helper", "description": "x"},
                                      "other": {"message": 3}, "plain": "no object"})");
    // The message is stored as "APPNAME" but asked for as "appName".
    EXPECT_EQ(FindMessage(messages, "appName"), L"Search Helper");
    // A message that is no string, an entry that is no object, a missing name and an unreadable
    // file all give no value, which the caller can tell apart from an empty text.
    EXPECT_FALSE(FindMessage(messages, "other"));
    EXPECT_FALSE(FindMessage(messages, "plain"));
    EXPECT_FALSE(FindMessage(messages, "missing"));
    EXPECT_FALSE(FindMessage(BytesOf("{broken"), "appName"));

    Extension extension;
    extension.currentLocale = L"en-GB";
    extension.defaultLocale = L"en";
    // The order is the order of preference: the current locale as written, then with the
    // underscore that Chrome's locale folders use, then the default locale.
    EXPECT_EQ(LocaleFolders(extension), (std::vector<std::wstring>{L"en-GB", L"en_GB", L"en"}));
    extension.currentLocale = L"..\\..\\x";
    // A locale that would climb out of the folder is dropped in both spellings, and the default
    // one is still offered.
    EXPECT_EQ(LocaleFolders(extension), (std::vector<std::wstring>{L"en"}));
}
