/*
 * Feeds hand-written JSON to the manifest code and checks the results. ParseWebExtensionManifest
 * turns raw bytes into an optional manifest, and its fields drive the other calls: the icon list
 * goes to ChooseWebExtensionIcon, the default locale to MessagesFolder. Localize then replaces
 * placeholders with texts from a second JSON file, either in one string or in a whole manifest.
 * The tests share no state, so they can run in any order.
 */
#include "catalogue/WebExtensionManifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FirefoxAddons;

namespace {

std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

using Icons = std::vector<std::pair<std::wstring, std::wstring>>;

}  // namespace

TEST(WebExtensionManifest, ReadsWhatTheCatalogueShows) {
    // The file starts with a byte order mark and a line comment, both of which the parser has to
    // pass over. The \n belongs to the ordinary literal: it ends the comment, which would
    // otherwise swallow the opening brace.
    const std::string file = "\xEF\xBB\xBF// a comment, which Firefox allows\n" R"({
  "manifest_version": 2,
  "name": "__MSG_extName__",
  "description": "Adds a bar",
  "default_locale": "en_US",
  "icons": {"16": "icons/16.png", "48": "icons/48.png", "128": "icons/128.png"},
  "browser_specific_settings": {"gecko": {"id": "bar@example.com", "strict_min_version": "115.0"}},
  "chrome_settings_overrides": {"search_provider": {"name": "S", "search_url": "https://s.example/?q={searchTerms}"}},
  "chrome_url_overrides": {"newtab": "tab.html"},
  "browser_action": {"default_icon": "icons/32.png"}
})";
    const auto manifest = ParseWebExtensionManifest(BytesOf(file));
    ASSERT_TRUE(manifest);
    // Parsing leaves the placeholder as written; replacing it is a separate step, done by
    // Localize.
    EXPECT_EQ(manifest->name, L"__MSG_extName__");
    EXPECT_EQ(manifest->description, L"Adds a bar");
    EXPECT_EQ(manifest->defaultLocale, L"en_US");
    EXPECT_EQ(manifest->geckoId, L"bar@example.com");
    // Sizes stay text, and the pairs keep the order of the file. The toolbar button's 32.png is
    // not among them.
    EXPECT_EQ(manifest->icons, (Icons{{L"16", L"icons/16.png"}, {L"48", L"icons/48.png"}, {L"128", L"icons/128.png"}}));
    EXPECT_TRUE(manifest->overridesSearchOrHome);
    EXPECT_TRUE(manifest->overridesNewTab);
    EXPECT_EQ(ChooseWebExtensionIcon(manifest->icons), L"icons/48.png");
}

