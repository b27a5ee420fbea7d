/*
 * Checks a reader of zip archives held in memory. ReadDirectory lists the items or refuses the
 * archive as a whole; Extract then takes the same bytes, that directory and one item, and returns
 * the data or a fault. Most archives come from ZipWriter, whose header fields a test can falsify
 * before Finish writes the bytes, while other tests patch finished bytes. The last test reads a
 * packed add-on from disk.
 */
#include "catalogue/ZipReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/ZipWriter.h"

using namespace ZipReader;

namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The same size and seed give the same bytes each time, so a test can call this once for the
// archive and again for the expected content.
std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(random() & 0xFF);
    return out;
}

// Zip numbers are little-endian. The top byte is widened to unsigned before its shift, since a
// byte of 0x80 or more would otherwise be shifted into the sign bit of an int.
std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Overwrites two bytes in place, low byte first. The archive keeps its length, so offsets worked
// out beforehand still hold.
void PatchU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Where the directory of a finished archive without a comment begins.
std::size_t DirectoryOffsetOf(const std::vector<std::uint8_t>& archive) { return ReadU32(archive, archive.size() - 6); }

// An archive of every kind of item the reader meets, and what each holds.
struct Sample {
    ZipWriter zip;
    // Runs parallel to the items of the archive: contents[i] is the unpacked content of item i.
    // The tests depend on this when they compare by index.
    std::vector<std::string> contents;

    // Mixes a folder, deflated and stored files, streamed ones of both methods and an empty file.
    // Passing false as the last argument stores the data instead of deflating it.
    Sample() {
        Add(zip.AddFolder("chrome/"), "");
        const std::string overlay = std::string(300, 'x') + "<overlay/>";
        Add(zip.Add("chrome/content/overlay.xul", overlay), overlay);
        Add(zip.Add("install.rdf", "<?xml version=\"1.0\"?>", false), "<?xml version=\"1.0\"?>");
        Add(zip.AddStreamed("defaults/prefs.js", "pref(\"a\", 1);\npref(\"a\", 1);\n"),
            "pref(\"a\", 1);\npref(\"a\", 1);\n");
        Add(zip.AddStreamed("noise.bin", Noise(200, 7), false), Noise(200, 7));
        Add(zip.Add("empty.txt", ""), "");
    }
    // Checks that the writer's index matches the place the content is about to take. The check
    // sits in a void function because gtest's ASSERT macros return from the function they are in,
    // which a constructor doesn't allow.
    void Add(std::size_t index, std::string content) {
        ASSERT_EQ(index, contents.size());
        contents.push_back(std::move(content));
    }
};

// --- The central directory ---------------------------------------------------

TEST(ZipReaderDirectory, ItemsInTheArchivesOrder) {
    Sample sample;
    const auto archive = sample.zip.Finish();
    const auto directory = ReadDirectory(archive);
    ASSERT_TRUE(directory);
    // Item data has to end before the central directory begins, so dataEnd is the limit for
    // Extract, not the size of the file.
    EXPECT_EQ(directory->dataEnd, DirectoryOffsetOf(archive));

    struct Expected {
        const char* name;
        bool folder;
        std::uint16_t method;
    } expected[] = {
        {"chrome/", true, kStored},          {"chrome/content/overlay.xul", false, kDeflated},
        {"install.rdf", false, kStored},     {"defaults/prefs.js", false, kDeflated},
        {"noise.bin", false, kStored},       {"empty.txt", false, kDeflated},
    };
    // Has to be an ASSERT: the loop below indexes both lists, and with fewer items it would read
    // past the end.
    ASSERT_EQ(directory->items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Item& item = directory->items[i];
        EXPECT_EQ(item.name, expected[i].name);
        EXPECT_EQ(item.IsFolder(), expected[i].folder) << item.name;
        EXPECT_EQ(item.method, expected[i].method) << item.name;
        // Size and CRC both describe the unpacked content, whatever the method.
        EXPECT_EQ(item.size, sample.contents[i].size()) << item.name;
        EXPECT_EQ(item.crc, ZipWriter::Crc32(sample.contents[i])) << item.name;
    }
}

