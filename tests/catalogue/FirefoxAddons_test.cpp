/*
 * Checks how the bytes of an extensions.json become a list of Addon records and which of those
 * records count as taken. ParseAddons gives an empty optional for a file it refuses and otherwise
 * the readable entries in file order, so the tests assert on the optional before they look inside.
 * IsTakenLocation is then tested on location strings alone, and IsTaken on hand-built records that
 * combine type, location and path.
 */
#include "catalogue/FirefoxAddons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FirefoxAddons;

namespace {

// Copies by length and not up to a terminator, so the UTF-16 row with its NUL bytes arrives whole.
std::vector<std::uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// One entry as Firefox ESR writes it (schema 37), trimmed of members the
// catalogue does not read but with their kinds kept.
const char* const kProfileEntry =
    R"({"id":"toolbar@example.com","syncGUID":"{5a3c3c47-2bb4-4c5b-8e4e-6e2c3c1f7a10}","version":"1.2",)"
    R"("type":"extension","loader":null,"updateURL":null,"installOrigins":null,"manifestVersion":2,)"
    R"("optionsURL":null,"optionsType":null,"optionsBrowserStyle":true,"aboutURL":null,)"
    R"("defaultLocale":{"name":"Example Toolbar","description":"Searches \"the web\"","creator":"Example",)"
    R"("developers":null,"translators":null,"contributors":null},"visible":true,"active":true,)"
    R"("userDisabled":false,"appDisabled":false,"embedderDisabled":false,"installDate":1700000000000,)"
    R"("updateDate":1700000000000,"applyBackgroundUpdates":1,"path":"C:\\Users\\Ann\\AppData\\Roaming\\Mozilla\\)"
    R"(Firefox\\Profiles\\x.default-esr\\extensions\\toolbar@example.com.xpi","skinnable":false,)"
    R"("sourceURI":"https://example.com/t.xpi","releaseNotesURI":null,"softDisabled":false,"foreignInstall":false,)"
    R"("strictCompatibility":true,"locales":[],"targetApplications":[{"id":"toolkit@mozilla.org",)"
    R"("minVersion":null,"maxVersion":null}],"targetPlatforms":[],"signedState":2,"signedTypes":[2,0],)"
    R"("seen":true,"dependencies":[],"incognito":"spanning","userPermissions":{"permissions":["tabs"],)"
    R"("origins":[]},"optionalPermissions":{"permissions":[],"origins":[]},"icons":{"48":"icon.png"},)"
    R"("iconURL":null,"blocklistState":0,"blocklistURL":null,"startupData":null,"hidden":false,)"
    R"("installTelemetryInfo":{"source":"amo","method":"amWebAPI"},"recommendationState":null,)"
    R"("rootURI":"jar:file:///C:/Users/Ann/x.xpi!/","location":"app-profile"})";

}  // namespace

TEST(FirefoxAddons, ReadsAnEntryAsFirefoxWritesIt) {
    // The entry is wrapped in the smallest file that holds it, so a failure below points at the
    // entry and not at its surroundings.
    const std::string file = std::string(R"({"schemaVersion":37,"addons":[)") + kProfileEntry + "]}";
    const auto addons = ParseAddons(BytesOf(file));
    ASSERT_TRUE(addons);
    ASSERT_EQ(addons->size(), 1u);
    const Addon& a = addons->front();
    EXPECT_EQ(a.id, L"toolbar@example.com");
    EXPECT_EQ(a.type, L"extension");
    EXPECT_EQ(a.location, L"app-profile");
    // Both literals stand for single backslashes: the raw JSON text holds two, which the parser
    // unescapes to one, and the C++ literal here doubles them again.
    EXPECT_EQ(a.path, L"C:\\Users\\Ann\\AppData\\Roaming\\Mozilla\\Firefox\\Profiles\\x.default-esr\\extensions\\"
                      L"toolbar@example.com.xpi");
    // Name and description come from the nested defaultLocale object, not from the entry's own
    // level.
    EXPECT_EQ(a.name, L"Example Toolbar");
    EXPECT_EQ(a.description, L"Searches \"the web\"");
    EXPECT_TRUE(a.active);
    // The entry's installTelemetryInfo gives amo as its source, which is not the policy value, so
    // the flag stays off.
    EXPECT_FALSE(a.byPolicy);
    EXPECT_TRUE(IsTaken(a));
}