// A member that is absent, null or of the wrong type doesn't fail the parse: its string stays
// empty or its flag false. That is why each of these files must still give a manifest.
TEST(WebExtensionManifest, MembersOfEveryShape) {
    struct Case {
        const char* what;
        std::string file;
        std::wstring name, geckoId;
        // Set by a search provider or by a home page; startup pages alone leave it false.
        bool searchOrHome, newTab;
    } cases[] = {
        {"the older gecko member", R"({"applications":{"gecko":{"id":"old@x"}}})", L"", L"old@x", false, false},
        {"the newer gecko member first",
         R"({"applications":{"gecko":{"id":"old@x"}},"browser_specific_settings":{"gecko":{"id":"new@x"}}})", L"",
         L"new@x", false, false},
        {"an empty newer id falls back", R"({"browser_specific_settings":{"gecko":{}},"applications":{"gecko":{"id":"old@x"}}})",
         L"", L"old@x", false, false},
        {"a home page", R"({"chrome_settings_overrides":{"homepage":"https://h.example/"}})", L"", L"", true, false},
        {"only startup pages", R"({"chrome_settings_overrides":{"startup_pages":["https://h.example/"]}})", L"", L"",
         false, false},
        {"null overrides take nothing", R"({"chrome_settings_overrides":{"homepage":null},"chrome_url_overrides":{"newtab":null}})",
         L"", L"", false, false},
        {"overrides of the wrong type", R"({"chrome_settings_overrides":"homepage","chrome_url_overrides":["newtab"]})",
         L"", L"", false, false},
        {"other pages than the new tab", R"({"chrome_url_overrides":{"bookmarks":"b.html","history":"h.html"}})", L"",
         L"", false, false},
        {"the last name counts", R"({"name":"First","name":"Last"})", L"Last", L"", false, false},
        {"a name of the wrong type", R"({"name":["Bar"],"browser_specific_settings":{"gecko":{"id":5}}})", L"", L"",
         false, false},
        {"trailing commas", R"({"name":"Bar",})", L"Bar", L"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto manifest = ParseWebExtensionManifest(BytesOf(c.file));
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->name, c.name);
        EXPECT_EQ(manifest->geckoId, c.geckoId);
        EXPECT_EQ(manifest->overridesSearchOrHome, c.searchOrHome);
        EXPECT_EQ(manifest->overridesNewTab, c.newTab);
    }
    // Here no manifest comes back at all: an empty file, a root that is an array or a string, or
    // an object that is never closed.
    for (const char* refused : {"", "[]", "\"name\"", "{\"name\":\"x\"", "\xFF\xFE{\0}\0"}) {
        EXPECT_FALSE(ParseWebExtensionManifest(BytesOf(refused))) << refused;
    }
}

// The wanted size is 48. Without it the largest smaller icon wins, and only then the smallest
// larger one: of 16, 32 and 64 the choice is 32, although 64 is just as near, and of 128, 64 and
// 96 it is 64.
TEST(WebExtensionManifest, IconChoice) {
    struct Case {
        const char* what;
        Icons icons;
        // The path, not the size. Entries with an empty path or a size that is not a countable
        // number are skipped, and when nothing is left the result is empty.
        std::wstring chosen;
    } cases[] = {
        {"48 exactly", {{L"16", L"a"}, {L"48", L"b"}, {L"128", L"c"}}, L"b"},
        {"the largest below", {{L"16", L"a"}, {L"32", L"b"}, {L"64", L"c"}}, L"b"},
        {"below in any order", {{L"32", L"b"}, {L"16", L"a"}, {L"96", L"c"}}, L"b"},
        {"the smallest above", {{L"128", L"a"}, {L"64", L"b"}, {L"96", L"c"}}, L"b"},
        {"a single one", {{L"512", L"a"}}, L"a"},
        {"the first of equal sizes", {{L"32", L"a"}, {L"032", L"b"}}, L"a"},
        {"names that are no size", {{L"large", L"a"}, {L"48px", L"b"}, {L"-16", L"c"}, {L"", L"d"}, {L"64", L"e"}}, L"e"},
        {"empty paths", {{L"48", L""}, {L"16", L"a"}}, L"a"},
        {"a size too large to count", {{L"99999999999999999999", L"a"}, {L"256", L"b"}}, L"b"},
        {"zero is a size", {{L"0", L"a"}}, L"a"},
        {"none", {}, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseWebExtensionIcon(c.icons), c.chosen) << c.what;
}

TEST(WebExtensionManifest, IconNamedTwiceKeepsItsPlaceAndLastPath) {
    // The second "48" replaces the path but not the position. The number 7 is no path, yet its
    // entry stays with an empty one, which ChooseWebExtensionIcon passes over.
    const auto manifest = ParseWebExtensionManifest(BytesOf(R"({"icons":{"48":"a","16":"b","48":"c","32":7}})"));
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->icons, (Icons{{L"48", L"c"}, {L"16", L"b"}, {L"32", L""}}));
}

// The locale comes from the manifest and becomes a folder name, so one with a separator or made of
// dots gives no folder rather than a path leading elsewhere.
TEST(WebExtensionManifest, MessagesFolder) {
    struct Case {
        const wchar_t* locale;
        std::optional<std::wstring> folder;
    } cases[] = {
        {L"en_US", L"en_US"},  {L"de", L"de"},        {L"pt-BR", L"pt-BR"}, {L"", std::nullopt},
        {L"..", std::nullopt}, {L"..\\x", std::nullopt}, {L"en/US", std::nullopt},
        {L"a very long locale name", std::nullopt},
    };
    for (const auto& c : cases) {
        WebExtensionManifest manifest;
        manifest.defaultLocale = c.locale;
        EXPECT_EQ(MessagesFolder(manifest), c.folder) << c.locale;
    }
}

TEST(WebExtensionManifest, Localize) {
    // Message names match without regard to case, so "twice" and "Twice" are one name and the
    // later text counts. The trailing comma and the comment must not stop the parse.
    const std::string messages = R"({
  "extName": {"message": "Bar Toolbar", "description": "the name"},
  "EXTDESC": {"message": "Searches"},
  "noMessage": {"description": "none"},
  "wrongType": {"message": 5},
  "notAnObject": "text",
  "twice": {"message": "first"},
  "Twice": {"message": "last"},
  "at@sign": {"message": "@"},
  "u": {"message": "\u00fc"},
  "nested": {"message": "__MSG_extName__"},
  // comments pass
})";
    struct Case {
        const wchar_t* text;
        std::wstring result;
    } cases[] = {
        {L"__MSG_extName__", L"Bar Toolbar"},
        {L"__MSG_EXTNAME__", L"Bar Toolbar"},
        {L"__MSG_extDesc__", L"Searches"},
        {L"__MSG_extName__: __MSG_extDesc__", L"Bar Toolbar: Searches"},
        {L"The __MSG_extName__!", L"The Bar Toolbar!"},
        {L"__MSG_twice__", L"last"},
        {L"__MSG_at@sign__", L"@"},
        {L"__MSG_u__", L"\u00fc"},
        {L"__MSG_nested__", L"__MSG_extName__"},  // translated once, as written in the file
        {L"__MSG_missing__", L"__MSG_missing__"},
        {L"__MSG_noMessage__", L"__MSG_noMessage__"},
        {L"__MSG_wrongType__", L"__MSG_wrongType__"},
        {L"__MSG_notAnObject__", L"__MSG_notAnObject__"},
        {L"__MSG___", L"__MSG___"},
        {L"__MSG_ext Name__", L"__MSG_ext Name__"},
        {L"__MSG_extName_", L"__MSG_extName_"},
        // One placeholder, of the unknown name "__MSG_extName": none is looked for inside it.
        {L"__MSG___MSG_extName__", L"__MSG___MSG_extName__"},
        {L"__MSG_u____MSG_u__", L"\u00fc\u00fc"},
        {L"Plain", L"Plain"},
        {L"", L""},
    };
    // A placeholder without a usable message stays exactly as written. Two in a row need nothing
    // between them: after the __ that closes the first, the next __MSG_ starts at once.
    for (const auto& c : cases) EXPECT_EQ(Localize(c.text, BytesOf(messages)), c.result) << c.text;

    // A messages file that can't be read leaves the text alone; it neither empties it nor reports
    // an error.
    for (const char* refused : {"", "[]", "{\"extName\":{\"message\":\"x\"}"}) {
        EXPECT_EQ(Localize(L"__MSG_extName__", BytesOf(refused)), L"__MSG_extName__") << refused;
    }

    // This overload changes the manifest in place, both name and description, and keeps the words
    // around a placeholder.
    WebExtensionManifest manifest;
    manifest.name = L"__MSG_extName__";
    manifest.description = L"__MSG_extDesc__ and more";
    Localize(manifest, BytesOf(messages));
    EXPECT_EQ(manifest.name, L"Bar Toolbar");
    EXPECT_EQ(manifest.description, L"Searches and more");
}