TEST(ZipReaderDirectory, EmptyArchivesCommentsAndStubs) {
    ZipWriter empty;
    // A directory without records is valid: the result is an empty list, not a refusal.
    auto directory = ReadDirectory(empty.Finish());
    ASSERT_TRUE(directory);
    EXPECT_TRUE(directory->items.empty());

    // A comment may hold the end record's signature: the real record is the
    // one whose comment reaches the end.
    ZipWriter commented;
    commented.Add("a.txt", "a");
    // The signature and 18 zero bytes look like a complete 22-byte end record with an empty
    // comment, but four more bytes, "tail", follow it. The real record declares 4 + 18 + 4 = 26
    // bytes of comment and so reaches the end. The explicit length 4 and the fill constructor keep
    // the zero bytes in the string.
    commented.End().comment = std::string("PK\x05\x06", 4) + std::string(18, '\0') + "tail";
    directory = ReadDirectory(commented.Finish());
    ASSERT_TRUE(directory);
    ASSERT_EQ(directory->items.size(), 1u);
    EXPECT_EQ(directory->items[0].name, "a.txt");

    ZipWriter longest;
    longest.Add("a.txt", "a");
    // The comment length is a 16-bit field, so this is the longest there can be. It puts the start
    // of the 22-byte end record 65557 bytes before the end, the farthest back a search has to
    // look.
    longest.End().comment = std::string(0xFFFF, 'c');
    directory = ReadDirectory(longest.Finish());
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->items.size(), 1u);

    // Bytes appended after the end record, as some downloads get them.
    ZipWriter padded;
    padded.Add("a.txt", "a");
    auto bytes = padded.Finish();
    // The end record has no comment, yet 100 bytes follow it, so a record that stops short of the
    // end must be accepted too.
    bytes.insert(bytes.end(), 100, '\0');
    directory = ReadDirectory(bytes);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->items.size(), 1u);

    // Self-extracting archives: offsets count from the start of the file.
    ZipWriter stub;
    stub.prefix = "MZ" + std::string(500, '\0');
    stub.Add("a.txt", "stubbed");
    const auto archive = stub.Finish();
    directory = ReadDirectory(archive);
    ASSERT_TRUE(directory);
    // Listing the items would only prove the directory offset. Extracting one also proves that its
    // local header is found behind the 502 bytes of stub.
    EXPECT_EQ(Text(Extract(archive, *directory, directory->items[0]).data), "stubbed");
}

TEST(ZipReaderDirectory, NamesAsUtf8) {
    ZipWriter zip;
    zip.Add("caf\x82/\x84rger.txt", "old tools: code page 437");
    // Clearing the flags removes the mark for UTF-8, so the bytes of the name are read as code
    // page 437, where 0x82 is é and 0x84 is ä.
    zip[0].local.flags = zip[0].central.flags = 0;
    zip.Add("caf\xC3\xA9/\xC3\xA4rger.txt", "flagged UTF-8");
    zip.Add("bad\xFF.txt", "flagged but not UTF-8: passed on as it is");
    // Code page 437 has box-drawing characters here, which take three bytes in UTF-8: 0xC9 is
    // U+2554 and becomes E2 95 94. A conversion that allowed for two bytes at most would fail on
    // them.
    zip.Add("box\xC9\xCD\xBB.txt", "no flag");
    zip[3].local.flags = zip[3].central.flags = 0;
    const auto directory = ReadDirectory(zip.Finish());
    ASSERT_TRUE(directory);
    ASSERT_EQ(directory->items.size(), 4u);
    // Two different byte strings end up as the same name. Both items stay in the list: equal names
    // are neither merged nor refused.
    EXPECT_EQ(directory->items[0].name, "caf\xC3\xA9/\xC3\xA4rger.txt");
    EXPECT_EQ(directory->items[1].name, "caf\xC3\xA9/\xC3\xA4rger.txt");
    EXPECT_EQ(directory->items[2].name, "bad\xFF.txt");
    EXPECT_EQ(directory->items[3].name, "box\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97.txt");  // three-byte forms
}