// Each entry stands alone: one of the wrong shape is skipped, a member of the
// wrong type reads as empty, and the rest of the file is still read.
TEST(FirefoxAddons, EntriesOfEveryShape) {
    // When read is false, expected is ignored. A bare {L"a@x"} fills the first member of Addon by
    // position, so these rows depend on id staying first, while the designated rows name the
    // fields they set and leave the others at their defaults.
    struct Case {
        const char* what;
        std::string entry;
        bool read;
        Addon expected;
    } cases[] = {
        {"bare", R"({"id":"a@x"})", true, {L"a@x"}},
        {"by policy",
         R"({"id":"a@x","installTelemetryInfo":{"source":"enterprise-policy","method":"installFromURL"}})", true,
         {.id = L"a@x", .byPolicy = true}},
        {"policy spelt otherwise", R"({"id":"a@x","installTelemetryInfo":{"source":"Enterprise-Policy"}})", true,
         {L"a@x"}},
        {"inactive", R"({"id":"a@x","active":false,"userDisabled":true})", true, {L"a@x"}},
        {"wrong types read as empty",
         R"({"id":"a@x","type":1,"location":null,"path":["p"],"active":"true","defaultLocale":"n",)"
         R"("installTelemetryInfo":"enterprise-policy"})",
         true, {L"a@x"}},
        {"names of the wrong type", R"({"id":"a@x","defaultLocale":{"name":7,"description":{}}})", true, {L"a@x"}},
        {"the last of a member twice", R"({"id":"b@x","path":"p1","id":"a@x","path":"p2","active":true,"active":false})",
         true, {.id = L"a@x", .path = L"p2"}},
        {"escapes and non-ASCII", R"({"id":"\u00e9@x","defaultLocale":{"name":"\ud83d\ude00 T\u00f6\/lbar"}})", true,
         {.id = L"\u00e9@x", .name = L"\U0001F600 T\u00f6/lbar"}},
        {"no id", R"({"type":"extension","path":"p"})", false, {}},
        {"an empty id", R"({"id":"","path":"p"})", false, {}},
        {"an id of the wrong type", R"({"id":12,"path":"p"})", false, {}},
        {"an id whose last is null", R"({"id":"a@x","id":null})", false, {}},
        {"not an object", R"("a@x")", false, {}},
        {"an array", R"([{"id":"a@x"}])", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry is placed between two good ones, so a bad entry that swallowed its neighbour
        // or ended the reading early would show.
        const std::string file = R"({"addons":[{"id":"first@x"},)" + c.entry + R"(,{"id":"last@x"}]})";
        const auto addons = ParseAddons(BytesOf(file));
        ASSERT_TRUE(addons);
        // Three records if the middle entry was read, two if it was skipped. In both cases the
        // outer two must still be first and last.
        ASSERT_EQ(addons->size(), c.read ? 3u : 2u);
        EXPECT_EQ(addons->front().id, L"first@x");
        EXPECT_EQ(addons->back().id, L"last@x");
        // After a skip, index 1 would be last@x, so the field checks below would compare the wrong
        // record.
        if (!c.read) continue;
        const Addon& a = (*addons)[1];
        // All eight fields are compared, also those a row leaves at their defaults, so a value
        // that strays into another field fails. In the row with doubled members, p2 and false must
        // win over p1 and true.
        EXPECT_EQ(a.id, c.expected.id);
        EXPECT_EQ(a.type, c.expected.type);
        EXPECT_EQ(a.location, c.expected.location);
        EXPECT_EQ(a.path, c.expected.path);
        EXPECT_EQ(a.name, c.expected.name);
        EXPECT_EQ(a.description, c.expected.description);
        // Only a JSON true sets this: the string "true" and a missing member both read as false.
        EXPECT_EQ(a.active, c.expected.active);
        EXPECT_EQ(a.byPolicy, c.expected.byPolicy);
    }
}

// Separates an empty list from a refusal. An object without a usable addons array gives 0 records,
// while text that is cut short, or whose top value is not an object, gives no list at all. With
// two addons arrays only the last is read, so two entries followed by one give 1; RemoveAddon, in
// contrast, clears the id from both.
TEST(FirefoxAddons, WholeFiles) {
    struct Case {
        const char* what;
        std::string file;
        int count;  // -1: refused
    } cases[] = {
        {"with a byte-order mark", "\xEF\xBB\xBF{\"addons\":[{\"id\":\"a@x\"}]}", 1},
        {"no add-ons", R"({"schemaVersion":37,"addons":[]})", 0},
        {"no addons member", R"({"schemaVersion":37})", 0},
        {"addons not an array", R"({"addons":{"a@x":{"id":"a@x"}}})", 0},
        {"the last addons counts", R"({"addons":[{"id":"a@x"},{"id":"b@x"}],"addons":[{"id":"c@x"}]})", 1},
        {"comments and a trailing comma", "// kept\n{\"addons\":[{\"id\":\"a@x\"},],}", 1},
        {"text after the value", R"({"addons":[{"id":"a@x"}]} garbage)", 1},
        {"cut short", R"({"addons":[{"id":"a@x"})", -1},
        {"empty", "", -1},
        {"not an object at the top", R"([{"addons":[]}])", -1},
        {"a string at the top", R"("addons")", -1},
        {"UTF-16", std::string("\xFF\xFE{\0}\0", 6), -1},
        {"a mark alone", "\xEF\xBB\xBF", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto addons = ParseAddons(BytesOf(c.file));
        if (c.count < 0) {
            EXPECT_FALSE(addons);
        } else {
            ASSERT_TRUE(addons);
            // The cast keeps the comparison signed, since count is an int to leave room for -1.
            EXPECT_EQ(static_cast<int>(addons->size()), c.count);
        }
    }
}

// The rule is a list of accepted names compared whole and with exact case. A different capital, a
// trailing space, a longer name or a location not on the list is therefore not taken.
TEST(FirefoxAddons, LocationsTaken) {
    struct Case {
        const wchar_t* location;
        bool taken;
    } cases[] = {
        {L"app-profile", true},          {L"app-system-user", true},     {L"winreg-app-user", true},
        {L"winreg-app-global", true},    {L"app-global", true},          {L"app-builtin", false},
        {L"app-builtin-addons", false},  {L"app-system-defaults", false}, {L"app-system-addons", false},
        {L"app-system-profile", false},  {L"app-temporary", false},      {L"", false},
        {L"App-Profile", false},         {L"app-profile ", false},       {L"app-profile-x", false},
        {L"something-new", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsTakenLocation(c.location), c.taken) << c.location;
}

TEST(FirefoxAddons, OnlyExtensionsWithAPathAreTaken) {
    // The first row is accepted, and each refused row differs from it in a single field, so a
    // failure names the condition that broke. The last row changes active and byPolicy, which must
    // not affect the answer.
    struct Case {
        Addon addon;
        bool taken;
    } cases[] = {
        {{.id = L"a@x", .type = L"extension", .location = L"app-profile", .path = L"C:\\a.xpi"}, true},
        {{.id = L"a@x", .type = L"theme", .location = L"app-profile", .path = L"C:\\a.xpi"}, false},
        {{.id = L"a@x", .type = L"dictionary", .location = L"app-profile", .path = L"C:\\a.xpi"}, false},
        {{.id = L"a@x", .type = L"locale", .location = L"app-profile", .path = L"C:\\a.xpi"}, false},
        {{.id = L"a@x", .type = L"Extension", .location = L"app-profile", .path = L"C:\\a.xpi"}, false},
        {{.id = L"a@x", .type = L"extension", .location = L"app-builtin", .path = L"C:\\a.xpi"}, false},
        {{.id = L"a@x", .type = L"extension", .location = L"app-profile", .path = L""}, false},
        // Disabled or installed by a policy is still listed: what to do with them is the caller's.
        {{.id = L"a@x", .type = L"extension", .location = L"app-profile", .path = L"C:\\a.xpi", .active = false,
          .byPolicy = true},
         true},
    };
    for (const auto& c : cases) {
        // The type, location and path are printed because the rows carry no label and share the
        // same id.
        EXPECT_EQ(IsTaken(c.addon), c.taken) << c.addon.type << L" " << c.addon.location << L" " << c.addon.path;
    }
}
