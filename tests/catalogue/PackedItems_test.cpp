/*
 * Checks PackedItems::Pick, which reads the wanted items of an archive straight from its bytes in
 * memory. Each test builds an archive with ZipWriter, picks with a filter, and looks the results
 * up by name through Find. The rules match those of unpacking into an empty folder: leaf names
 * decide, the first of equal names stays, and a damaged item matters only if it would be kept.
 */
#include "catalogue/PackedItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ZipWriter.h"

namespace {

const wchar_t kManifests[] = L";install.rdf;chrome.manifest;";

// Find returns a null pointer for a name that was not picked. This turns it into a visible text,
// so a failed comparison prints instead of crashing.
std::string Text(const std::vector<std::uint8_t>* bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
}

// The items an unpacking into an empty folder would write: the filter's
// names by their last part, whatever folder they sit in.
TEST(PackedItems, PicksTheListedItemsByTheirLeafNames) {
    ZipWriter zip;
    // A folder bearing a listed name comes first and must not take the place of the file that
    // follows.
    zip.AddFolder("install.rdf/");
    zip.Add("chrome/content/overlay.xul", "<overlay/>");
    zip.Add("META-INF/Install.RDF", "<rdf/>");
    zip.AddStreamed("chrome.manifest", "content bar chrome/content/", false);
    zip.Add("chrome/icon.png", "png");
    const auto archive = zip.Finish();

    const auto picked = PackedItems::Pick(archive, kManifests);
    ASSERT_TRUE(picked);
    EXPECT_EQ(Text(picked->Find(L"install.rdf")), "<rdf/>");
    EXPECT_EQ(Text(picked->Find(L"INSTALL.rdf")), "<rdf/>");
    EXPECT_EQ(Text(picked->Find(L"chrome.manifest")), "content bar chrome/content/");
    EXPECT_EQ(picked->Find(L"icon.png"), nullptr);     // not asked for
    EXPECT_EQ(picked->Find(L"overlay.xul"), nullptr);  // not asked for

    // A name listed twice in the filter does no harm and still gives one item.
    const auto icon = PackedItems::Pick(archive, L";icon.png;icon.png;");
    ASSERT_TRUE(icon);
    EXPECT_EQ(Text(icon->Find(L"icon.png")), "png");
    EXPECT_EQ(icon->Find(L"install.rdf"), nullptr);
}

TEST(PackedItems, OfNamesDifferingOnlyInCaseTheFirstStays) {
    ZipWriter zip;
    zip.Add("a/INSTALL.RDF", "first");
    zip.Add("install.rdf", "second");
    const auto picked = PackedItems::Pick(zip.Finish(), kManifests);
    ASSERT_TRUE(picked);
    EXPECT_EQ(Text(picked->Find(L"install.rdf")), "first");
}

TEST(PackedItems, NamesThatNameNoPlainFileAreNeverPicked) {
    ZipWriter zip;
    // The first name occurs as text in the filter yet is no single entry. Windows drops a closing
    // dot or space when it creates a file, so those names must not pass for the listed ones.
    for (const char* name : {"install.rdf;chrome.manifest", "install.rdf.", "con", "a/..", "chrome.manifest "}) {
        zip.Add(name, "x");
    }
    const auto picked = PackedItems::Pick(zip.Finish(), L";install.rdf;chrome.manifest;con;..;");
    ASSERT_TRUE(picked);
    for (const wchar_t* name : {L"install.rdf", L"chrome.manifest", L"con", L".."}) {
        EXPECT_EQ(picked->Find(name), nullptr);
    }
}

// A damaged item spoils the archive only where an unpacking would have
// written it: not when it was not asked for, nor when an earlier item of its
// name was kept.
TEST(PackedItems, OnlyADamagedItemThatIsKeptSpoilsTheArchive) {
    // Builds an archive whose last item has a wrong CRC in both headers, so the headers agree and
    // only the data is at fault. With earlierTwin, a good item of the same name comes first and is
    // the one to be kept.
    auto build = [](const char* damagedName, bool earlierTwin) {
        ZipWriter zip;
        if (earlierTwin) zip.Add(damagedName, "good");
        zip.Add("chrome.manifest", "content");
        const std::size_t damaged = zip.Add(damagedName, "damaged");
        zip[damaged].local.crc ^= 1;
        zip[damaged].central.crc ^= 1;
        return zip.Finish();
    };
    EXPECT_FALSE(PackedItems::Pick(build("install.rdf", false), kManifests));
    const auto unlisted = PackedItems::Pick(build("readme.txt", false), kManifests);
    ASSERT_TRUE(unlisted);
    EXPECT_EQ(Text(unlisted->Find(L"chrome.manifest")), "content");
    const auto twin = PackedItems::Pick(build("install.rdf", true), kManifests);
    ASSERT_TRUE(twin);
    EXPECT_EQ(Text(twin->Find(L"install.rdf")), "good");
}

TEST(PackedItems, NoArchiveGivesNothing) {
    const std::string notZip = "not an archive at all";
    const std::vector<std::uint8_t> bytes(notZip.begin(), notZip.end());
    EXPECT_FALSE(PackedItems::Pick(bytes, kManifests));
    EXPECT_FALSE(PackedItems::Pick({}, kManifests));
    // An archive without items is still an archive: Pick gives a result, and Find has nothing in
    // it. Bytes that are no archive give no result at all.
    const auto empty = PackedItems::Pick(ZipWriter().Finish(), kManifests);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Find(L"install.rdf"), nullptr);
}

}  // namespace
