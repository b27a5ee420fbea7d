// The one-pass Preferences reader against the tree it replaced: the same
// outcome (entries and their texts, in order, or a refusal) for every text.

#include "catalogue/ChromePreferencesReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ChromeRules.h"
#include "support/PreferencesTree.h"

using namespace ChromeRules;

namespace {

// ASSERT_EQ returns from this function alone, so the caller goes on to its second comparison after
// a mismatch here. Two refusals are a full match, and the early return keeps the code below from
// dereferencing an empty optional.
void ExpectSame(const std::optional<Preferences>& read, const std::optional<Preferences>& tree) {
    ASSERT_EQ(read.has_value(), tree.has_value());
    if (!tree) return;
    EXPECT_EQ(read->toolbarIds, tree->toolbarIds);
    EXPECT_EQ(read->pinnedIds, tree->pinnedIds);
    // This has to stop the function when the counts differ: the loop runs over the tree's entries
    // and uses the same index on the reader's, so a shorter list would be read past its end.
    ASSERT_EQ(read->extensions.size(), tree->extensions.size());
    for (size_t i = 0; i < tree->extensions.size(); ++i) {
        SCOPED_TRACE("extension " + std::to_string(i));
        const Extension& want = tree->extensions[i];
        const Extension& got = read->extensions[i];
        // The fields are compared one at a time, so that a failure prints both values under the
        // field's own name. A field added to Extension takes part only once it has a line here.
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.path, want.path);
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.description, want.description);
        EXPECT_EQ(got.icon, want.icon);
        EXPECT_EQ(got.location, want.location);
        EXPECT_EQ(got.installedByDefault, want.installedByDefault);
        EXPECT_EQ(got.installedByOem, want.installedByOem);
        EXPECT_EQ(got.hasManifest, want.hasManifest);
        EXPECT_EQ(got.overridesSettings, want.overridesSettings);
        EXPECT_EQ(got.overridesNewTab, want.overridesNewTab);
        EXPECT_EQ(got.defaultLocale, want.defaultLocale);
        EXPECT_EQ(got.currentLocale, want.currentLocale);
    }
}

// The one-pass reader against the tree for one text, compared value by value
// so that a failure names what differs.
void ExpectSameAsTree(const std::string& text) {
    // The tree's answer is the reference. It is worked out once from the unchanged text and serves
    // for both ways of calling the reader.
    const std::optional<Preferences> tree = PreferencesTree::Read(text);
    ExpectSame(ReadPreferencesText(text), tree);
    std::string copy = text;  // the parse changes its text
    // The length goes along with the pointer, so a NUL inside the text reaches the reader as part
    // of it and does not shorten it beforehand.
    ExpectSame(ReadPreferencesText(copy.data(), copy.size()), tree);
}

std::string Settings(const std::string& members) { return R"({"extensions": {"settings": {)" + members + "}}}"; }

// A raw string: the backslashes are JSON's own, and the accents and the emoji (a surrogate pair)
// stand as escapes, which keeps the text pure ASCII. It sets traps on purpose: an "extensions"
// member deep inside "browser", a "name" inside "permissions", and icon sizes that are not in
// numeric order. The cuts and the encoding test below start from it too.
const std::string kWhole = R"({
   "browser": { "window_placement": { "bottom": 800, "list": [ 1, [ 2, {"extensions": 3} ] ] } },
   "extensions": {
      "ids": [ "aaaa", "bbbb" ],
      "settings": {
         "aaaa": {
            "manifest": {
               "description": "First toolbar",
               "icons": { "128": "icon128.png", "16": "icon16.png", "48": "icon48.png" },
               "key": "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA",
               "name": "Alpha Toolbar",
               "permissions": [ "tabs", { "name": "not this one" } ]
            },
            "path": "aaaa\\1.0_0",
            "state": 1
         },
         "bbbb": {
            "manifest": { "icons": { "16": "i16.png", "32": "i32.png" }, "name": "Beta \u00e9t\u00e9 \ud83d\ude00" },
            "path": "bbbb\\2.0_0"
         }
      },
      "toolbar": [ "aaaa", "bbbb" ]
   }
}
)";

}  // namespace

