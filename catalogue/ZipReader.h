#pragma once
// Reading a zip archive held in memory: its central directory, then the data
// of one item at a time. Every read is bounded by the archive's bytes, and an
// archive that disagrees with itself (sizes, offsets, CRCs) is refused rather
// than half believed. Stored and deflated items only; no Zip64, no encryption,
// no archives split over disks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ZipReader {

using Bytes = std::span<const std::uint8_t>;

// An item is inflated whole into memory: bigger ones are refused.
inline constexpr std::uint32_t kMaxItemSize = 64u << 20;

inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;

// One record of the central directory, as the archive states it.
struct Item {
    // UTF-8. Names without the archive's UTF-8 flag are read as code page 437,
    // as zip tools before that flag wrote them.
    std::string name;
    std::uint16_t flags = 0;   // general-purpose bits
    std::uint16_t method = 0;  // kStored, kDeflated or anything else
    std::uint32_t crc = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t localHeaderOffset = 0;

    // Folder entries end in a separator and hold no data.
    bool IsFolder() const noexcept;
};

struct Directory {
    std::vector<Item> items;  // in the order of the central directory
    // Where the central directory begins: every item's header and data lie
    // before it.
    std::size_t dataEnd = 0;
};

// The central directory of an archive, or nothing when the archive has none
// that can be believed: no end record, a second disk, a Zip64 end record,
// a directory outside the archive or of another size than the end record
// says, a record count that disagrees, or a record that runs past the
// directory. Items themselves are not checked here.
std::optional<Directory> ReadDirectory(Bytes archive);

enum class Fault {
    None,
    Encrypted,          // the item needs a password
    Zip64,              // a size or offset is kept in a Zip64 field
    UnsupportedMethod,  // neither stored nor deflated
    TooLarge,           // above kMaxItemSize
    BadLocalHeader,     // missing, or disagreeing with the directory
    OutOfBounds,        // the data would pass the start of the directory
    SizeMismatch,       // the data holds more or less than the sizes say
    BadData,            // the deflated stream is damaged
    CrcMismatch,
};

struct Extracted {
    Fault fault = Fault::None;
    std::vector<std::uint8_t> data;  // the item's bytes when fault is None, else empty
};

// The bytes of one item of the directory, checked against its local header,
// both sizes and its CRC.
Extracted Extract(Bytes archive, const Directory& directory, const Item& item);

// The part of a name after its last "/" or "\": the one part of an item's
// name that may choose where it is written.
std::string_view LeafName(std::string_view name) noexcept;

// Whether a (UTF-8) leaf can only name a plain file inside a folder on
// Windows: not empty, not "." or "..", no control characters, none of
// < > : " / \ | ? *, no trailing dot or blank (Windows drops them), and not a
// device name such as CON or lpt1.txt.
bool IsPlainFileName(std::string_view leaf) noexcept;

}  // namespace ZipReader