TEST(ZipReaderDirectory, RefusedWhenItCannotBeBelieved) {
    using Change = std::function<void(ZipWriter&)>;
    // Each change falsifies the end record only; the items and their directory records stay sound.
    // Any one contradiction is enough to refuse the whole archive.
    struct Case {
        const char* what;
        Change change;
    } cases[] = {
        {"one record too many", [](ZipWriter& z) { z.End().records = z.End().recordsOnDisk = 3; }},
        {"one record too few", [](ZipWriter& z) { z.End().records = z.End().recordsOnDisk = 1; }},
        {"counts disagree", [](ZipWriter& z) { z.End().recordsOnDisk = 1; }},
        {"second disk", [](ZipWriter& z) { z.End().disk = 1; }},
        {"directory on another disk", [](ZipWriter& z) { z.End().directoryDisk = 1; }},
        {"directory size too big", [](ZipWriter& z) { z.End().directorySize = 1000; }},
        {"directory size too small", [](ZipWriter& z) { z.End().directorySize = 50; }},
        {"directory size huge", [](ZipWriter& z) { z.End().directorySize = 0xFFFFFFFF; }},
        {"directory offset past the end", [](ZipWriter& z) { z.End().directoryOffset = 0x7FFFFFFF; }},
        {"directory offset a little off", [](ZipWriter& z) { z.End().directoryOffset = 1; }},
        {"zip64 locator", [](ZipWriter& z) { z.End().zip64Locator = true; }},
        {"comment longer than the file", [](ZipWriter& z) { z.End().commentLength = 5; }},
    };
    for (const auto& c : cases) {
        // A fresh writer for each case keeps one lie from carrying over into the next. The archive
        // has two records, so counts of 3 and 1 are both wrong, and its directory takes 2 * 46 +
        // 11 + 10 = 113 bytes, between the false sizes 50 and 1000.
        ZipWriter zip;
        zip.Add("a/first.txt", "first");
        zip.Add("second.txt", "second", false);
        const auto sound = zip.Finish();
        // Shows that the archive is accepted before the change, so the refusal afterwards can only
        // come from that change.
        ASSERT_TRUE(ReadDirectory(sound)) << c.what;
        c.change(zip);
        EXPECT_FALSE(ReadDirectory(zip.Finish())) << c.what;
    }

    // A stub put before an archive whose offsets were not moved along.
    ZipWriter stubbed;
    stubbed.Add("a.txt", "a");
    // Measured before the stub is added. With "MZ" in front the directory lies two bytes further
    // on, so this offset no longer points at a record signature.
    const std::size_t unmoved = DirectoryOffsetOf(stubbed.Finish());
    stubbed.prefix = "MZ";
    stubbed.End().directoryOffset = static_cast<std::uint32_t>(unmoved);
    EXPECT_FALSE(ReadDirectory(stubbed.Finish()));
}

// A directory record is 46 fixed bytes, then name, extra field and comment, whose lengths stand at
// offsets 28, 30 and 32. The next record starts right after them, so one false length either runs
// out of the directory or misplaces the next signature.
TEST(ZipReaderDirectory, RecordsThatRunPastTheDirectory) {
    ZipWriter zip;
    zip.Add("first.txt", "first");
    zip.Add("second.txt", "second");
    const auto sound = zip.Finish();
    const std::size_t directory = DirectoryOffsetOf(sound);
    const std::size_t second = directory + 46 + 9;  // after the first record and its name

    // The second name has 10 letters and ends the directory, so a length of 11, or an extra field
    // of 1, is already one byte too many. With 8 instead of 9 for the first name, the second
    // record is looked for one byte early, on the last letter of "first.txt".
    struct Case {
        const char* what;
        std::size_t at;
        std::uint16_t value;
    } cases[] = {
        {"first name too long", directory + 28, 200},
        {"second name too long", second + 28, 11},
        {"extra field too long", second + 30, 1},
        {"comment too long", second + 32, 0xFFFF},
        {"first name too short", directory + 28, 8},
        {"record signature", second, 0x4b51},
    };
    for (const auto& c : cases) {
        // Patched on a copy, so the end record keeps the true count, size and offset, and only the
        // record itself is at fault.
        auto archive = sound;
        PatchU16(archive, c.at, c.value);
        EXPECT_FALSE(ReadDirectory(archive)) << c.what;
    }
}