// No expected values are written down here. A case passes when reader and tree agree, so a new
// shape needs nothing but its text in the list.
TEST(ChromePreferencesReader, SameAsTheTreeForEveryShape) {
    const char* const cases[] = {
        // Members where they belong, in other orders, nested where they do not count.
        kWhole.c_str(),
        R"({"extensions": {"toolbar": ["b", "a"], "settings": {"a": {"path": "p", "manifest": {"name": "n"}}}}})",
        R"({"x": {"extensions": {"settings": {"a": {"path": "p"}}}}, "extensions": {"settings": {"b": {"path": "q"}}}})",
        R"({"extensions": {"settings": {"a": {"manifest": {"x": {"name": "deep"}, "name": "top"}, "path": "p"}}}})",
        R"([{"extensions": {"settings": {"a": {"path": "p"}}}}])",
        R"("extensions")",
        "42",
        R"({})",
        R"({"extensions": {}})",
        // A member twice: the first counts, whatever its type.
        R"({"extensions": {"settings": {"a": {"path": "p"}}}, "extensions": {"settings": {"b": {"path": "q"}}}})",
        R"({"extensions": 1, "extensions": {"settings": {"b": {"path": "q"}}}})",
        R"({"extensions": {"toolbar": 5, "toolbar": ["a"], "settings": {"a": {"path": "p"}}}})",
        R"({"extensions": {"settings": [], "settings": {"a": {"path": "p"}}}})",
        R"({"extensions": {"settings": {"a": {"path": "p", "path": "q", "manifest": {"name": "1", "name": "2"}}}}})",
        R"({"extensions": {"settings": {"a": {"manifest": 3, "manifest": {"name": "n"}, "path": "p"}}}})",
        R"({"extensions": {"settings": {"a": {"manifest": {"icons": [], "icons": {"32": "x"}}, "path": "p"}}}})",
        R"({"extensions": {"settings": {"a": {"path": "p"}, "a": {"path": "q"}}}})",
        // Where an extension came from, what it overrides, pinned ids.
        R"({"extensions": {"pinned_extensions": ["b", 2, "a"], "settings": {"a": {"path": "p", "location": 2,
            "was_installed_by_default": true, "was_installed_by_oem": 1, "manifest": {"default_locale": "en",
            "current_locale": "de", "chrome_settings_overrides": {"search_provider": {"name": "x"}},
            "chrome_url_overrides": {"newtab": "n.html"}}}}}})",
        R"({"extensions": {"settings": {"a": {"path": "p", "location": "2", "was_installed_by_oem": true,
            "manifest": {"chrome_settings_overrides": {"other": 1}, "chrome_url_overrides": {"history": "h"}}},
            "b": {"path": "q", "location": 2.0, "location": 5, "manifest": {"chrome_settings_overrides": [],
            "chrome_settings_overrides": {"homepage": "h"}}}, "c": {"location": 99999, "path": "r",
            "manifest": {"chrome_settings_overrides": {"startup_pages": []}, "chrome_url_overrides": 1}}}}})",
        R"({"extensions": {"pinned_extensions": "a", "pinned_extensions": ["a"], "toolbar": ["b"]}})",
        // Wrong types read as empty.
        R"({"extensions": {"toolbar": ["a", 1, null, true, {"b": "c"}, ["d"], "e"], "settings": {}}})",
        R"({"extensions": {"settings": {"a": 1, "b": [], "c": null, "d": {"path": 4, "manifest": []}}}})",
        R"({"extensions": {"settings": {"a": {"path": {"x": "y"}, "manifest": {"name": ["n"], "description": 2.5}}}}})",
        R"({"extensions": {"settings": {"a": {"path": "p", "manifest": {"icons": {"32": 1, "48": {"a": "b"}, "16": "s"}}}}}})",
        R"({"extensions": {"settings": {"a": {"path": "p", "manifest": {"icons": {"48": "f", "32": ""}}}}}})",
        // Escapes in names and values; a NUL inside a name.
        R"({"ext\u0065nsions": {"settings": {"\u0061b": {"p\u0061th": "x\\y\/z\n", "manifest": {"name": "\t\""}}}}})",
        R"({"extensions": {"settings": {"a\u0000b": {"path": "p\u0000q"}}}})",
        R"({"extensions\u0000": {"settings": {"a": {"path": "p"}}}})",
        // Lenient syntax.
        "// comment\n{\"extensions\": {/* here */ \"settings\": {\"a\": {\"path\": \"p\",},},},}",
        R"({"extensions": {"settings": {"a": {"path": "p", "n": NaN, "m": -Infinity}}}})",
        "{\"extensions\": {\"settings\": {\"a\": {\"path\": \"p\"}}}} trailing words",
        // Damaged: every one refused by both.
        "", " \n\t", "{", R"({"extensions": {"settings": {"a": {"path": "p"}})", R"({"extensions" {}})",
        R"({"extensions": {"settings": {"a": {"path": "p}}}})", R"({"extensions": [1 2]})", R"({"a": tru})",
        R"({"a": 01})", R"({"a": "\x"})", R"({"a": "\ud800"})", "{\"a\": \"line\nbreak\"}", R"({'a': 1})",
