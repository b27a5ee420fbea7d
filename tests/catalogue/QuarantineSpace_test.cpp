/*
 * Checks the arithmetic that decides, before a removal, whether the quarantines have room for what
 * it would save. What was found of an action (records, name characters, data and files) becomes an
 * estimate in bytes; the estimates for each quarantine are held against the free space of its
 * volume, and a shortage is put into words. The tests compare the estimate with the real size of
 * the written records, and cover sums that would overflow, quarantines sharing a volume, and
 * rounding in the messages.
 */
#include "catalogue/QuarantineSpace.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "catalogue/FileCopy.h"
#include "catalogue/QuarantineManifest.h"
#include "catalogue/RegistryCopy.h"

using namespace Quarantine;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// Sample hash text. Its 64 characters add to the sizes of the manifest and the file records; no
// test here computes a hash.
const std::string kHash = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

PlanAction Make(PlanActionType type, PlanRoot root, std::wstring path, std::wstring name = {}) {
    PlanAction a;
    a.type = type;
    a.root = root;
    a.path = std::move(path);
    a.name = std::move(name);
    return a;
}

// What the sizing finds of a key: every key and value, their names and data.
void Count(const RegistryKeyCopy& key, Found& found) {
    // One record for the key itself and one for each value; the recursion below adds the subkeys.
    // A key with two values and one empty subkey gives 3 + 1 = 4 records.
    found.records += 1 + key.values.size();
    found.nameChars += key.name.size();
    for (const RegistryValueCopy& value : key.values) {
        found.nameChars += value.name.size();
        found.dataBytes += value.bytes.size();
    }
    for (const RegistryKeyCopy& subkey : key.subkeys) Count(subkey, found);
}

// The manifest's growth by one more action of an entry.
std::uint64_t ManifestShare(const PlanAction& action) {
    Manifest m;
    m.runId = MakeRunId({2026, 12, 18, 7, 24, 35, 123}, 0x1f3c);
    // The entry exists before the first measurement, so its own text cancels out and the
    // difference is the cost of the action alone.
    m.entries.push_back({L"{id}", ttIE, L"Toolbar", {}});
    const std::size_t before = WriteManifest(m).size();
    // The saved copy's name, size and hash are part of the action's lines, so they have to be in
    // the measurement.
    m.entries[0].actions.push_back({action, Saved{SavedName(0, 0, action.type), 123456789, kHash}});
    return WriteManifest(m).size() - before;
}

RegistryKeyCopy Key(const std::wstring& name, std::size_t values, std::size_t dataBytes) {
    RegistryKeyCopy key;
    key.name = name;
    for (std::size_t i = 0; i < values; ++i) {
        key.values.push_back({L"Value name " + std::to_wstring(i), 3, std::vector<std::uint8_t>(dataBytes, 0xab)});
    }
    return key;
}