TEST(ZipReaderDirectory, NotAZipAndEveryTruncation) {
    EXPECT_FALSE(ReadDirectory({}));
    const std::string text = "<?xml version=\"1.0\"?><RDF/>";
    EXPECT_FALSE(ReadDirectory(std::vector<std::uint8_t>(text.begin(), text.end())));
    const std::vector<std::uint8_t> zeros(4096, 0);
    EXPECT_FALSE(ReadDirectory(zeros));

    // With a comment, a cut can also fall after the end record, which then declares more comment
    // than is left. Bytes too many at the end are accepted, but missing ones are not.
    for (bool commented : {false, true}) {
        Sample sample;
        if (commented) sample.zip.End().comment = "a comment";
        const auto archive = sample.zip.Finish();
        ASSERT_TRUE(ReadDirectory(archive));
        // Covers each shorter length from 0 up to one byte less than the whole.
        for (std::size_t length = 0; length < archive.size(); ++length) {
            EXPECT_FALSE(ReadDirectory(Bytes(archive.data(), length))) << length << (commented ? " commented" : "");
        }
    }
}

// --- Item data ---------------------------------------------------------------

TEST(ZipReaderExtract, EveryKindOfItemComesBackWhole) {
    Sample sample;
    const auto archive = sample.zip.Finish();
    const auto directory = ReadDirectory(archive);
    ASSERT_TRUE(directory);
    for (std::size_t i = 0; i < directory->items.size(); ++i) {
        const Extracted extracted = Extract(archive, *directory, directory->items[i]);
        // The folder and the empty file give no bytes and no fault, so empty data alone is no sign
        // of failure; the fault has to be looked at.
        EXPECT_EQ(extracted.fault, Fault::None) << directory->items[i].name;
        EXPECT_EQ(Text(extracted.data), sample.contents[i]) << directory->items[i].name;
    }
}

TEST(ZipReaderExtract, LargeAndIncompressibleItems) {
    // Three MiB of one letter unpack to far more than their packed size, while the noise hardly
    // shrinks at all. Together they try both extremes of output against input.
    const std::string repetitive(3 << 20, 'r');
    const std::string noise = Noise(300000, 11);
    ZipWriter zip;
    zip.Add("repetitive", repetitive);
    zip.Add("noise", noise);
    zip.Add("noise.stored", noise, false);
    const auto archive = zip.Finish();
    const auto directory = ReadDirectory(archive);
    ASSERT_TRUE(directory);
    for (std::size_t i = 0; i < 3; ++i) {
        const Extracted extracted = Extract(archive, *directory, directory->items[i]);
        EXPECT_EQ(extracted.fault, Fault::None) << i;
        // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both strings on
        // failure, here up to megabytes of them.
        EXPECT_TRUE(Text(extracted.data) == (i == 0 ? repetitive : noise)) << i;
    }
}