R"({"a": 1e})", "/* never closed", R"({,})", R"([,])", "\xef\xbb\xbf{}",
    };
    for (const char* text : cases) {
        // The cases have no names, so the text itself is the trace that tells which one failed.
        SCOPED_TRACE(text);
        ExpectSameAsTree(text);
    }
    // Bytes above 0x7F and control characters in a string.
    ExpectSameAsTree("\"tool\xa9\xa9 ]\xa9\xa9\xa9\xa9\xa9\xa9\xa9\xa9\xa9\xa9\xa9\xa9\xff\x1f\xa9\xa9 bar\": [ \"ab\x02a");
    // The name holds bytes that are not valid UTF-8 (a continuation byte without a lead, then FF).
    // The value mixes a valid two-byte letter, C3 A9, with FF and FE, which occur nowhere in
    // UTF-8. Reader and tree have to treat both alike.
    ExpectSameAsTree("{\"extensions\": {\"settings\": {\"\xa9\xff\": {\"path\": \"\xc3\xa9\xff\xfe\"}}}}");
    // Covers 0x01 to 0x1F, the 31 control characters that JSON wants escaped. Zero is left out
    // because it ends the text, which is tested separately below. The forty letters on either side
    // put the character well inside the string, at offset 47, away from both quotes.
    for (char control = 0x01; control < 0x20; ++control) {
        ExpectSameAsTree("{\"a\": \"" + std::string(40, 'x') + control + std::string(40, 'x') + "\"}");
    }
    // A NUL ends the text, after a whole value or inside one.
    const char afterValue[] = "{\"extensions\": {\"settings\": {\"a\": {\"path\": \"p\"}}}}\0 and more";
    // The NUL stands between the colon and the value, so what is left before it is an unfinished
    // object. The blank after \0 also ends the escape in C++, as no octal digit follows.
    const char insideValue[] = "{\"extensions\": {\"settings\": {\"a\":\0 {\"path\": \"p\"}}}}";
    const char insideString[] = "{\"extensions\": {\"settings\": {\"a\": {\"path\": \"p\0q\"}}}}";
    // Taking sizeof less one drops the terminator the compiler adds and keeps the NUL in the
    // middle. Building the string from the bare array would stop at that NUL, and the rest would
    // not be tested at all.
    for (const std::string& text : {std::string(afterValue, sizeof(afterValue) - 1),
                                     std::string(insideValue, sizeof(insideValue) - 1),
                                     std::string(insideString, sizeof(insideString) - 1)}) {
        ExpectSameAsTree(text);
    }
}

