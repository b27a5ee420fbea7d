// A profile written by the real Firefox ESR (tests/fixtures/firefox): its
// extensions.json, prefs.js and the add-ons' own packed files, read and edited
// by the pure core as the catalogue will.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "catalogue/FirefoxAddons.h"
#include "catalogue/FirefoxAddonsEdit.h"
#include "catalogue/FirefoxToolbar.h"
#include "catalogue/WebExtensionManifest.h"
#include "catalogue/ZipReader.h"
#include "support/AddonsEditOracle.h"
#include "system/XString.h"

using namespace FirefoxAddons;

namespace {

const std::filesystem::path kProfile =
    std::filesystem::path(QUILLMERE_TEST_FIXTURES) / "firefox" / "153" / "Profiles" / "quillmere.default-esr";

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the fixture's own add-ons are (their sources are in tests/fixtures/firefox-extensions).
struct Expected {
    const wchar_t* id;
    bool placed;        // its button on the toolbar
    bool searchOrHome;  // takes over the home page (and a search engine)
    bool newTab;
    bool toolbar;
};
const Expected kOwn[] = {
    {L"toolbar-button@quillmere.test", true, false, false, true},
    {L"{7E3A1C52-9B4D-4F60-A8E2-5D1C3B9F0A47}", true, false, false, true},
    {L"home-page@quillmere.test", false, true, false, true},
    {L"new-tab@quillmere.test", false, false, true, true},
    {L"plain@quillmere.test", false, false, false, false},
};

// The named item of a packed add-on, or nothing.
std::optional<std::vector<std::uint8_t>> ItemOf(const std::vector<std::uint8_t>& archive, const std::string& name) {
    const auto directory = ZipReader::ReadDirectory(archive);
    if (!directory) return std::nullopt;
    for (const auto& item : directory->items) {
        if (item.name != name) continue;
        auto extracted = ZipReader::Extract(archive, *directory, item);
        if (extracted.fault != ZipReader::Fault::None) return std::nullopt;
        return std::move(extracted.data);
    }
    return std::nullopt;
}

std::map<std::wstring, Addon> ById(const std::vector<Addon>& addons) {
    std::map<std::wstring, Addon> byId;
    for (const Addon& addon : addons) byId.emplace(addon.id, addon);
    return byId;
}

}  // namespace

TEST(FirefoxProfile, ExtensionsJsonOfTheRealBrowser) {
    const auto addons = ParseAddons(ReadFile(kProfile / "extensions.json"));
    ASSERT_TRUE(addons);
    const auto byId = ById(*addons);
    for (const Expected& own : kOwn) {
        SCOPED_TRACE(XString::ToUtf8(own.id));
        ASSERT_TRUE(byId.contains(own.id));
        const Addon& addon = byId.at(own.id);
        EXPECT_EQ(addon.type, L"extension");
        EXPECT_EQ(addon.location, L"app-profile");
        EXPECT_TRUE(addon.path.ends_with(L"/extensions/" + std::wstring(own.id) + L".xpi"));
        EXPECT_TRUE(addon.active);
        EXPECT_FALSE(addon.byPolicy);
        EXPECT_FALSE(addon.name.empty());
        EXPECT_TRUE(IsTaken(addon));
    }
    // Firefox's own add-ons and themes are listed too, and never taken.
    std::size_t own = 0;
    for (const Addon& addon : *addons) {
        if (addon.id.ends_with(L"@quillmere.test") || addon.id.starts_with(L"{7E3A")) {
            ++own;
            continue;
        }
        EXPECT_TRUE(addon.location.starts_with(L"app-builtin")) << XString::ToUtf8(addon.id);
        EXPECT_FALSE(IsTaken(addon)) << XString::ToUtf8(addon.id);
    }
    EXPECT_EQ(own, std::size(kOwn));
    EXPECT_GT(addons->size(), own);
}