TEST(ZipReaderExtract, ItemsThatLie) {
    using Entry = ZipWriter::Entry;
    using Change = std::function<void(Entry&)>;
    // Makes the same edit in the local and the central header. If only one were changed, Extract
    // would stop at BadLocalHeader and never reach the check the case is about. The edit is
    // captured by value because the returned lambda outlives the argument.
    auto both = [](auto field) {
        return [field](Entry& e) {
            field(e.local);
            field(e.central);
        };
    };
    // Says how the item is packed, what is falsified and which fault must come of it. Declared
    // values count by themselves: a size of kMaxItemSize + 1 gives TooLarge although the real
    // content is only 219 bytes.
    struct Case {
        const char* what;
        bool deflate;
        Change change;
        Fault fault;
    } cases[] = {
        {"wrong CRC, stored", false, both([](ZipWriter::Header& h) { h.crc ^= 1; }), Fault::CrcMismatch},
        {"wrong CRC, deflated", true, both([](ZipWriter::Header& h) { h.crc ^= 0x80000000; }), Fault::CrcMismatch},
        {"wrong CRC, streamed", true,
         [](Entry& e) {
             // For a streamed item the local header may hold 0 as its CRC, so the two headers are
             // allowed to differ here. The false value in the directory must then be caught by
             // comparing it with the CRC of the data itself.
             e.central.crc ^= 1;
             e.local.crc = 0;
             // Assignment runs from right to left: the central flags gain the bit first, then the
             // local flags become a copy of them.
             e.local.flags = e.central.flags |= ZipWriter::kFlagDataDescriptor;
             e.descriptor = true;
         },
         Fault::CrcMismatch},
        {"headers disagree on the CRC", true, [](Entry& e) { e.central.crc ^= 1; }, Fault::BadLocalHeader},
        {"headers disagree on the size", false, [](Entry& e) { e.local.size += 1; }, Fault::BadLocalHeader},
        {"headers disagree on the method", false, [](Entry& e) { e.local.method = ZipWriter::kDeflated; },
         Fault::BadLocalHeader},
        {"only the local header encrypted", false, [](Entry& e) { e.local.flags |= ZipWriter::kFlagEncrypted; },
         Fault::BadLocalHeader},
        {"local header offset inside the data", false, [](Entry& e) { e.localHeaderOffset = 4; },
         Fault::BadLocalHeader},
        {"local header offset in the directory", false, [](Entry& e) { e.localHeaderOffset = 200; },
         Fault::BadLocalHeader},
        {"local header offset past the end", false, [](Entry& e) { e.localHeaderOffset = 0x7FFFFFF0; },
         Fault::BadLocalHeader},
        {"encrypted", false, both([](ZipWriter::Header& h) { h.flags |= ZipWriter::kFlagEncrypted; }),
         Fault::Encrypted},
        {"strong encryption", false, both([](ZipWriter::Header& h) { h.flags |= 0x40; }), Fault::Encrypted},
        {"zip64 sizes", true, both([](ZipWriter::Header& h) { h.size = 0xFFFFFFFF; }), Fault::Zip64},
        {"zip64 offset", true, [](Entry& e) { e.localHeaderOffset = 0xFFFFFFFF; }, Fault::Zip64},
        {"bzip2", true, both([](ZipWriter::Header& h) { h.method = 12; }), Fault::UnsupportedMethod},
        {"above the size limit", true, both([](ZipWriter::Header& h) { h.size = kMaxItemSize + 1; }),
         Fault::TooLarge},
        {"stored sizes differ", false, both([](ZipWriter::Header& h) { h.size += 1; }), Fault::SizeMismatch},
        {"inflates to more than its size", true, both([](ZipWriter::Header& h) { h.size -= 1; }),
         Fault::SizeMismatch},
        {"inflates to less than its size", true, both([](ZipWriter::Header& h) { h.size += 1; }),
         Fault::SizeMismatch},
        {"compressed size cuts the stream", true, both([](ZipWriter::Header& h) { h.compressedSize -= 1; }),
         Fault::SizeMismatch},
        {"compressed size runs on after the stream", true,
         both([](ZipWriter::Header& h) { h.compressedSize += 1; }), Fault::SizeMismatch},
        {"compressed size into the directory", false,
         both([](ZipWriter::Header& h) { h.compressedSize = h.size = 500; }), Fault::OutOfBounds},
        {"compressed size past the end", true, both([](ZipWriter::Header& h) { h.compressedSize = 0x7FFFFFFF; }),
         Fault::OutOfBounds},
        {"reserved deflate block", true, [](Entry& e) { e.data[0] = 0xFF; }, Fault::BadData},
    };
    for (const auto& c : cases) {
        ZipWriter zip;
        zip.Add("before.txt", "before", false);
        // The content is 100 + 19 + 100 = 219 bytes. A deflated item that declares 218 or 220 is a
        // SizeMismatch either way, and so is a stored one whose size differs from its compressed
        // size.
        zip.Add("liar.txt", std::string(100, 'l') + "the item under test" + std::string(100, 'l'), c.deflate);
        zip.Add("after.txt", "after");
        // Must come before Finish, which writes the falsified fields into the bytes.
        c.change(zip[1]);
        const auto archive = zip.Finish();
        const auto directory = ReadDirectory(archive);
        // The directory has to be readable in spite of the lie: faults of a single item are
        // Extract's to report and don't cost the whole archive.
        ASSERT_TRUE(directory) << c.what;
        const Extracted liar = Extract(archive, *directory, directory->items[1]);
        EXPECT_EQ(liar.fault, c.fault) << c.what;
        // A fault comes without data, even if part of the item had been unpacked before it was
        // noticed.
        EXPECT_TRUE(liar.data.empty()) << c.what;
        // The lie is the one item's: the others still come out.
        EXPECT_EQ(Text(Extract(archive, *directory, directory->items[0]).data), "before") << c.what;
        EXPECT_EQ(Text(Extract(archive, *directory, directory->items[2]).data), "after") << c.what;
    }
}