// The estimate of an action never falls short of what its save writes: the
// copy's record, the files it copies and its lines in the manifest.
TEST(QuarantineSpace, AnActionsEstimateCoversWhatItsSaveWrites) {
    const std::wstring longPath = L"C:\\Program Files\\" + std::wstring(2000, L'p');
    // Each case fills either registry or files, as an action saves a registry key or value, or
    // something on disk. The loop adds up whichever is present.
    struct Case {
        const char* what;
        PlanAction action;
        std::optional<RegistryCopy> registry;
        std::optional<FileCopy> files;
    };
    std::vector<Case> cases;
    {
        // Mixes many small values, a few large ones, a long key name and an empty nested key.
        // Counted, that is 41 + 201 + 3 + 1 = 246 records and 12000 + 1600 + 131072 = 144672 bytes
        // of data.
        RegistryCopy copy{PlanRoot::machine, true, L"SOFTWARE\\Vendor\\Toolbar", std::nullopt, Key(L"", 40, 300)};
        copy.key.subkeys = {Key(L"Settings", 200, 8), Key(std::wstring(255, L'k'), 2, 64 * 1024)};
        copy.key.subkeys[0].subkeys = {Key(L"Deeper", 0, 0)};
        cases.push_back({"a key with values and subkeys", Make(PlanActionType::deleteKey, PlanRoot::machine, copy.path),
                         copy, std::nullopt});
    }
    {
        // With a value name set the copy is of that one value, so the key holds nothing else. The
        // name outweighs its ten bytes of data by far, which tests the share for names.
        RegistryCopy copy{
            PlanRoot::user, false, L"Software\\Microsoft\\Internet Explorer\\Toolbar", std::wstring(16383, L'v'), {}};
        copy.key.values = {{std::wstring(16383, L'v'), 1, std::vector<std::uint8_t>(10, 1)}};
        cases.push_back({"one value with the longest name",
                         Make(PlanActionType::deleteValue, PlanRoot::user, copy.path, *copy.valueName), copy,
                         std::nullopt});
    }
    {
        // The first item is the folder itself, with an empty relative path; the others are named
        // relative to it.
        FileCopy copy{L"C:\\Program Files\\Toolbar", {{SavedItemKind::folder, L"", 16, 0, "", L"", L""}}};
        // Sizes run from 0 to 299 * 977 = 292123 bytes, so an empty file and many partly filled
        // clusters are included.
        for (int i = 0; i < 300; ++i) {
            copy.items.push_back({SavedItemKind::file, L"file " + std::to_wstring(i) + L".dll", 32,
                                  static_cast<std::uint64_t>(i) * 977, kHash, L"e0-a0-" + std::to_wstring(i), L""});
        }
        // A link is saved as a record with its target and without content, so the length of the
        // target is what it costs.
        copy.items.push_back(
            {SavedItemKind::link, L"link", 1024, 0, "", L"", L"C:\\Windows\\" + std::wstring(300, L't')});
        cases.push_back({"a folder of many files and a link",
                         Make(PlanActionType::deleteFolder, PlanRoot::none, copy.path), std::nullopt, copy});
    }
    {
        // No content at all: the long path, which appears in the action as well as in the copy's
        // record, makes up most of what is written.
        FileCopy copy{longPath, {{SavedItemKind::file, L"", 32, 0, kHash, L"e0-a0-0", L""}}};
        cases.push_back({"an empty file under a long path", Make(PlanActionType::deleteFile, PlanRoot::none, longPath),
                         std::nullopt, copy});
    }
    {
        PlanAction edit = Make(PlanActionType::editFile, PlanRoot::none, L"C:\\Users\\a\\Secure Preferences");
        edit.hash = kHash;
        edit.userRights = true;
        // The members to edit are stored with the action, so they make its share of the manifest
        // larger.
        edit.members = {{false, L"extensions.settings." + std::wstring(32, L'a'), L""},
                        {true, L"extensions.external_uninstalls", std::wstring(32, L'a')}};
        FileCopy copy{edit.path, {{SavedItemKind::file, L"", 32, 5u << 20, kHash, L"e0-a0-0", L""}}};
        cases.push_back({"a settings file to edit", edit, std::nullopt, copy});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Found found;
        // Begins with the manifest's share; the copy's record and the clusters of its files are
        // added below.
        std::uint64_t written = ManifestShare(c.action);
        if (c.registry) {
            Count(c.registry->key, found);
            written += WriteRegistryCopy(*c.registry).size();
        }
        if (c.files) {
            for (const SavedItem& item : c.files->items) {
                ++found.records;
                found.nameChars += item.relative.size() + item.linkTarget.size();
                // Folders and links need a record but no file of their own in the quarantine.
                if (item.kind != SavedItemKind::file) continue;
                ++found.files;
                found.fileBytes += item.size;
                // A copy takes whole clusters.
                written += (item.size + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
            }
            written += WriteFileCopy(*c.files).size();
        }
        const std::uint64_t estimate = SaveBytes(c.action, found);
        EXPECT_GE(estimate, written);
        // An estimate, not a refusal of everything: within a few times what is written.
        EXPECT_LE(estimate, 4 * written + 4 * kClusterBytes);
    }
}

TEST(QuarantineSpace, NothingFoundIsStillAnActionOfTheManifest) {
    const PlanAction action = Make(PlanActionType::deleteKey, PlanRoot::user, L"Software\\Gone");
    // Even when the key is already gone the action is listed in the manifest, so the estimate must
    // not be zero.
    EXPECT_GE(SaveBytes(action, {}), ManifestShare(action));
}

TEST(QuarantineSpace, SizesBeyondAnyVolumeSaturateInsteadOfWrapping) {
    const PlanAction action = Make(PlanActionType::deleteFolder, PlanRoot::none, L"C:\\x");
    // Each row puts a huge number into different fields. The last, 2 to the power of 63, still
    // fits in 64 bits by itself, so it shows that what the estimate adds on top must saturate too.
    for (const Found& found : {Found{kMax, 0, 0, 0, 0}, Found{1, kMax, 1, 0, 0}, Found{0, 0, kMax, kMax, kMax},
                               Found{0, 0, 0, 0, kMax / 2 + 1}}) {
        EXPECT_EQ(SaveBytes(action, found), kMax);
    }
    // Plain addition would wrap round to 0 here, and a removal far too large would seem to fit.
    EXPECT_EQ(AddBytes(kMax - 1, 2), kMax);
    // Lands exactly on the maximum without overflowing; the line above reaches the same result by
    // saturating.
    EXPECT_EQ(AddBytes(kMax - 2, 2), kMax);
    EXPECT_EQ(AddBytes(2, 3), 5u);
}

TEST(QuarantineSpace, AQuarantineWithoutRoomIsNamedWithWhatItNeedsAndHas) {
    // The margin is added to each quarantine that saves something. Saving m bytes therefore needs
    // 2 * m: exactly that much free is enough, and one byte less is a shortage.
    const std::uint64_t m = kManifestMargin;
    struct Case {
        const char* what;
        // Each room gives the place, its folder, its volume, the free bytes and the bytes to save.
        // Unknown free space raises no shortage, a room with nothing to save needs no margin, and
        // volumes are matched without regard to case.
        std::vector<Room> rooms;
        // Rooms on one volume are added up: two that save 2 * m each need 3 * m + 3 * m = 6 * m,
        // so 5 * m free is too little although either would fit alone. Both are then named, each
        // with the total for the volume.
        std::vector<Shortage> shortages;
    } cases[] = {
        {"room to spare", {{Place::user, L"U", L"C:\\", 10 * m, 1000}}, {}},
        {"exactly the room needed", {{Place::user, L"U", L"C:\\", 2 * m, m}}, {}},
        {"one byte short", {{Place::user, L"U", L"C:\\", 2 * m - 1, m}}, {{Place::user, L"U", 2 * m, 2 * m - 1}}},
        {"free space not known", {{Place::machine, L"M", L"C:\\", std::nullopt, 5 * m}}, {}},
        {"nothing to save, no space at all", {{Place::user, L"U", L"C:\\", 0, 0}}, {}},
        {"each fits alone, not both on one volume",
         {{Place::user, L"U", L"C:\\", 5 * m, 2 * m}, {Place::machine, L"M", L"c:\\", 5 * m, 2 * m}},
         {{Place::user, L"U", 6 * m, 5 * m}, {Place::machine, L"M", 6 * m, 5 * m}}},
        {"each fits on its own volume",
         {{Place::user, L"U", L"C:\\", 5 * m, 2 * m}, {Place::machine, L"M", L"D:\\", 5 * m, 2 * m}},
         {}},
        {"volumes not known are not added up",
         {{Place::user, L"U", L"", 5 * m, 2 * m}, {Place::machine, L"M", L"", 5 * m, 2 * m}},
         {}},
        {"the other quarantine saves nothing",
         {{Place::user, L"U", L"C:\\", 3 * m, 2 * m}, {Place::machine, L"M", L"C:\\", 5 * m, 0}},
         {}},
        {"only the full volume is named",
         {{Place::user, L"U", L"C:\\", m, 2 * m}, {Place::machine, L"M", L"D:\\", 100 * m, m}},
         {{Place::user, L"U", 3 * m, m}}},
        {"more than any volume holds",
         {{Place::machine, L"M", L"C:\\", kMax - 1, kMax}},
         {{Place::machine, L"M", kMax, kMax - 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shortages(c.rooms), c.shortages) << c.what;
    }
}

TEST(QuarantineSpace, TheMessagesGiveTheFolderAndTheSizes) {
    // 3u << 20 is 3145728 bytes, exactly 3 MB, so rounding up leaves it at 3, while the 1000 free
    // bytes round down to 0.
    const Shortage user{Place::user, L"C:\\Users\\a\\AppData\\Local\\Quillmere\\Quarantine", 3u << 20, 1000};
    EXPECT_EQ(ShortageText(user),
              L"not enough free space in the quarantine C:\\Users\\a\\AppData\\Local\\Quillmere\\Quarantine: the "
              L"removal would save about 3145728 bytes there, 1000 bytes are free");

    const std::wstring pattern = L"about %needed MB needed, %free MB free";
    // One byte over 7 MB is shown as 8 needed, and five bytes over 2 MB as 2 free.
    const Shortage machine{Place::machine, L"M", (7u << 20) + 1, (2u << 20) + 5};
    struct Case {
        std::vector<Shortage> shortages;
        std::wstring text;
    } cases[] = {
        // Needed rounds up, free down: never more room shown than there is.
        {{user}, L"about 3 MB needed, 0 MB free"},
        {{machine}, L"about 8 MB needed, 2 MB free"},
        // The larger shortage of two.
        {{user, machine}, L"about 8 MB needed, 2 MB free"},
        {{machine, user}, L"about 8 MB needed, 2 MB free"},
    };
    for (const Case& c : cases) EXPECT_EQ(SpaceQuestion(pattern, c.shortages), c.text);
    // A pattern without placeholders comes back unchanged, so a text that leaves out the sizes
    // still works.
    EXPECT_EQ(SpaceQuestion(L"No room. Go on?", std::vector<Shortage>{user}), L"No room. Go on?");
}

}  // namespace