// The add-ons' own manifests, translated as Firefox translated them: the
// names and descriptions it wrote to extensions.json are what the manifest
// and its messages give.
TEST(FirefoxProfile, ManifestsAgreeWithWhatFirefoxRecorded) {
    const auto addons = ParseAddons(ReadFile(kProfile / "extensions.json"));
    ASSERT_TRUE(addons);
    const auto byId = ById(*addons);
    const auto placed = PlacedWidgets(ReadFile(kProfile / "prefs.js"));
    ASSERT_TRUE(placed);
    for (const Expected& own : kOwn) {
        SCOPED_TRACE(XString::ToUtf8(own.id));
        const auto archive = ReadFile(kProfile / "extensions" / (XString::ToUtf8(own.id) + ".xpi"));
        const auto manifestFile = ItemOf(archive, "manifest.json");
        ASSERT_TRUE(manifestFile);
        auto manifest = ParseWebExtensionManifest(*manifestFile);
        ASSERT_TRUE(manifest);
        EXPECT_EQ(manifest->geckoId, own.id);
        if (const auto folder = MessagesFolder(*manifest)) {
            const auto messages = ItemOf(archive, "_locales/" + XString::ToUtf8(*folder) + "/messages.json");
            ASSERT_TRUE(messages);
            Localize(*manifest, *messages);
        }
        EXPECT_EQ(manifest->name, byId.at(own.id).name);
        EXPECT_EQ(manifest->description, byId.at(own.id).description);
        EXPECT_EQ(manifest->overridesSearchOrHome, own.searchOrHome);
        EXPECT_EQ(manifest->overridesNewTab, own.newTab);
        const std::wstring icon = ChooseWebExtensionIcon(manifest->icons);
        EXPECT_FALSE(icon.empty());
        EXPECT_TRUE(ItemOf(archive, XString::ToUtf8(icon))) << XString::ToUtf8(icon);

        const bool isPlaced = placed->contains(WidgetId(own.id));
        EXPECT_EQ(isPlaced, own.placed);
        EXPECT_EQ(IsToolbar({isPlaced, manifest->overridesSearchOrHome, manifest->overridesNewTab, manifest->name}),
                  own.toolbar);
    }
    // The toolbar button's icons are 16, 32, 48 and 96 pixels: 48 is shown.
    const auto archive = ReadFile(kProfile / "extensions" / "toolbar-button@quillmere.test.xpi");
    const auto manifest = ParseWebExtensionManifest(*ItemOf(archive, "manifest.json"));
    ASSERT_TRUE(manifest);
    EXPECT_EQ(ChooseWebExtensionIcon(manifest->icons), L"icons/icon48.png");
}

// Each add-on taken out of the real file: exactly its element goes, with its
// comma, and the rest reads back as before.
TEST(FirefoxProfile, RemovingEachAddOnFromTheRealFile) {
    const auto file = ReadFile(kProfile / "extensions.json");
    const auto addons = ParseAddons(file);
    ASSERT_TRUE(addons);
    for (const Addon& gone : *addons) {
        SCOPED_TRACE(XString::ToUtf8(gone.id));
        const std::string id = XString::ToUtf8(gone.id);
        const AddonsEdit edit = RemoveAddon(file, id);
        EXPECT_TRUE(edit.changed);
        auto expected = SettingsEditOracle::Parse(AddonsEditOracle::TextOf(file));
        ASSERT_TRUE(expected);
        AddonsEditOracle::Apply(*expected, id);
        const auto after = SettingsEditOracle::Parse(AddonsEditOracle::TextOf(edit.bytes));
        ASSERT_TRUE(after);
        EXPECT_TRUE(SettingsEditOracle::Same(*after, *expected));
        const auto left = ParseAddons(edit.bytes);
        ASSERT_TRUE(left);
        EXPECT_EQ(left->size(), addons->size() - 1);
        EXPECT_FALSE(ById(*left).contains(gone.id));
    }
}