// The data starts after the local header's 30 fixed bytes, its name and its extra field. Those two
// lengths are read from the local header, so they have to be checked against dataEnd as well.
TEST(ZipReaderExtract, LocalNameAndExtraLengthsPastTheDirectory) {
    ZipWriter zip;
    zip.Add("item.txt", "content", false);
    const auto sound = zip.Finish();
    const auto directory = ReadDirectory(sound);
    ASSERT_TRUE(directory);
    // Name and extra length stand at 26 and 28 in a local header, and the first one begins at byte
    // 0, so these are also offsets into the file. An extra length of 0xFFFF puts the start of the
    // data at 30 + 8 + 65535 = 65573, far past the end.
    for (std::size_t field : {26u, 28u}) {
        auto archive = sound;
        PatchU16(archive, field, 0xFFFF);
        // The directory read from the sound archive still fits, since the patch touches the local
        // header only.
        EXPECT_EQ(Extract(archive, *directory, directory->items[0]).fault, Fault::OutOfBounds) << field;
    }
}

TEST(ZipReaderExtract, ABombStopsAtTheDeclaredSize) {
    ZipWriter zip;
    zip.Add("bomb", std::string(16 << 20, '\0'));
    // The item unpacks to 16777216 bytes but declares 1000. Both headers say so; if they
    // disagreed, the item would be refused before any unpacking and the test would prove nothing
    // about the limit.
    zip[0].local.size = zip[0].central.size = 1000;
    const auto archive = zip.Finish();
    const auto directory = ReadDirectory(archive);
    ASSERT_TRUE(directory);
    const Extracted extracted = Extract(archive, *directory, directory->items[0]);
    EXPECT_EQ(extracted.fault, Fault::SizeMismatch);
    EXPECT_TRUE(extracted.data.empty());
}

// Whatever single byte of an archive changes, every item that still comes
// out is exactly what was put in: no change goes unnoticed into the data.
TEST(ZipReaderExtract, EverySingleByteChangeIsCaughtOrHarmless) {
    Sample sample;
    const auto sound = sample.zip.Finish();
    for (std::size_t at = 0; at < sound.size(); ++at) {
        // Flips the lowest bit, the highest bit and all eight, so each byte is tried with a small
        // change, a large one and its complement.
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            auto archive = sound;
            archive[at] ^= mask;
            const auto directory = ReadDirectory(archive);
            // A refused directory counts as a change that was caught.
            if (!directory) continue;
            // A directory that is accepted must still list all items. Fewer would be a silent
            // loss, and more would index past contents.
            ASSERT_EQ(directory->items.size(), sample.contents.size()) << at;
            for (std::size_t i = 0; i < directory->items.size(); ++i) {
                const Extracted extracted = Extract(archive, *directory, directory->items[i]);
                // Only data is compared. An item with a fault is caught, and a changed name alone
                // doesn't fail the test.
                if (extracted.fault == Fault::None) {
                    EXPECT_EQ(Text(extracted.data), sample.contents[i]) << "byte " << at << " item " << i;
                }
            }
        }
    }
}

// --- Names -------------------------------------------------------------------