// Runs each text whole, then shortened and spoiled at positions spread over its length. As above,
// agreement with the tree is the measure, whether a damaged text is read or refused.
TEST(ChromePreferencesReader, SameAsTheTreeForEveryRealFileAndEveryCutOfIt) {
    // The folder's root comes from a macro that the build has to define as a string. If the folder
    // is missing, directory_iterator throws and the test fails.
    const std::filesystem::path folder = std::filesystem::path(QUILLMERE_REAL_FIXTURES) / "chrome-preferences";
    std::vector<std::string> texts = {kWhole};
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Binary mode keeps the bytes as they are on disk. Text mode on Windows would turn CR LF
        // into LF, and the line ends under test would be lost.
        std::ifstream in(entry.path(), std::ios::binary);
        texts.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // The list begins with kWhole, so a size of 1 means that the folder was empty. Without this
    // check the test would pass on the sample alone.
    ASSERT_GT(texts.size(), 1u) << "no real files in " << folder;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        ExpectSameAsTree(text);
        // Truncated anywhere, and with one byte spoiled: refused or read the same by both.
        const size_t step = std::max<size_t>(1, text.size() / 200);
        // The step bounds the work for large files. 1000 bytes give a step of 5 and 200 positions,
        // while a text under 400 bytes has a step of 1 and is cut at every byte. The first cut, at
        // 0, is the empty text.
        for (size_t cut = 0; cut < text.size(); cut += step) {
            SCOPED_TRACE("cut at " + std::to_string(cut));
            ExpectSameAsTree(text.substr(0, cut));
            std::string spoiled = text;
            // Picks one of seven characters that matter to JSON by position: cut 0 writes a
            // closing brace, cut 3 a comma, cut 6 a backslash. One byte is overwritten and none
            // inserted, so the length stays the same. Where the byte was already that character,
            // the text is simply read whole again.
            spoiled[cut] = "}]\",:x\\"[cut % 7];
            ExpectSameAsTree(spoiled);
        }
    }
}

TEST(ChromePreferencesReader, FileEncodingsReachTheReaderAsBefore) {
    // ParsePreferences hands UTF-8 (with or without its mark) and UTF-16LE to
    // the reader as one UTF-8 text.
    std::vector<std::uint8_t> utf8(kWhole.begin(), kWhole.end());
    // EF BB BF is the UTF-8 byte-order mark.
    std::vector<std::uint8_t> marked = {0xEF, 0xBB, 0xBF};
    marked.insert(marked.end(), utf8.begin(), utf8.end());
    std::vector<std::uint8_t> utf16 = {0xFF, 0xFE};
    // Each unit is written low byte first, to match the FF FE mark in front. As kWhole is ASCII,
    // the second byte of each pair is 0.
    for (wchar_t c : XString::FromUtf8(kWhole)) {
        utf16.push_back(static_cast<std::uint8_t>(c & 0xFF));
        utf16.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    const auto tree = PreferencesTree::Read(kWhole);
    ASSERT_TRUE(tree);
    // The same reference serves for the three encodings. Comparing ids, names and icons is enough
    // to show that the decoded text arrived; the other fields are covered by the tests above.
    for (const auto& file : {utf8, marked, utf16}) {
        const auto read = ParsePreferences(file);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->toolbarIds, tree->toolbarIds);
        ASSERT_EQ(read->extensions.size(), tree->extensions.size());
        for (size_t i = 0; i < tree->extensions.size(); ++i) {
            EXPECT_EQ(read->extensions[i].name, tree->extensions[i].name);
            EXPECT_EQ(read->extensions[i].icon, tree->extensions[i].icon);
        }
    }
}