TEST(ZipReaderNames, OnlyTheLastPartOfANameCounts) {
    // Both kinds of slash separate, and the later one decides: "a\b/c" gives "c". Dots, drives and
    // roots in front are dropped with the rest of the path. A folder's name ends in a slash and
    // leaves an empty leaf, which IsPlainFileName refuses.
    struct Case {
        const char* name;
        const char* leaf;
    } cases[] = {
        {"install.rdf", "install.rdf"},
        {"a/b/install.rdf", "install.rdf"},
        {"../../install.rdf", "install.rdf"},
        {"..\\..\\install.rdf", "install.rdf"},
        {"/etc/install.rdf", "install.rdf"},
        {"C:\\Windows\\install.rdf", "install.rdf"},
        {"a\\b/c", "c"},
        {"chrome/", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LeafName(c.name), c.leaf) << c.name;
}

// A plain name is one that Windows takes as exactly that file. A trailing dot or space would be
// dropped, a colon means a drive or a stream, and device names count in any case and with any
// extension: "Nul.tar.gz" is refused for the part before its first dot. Only the whole part
// counts, so "console.txt" passes, and so do "com10" and "lpt0.txt", because the device numbers
// run from 1 to 9.
TEST(ZipReaderNames, PlainFileNames) {
    struct Case {
        // A std::string rather than a char pointer, because one case has a zero byte in the middle
        // and needs its length of 3 given.
        std::string leaf;
        bool plain;
    } cases[] = {
        {"install.rdf", true},
        {"Install.RDF", true},
        {".hidden", true},
        {"..x", true},
        {"a b.txt", true},
        {"caf\xC3\xA9.txt", true},
        {"console.txt", true},
        {"com10", true},
        {"lpt0.txt", true},
        {"nul_file", true},
        {"", false},
        {".", false},
        {"..", false},
        {"install.rdf.", false},
        {"install.rdf ", false},
        {"C:install.rdf", false},
        {"install.rdf:stream", false},
        {"a*b", false},
        {"a?b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"a\"b", false},
        {"a/b", false},
        {"a\\b", false},
        {std::string("a\0b", 3), false},
        {"tab\there", false},
        {"CON", false},
        {"con.txt", false},
        {"Nul.tar.gz", false},
        {"aux ", false},
        {"aux .txt", false},
        {"prn", false},
        {"COM1", false},
        {"lpt9.log", false},
        {"conin$", false},
        {"CONOUT$", false},
    };
    // The quotes make an empty leaf or a trailing space visible in the failure message.
    for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.leaf), c.plain) << '"' << c.leaf << '"';
}

// --- A real add-on -------------------------------------------------------------

TEST(ZipReaderRealArchive, PackedAddOnFromTheAddOnsSite) {
    const auto path = std::filesystem::path(QUILLMERE_REAL_FIXTURES) / "firefox-xpi" /
                      "amo-validator__amazonassist-201103011128.xpi";
    std::ifstream file(path, std::ios::binary);
    // A missing fixture fails the test instead of skipping it.
    ASSERT_TRUE(file) << path.string();
    // The parentheses around the first iterator are needed: without them the line would declare a
    // function instead of a vector.
    const std::vector<std::uint8_t> archive((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto directory = ReadDirectory(archive);
    ASSERT_TRUE(directory);

    // The order is the archive's own, not an alphabetical one, and folders are listed as items of
    // their own.
    const std::vector<std::string> expected = {
        "chrome/",
        "chrome/amazonassist.jar",
        "chrome.manifest",
        "components/",
        "components/assist-autocomplete.js",
        "defaults/",
        "defaults/preferences/",
        "defaults/preferences/prefs.js",
        "install.rdf",
        "__MACOSX/",
        "__MACOSX/._install.rdf",
        "META-INF/",
        "META-INF/manifest.mf",
        "META-INF/zigbert.rsa",
        "META-INF/zigbert.sf",
    };
    std::vector<std::string> names;
    for (const Item& item : directory->items) names.push_back(item.name);
    EXPECT_EQ(names, expected);

    for (const Item& item : directory->items) {
        const Extracted extracted = Extract(archive, *directory, item);
        EXPECT_EQ(extracted.fault, Fault::None) << item.name;
        EXPECT_EQ(extracted.data.size(), item.size) << item.name;
    }
    // Index 8 is install.rdf, the ninth name in the list above.
    const std::string manifest = Text(Extract(archive, *directory, directory->items[8]).data);
    // A search from the back limited to position 0 finds the text only at the very start, so this
    // asks whether the file begins with it.
    EXPECT_EQ(manifest.rfind("<?xml", 0), 0u);
    EXPECT_NE(manifest.find("em:name=\"AmazonAssist-test-addon20110103118\""), std::string::npos);
}

}  // namespace
