/*
 * Reads a zip archive held entirely in memory and unpacks single items from it, trusting no length
 * or offset before it has been checked against the bytes. ReadDirectory finds the end record,
 * walks the central directory and gives back the items together with the offset at which the
 * directory starts. Extract takes that result and one item, compares the item's local header with
 * the directory's values, then copies or inflates the data and checks its size and CRC. Encrypted,
 * Zip64 and multi-disk archives are refused, not partly read. LeafName and IsPlainFileName are
 * separate helpers that judge whether an item's name can serve as a Windows file name.
 */
#include "catalogue/ZipReader.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace ZipReader {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
// The comment's length is a 16-bit field, so this bounds how far before the end of the archive the
// end record can begin.
constexpr std::size_t kMaxCommentSize = 0xFFFF;

constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagUtf8 = 0x0800;

// A 32-bit field holding this value says that the real one stands in a Zip64 extra field, which is
// not read here.
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;

// Readers that take an offset already known to leave room for the value.
std::uint16_t U16(Bytes bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Each byte is widened to unsigned before its shift; as an int, a top byte of 0x80 or more would
// be shifted into the sign bit.
std::uint32_t U32(Bytes bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Subtracts instead of adding, so a huge length cannot wrap round and pass: with limit 100 and at
// 90, a length of 10 fits and 11 does not.
bool Fits(std::size_t limit, std::size_t at, std::size_t length) { return at <= limit && length <= limit - at; }

// Code page 437 from 0x80 up: the text of names written without the UTF-8 flag.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Bytes below 0x80 pass unchanged, the rest go through the table: 0x81 gives U+00FC, written as C3
// BC, and 0xB0 gives U+2591, written as E2 96 91.
std::string Cp437ToUtf8(Bytes text) {
    std::string out;
    out.reserve(text.size());
    for (std::uint8_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        const char16_t cp = kCp437High[c - 0x80];  // all below U+0800 or in the BMP: two or three bytes
        if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The end record: the one nearest the end whose comment reaches exactly to
// the end, else (bytes were appended) the one nearest the end whose comment
// fits. A comment may hold the signature too; it rarely fits exactly.
std::optional<std::size_t> FindEndRecord(Bytes archive) {
    if (archive.size() < kEndRecordSize) return std::nullopt;
    const std::size_t last = archive.size() - kEndRecordSize;
    const std::size_t first = last > kMaxCommentSize ? last - kMaxCommentSize : 0;
    std::optional<std::size_t> fitting;
    // The test comes before the decrement, so the loop visits last down to first inclusive and
    // also ends properly when first is 0.
    for (std::size_t at = last + 1; at-- > first;) {
        if (U32(archive, at) != kEndSignature) continue;
        const std::size_t comment = U16(archive, at + 20);
        // In an archive of 100 bytes last is 78; a record at 68 is taken at once when its comment
        // length is 10, and only remembered when it is less.
        if (comment == last - at) return at;
        if (comment < last - at && !fitting) fitting = at;
    }
    return fitting;
}

// Owns an inflate stream for the length of one item.
class Inflater {
public:
    Inflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }  // raw deflate, no zlib wrapper
    ~Inflater() {
        if (ready_) inflateEnd(&stream_);
    }
    // Not copyable: zlib's internal state belongs to this one z_stream, and a copy would have
    // inflateEnd release it twice.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool Ready() const noexcept { return ready_; }
    z_stream& Stream() noexcept { return stream_; }

private:
    z_stream stream_{};
    bool ready_ = false;
};

// Inflates into a buffer that grows on demand and succeeds only when the stream ends after exactly
// size bytes with no input left over. On a fault, out may hold partial data, which Extract throws
// away.
Fault Inflate(Bytes input, std::uint32_t size, std::vector<std::uint8_t>& out) {
    Inflater inflater;
    if (!inflater.Ready()) return Fault::BadData;
    z_stream& stream = inflater.Stream();
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());

    // One byte more than declared shows a stream that holds more. The buffer
    // grows with what the stream gives, so a lying size costs no memory.
    const std::size_t limit = static_cast<std::size_t>(size) + 1;
    std::size_t produced = 0;
    for (;;) {
        if (produced == out.size()) {
            if (out.size() == limit) return Fault::SizeMismatch;
            // For a declared size of 100000 the limit is 100001: the buffer is first 65536 bytes,
            // then 100001 instead of the doubled 131072. If that fills up too, the next round
            // reports the mismatch.
            out.resize(std::min(limit, std::max<std::size_t>(out.size() * 2, 64 * 1024)));
        }
        // Set anew in each round, because the resize may have moved the buffer.
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        if (result == Z_STREAM_END) break;
        // With room to write, a stream that cannot go on has run out of input.
        if (result == Z_BUF_ERROR) return Fault::SizeMismatch;
        if (result != Z_OK) return Fault::BadData;
    }
    // Catches a stream that ends early, one that gives the single extra byte, and compressed bytes
    // left unused after the stream's end.
    if (produced != size || stream.avail_in != 0) return Fault::SizeMismatch;
    out.resize(produced);
    return Fault::None;
}

// The local header's copy of a value agrees with the directory's; with a data
// descriptor the local header may leave it 0.
bool Agrees(std::uint32_t local, std::uint32_t central, bool descriptor) {
    return local == central || (descriptor && local == 0);
}

// The checks run from cheap to costly: the directory's values first, then the local header, then
// the bounds of the data, and only then the unpacking and the CRC. The size limit must come before
// Inflate, whose buffer may grow to the declared size.
Fault ExtractChecked(Bytes archive, const Directory& directory, const Item& item, std::vector<std::uint8_t>& out) {
    if (item.flags & (kFlagEncrypted | kFlagStrongEncryption)) return Fault::Encrypted;
    if (item.compressedSize == kZip64Marker || item.size == kZip64Marker || item.localHeaderOffset == kZip64Marker) {
        return Fault::Zip64;
    }
    if (item.method != kStored && item.method != kDeflated) return Fault::UnsupportedMethod;
    if (item.size > kMaxItemSize) return Fault::TooLarge;

    // Item data must end before the central directory begins; the minimum also keeps reads inside
    // the archive should the directory not belong to these bytes.
    const std::size_t dataEnd = std::min(directory.dataEnd, archive.size());
    const std::size_t header = item.localHeaderOffset;
    if (!Fits(dataEnd, header, kLocalHeaderSize) || U32(archive, header) != kLocalSignature) {
        return Fault::BadLocalHeader;
    }
    const std::uint16_t localFlags = U16(archive, header + 6);
    const bool descriptor = (item.flags & kFlagDataDescriptor) != 0;
    if ((localFlags & (kFlagEncrypted | kFlagStrongEncryption)) != 0 || U16(archive, header + 8) != item.method ||
        !Agrees(U32(archive, header + 14), item.crc, descriptor) ||
        !Agrees(U32(archive, header + 18), item.compressedSize, descriptor) ||
        !Agrees(U32(archive, header + 22), item.size, descriptor)) {
        return Fault::BadLocalHeader;
    }
    // The name and extra lengths come from the local header, since its extra field may differ in
    // length from the directory's copy; using the directory's lengths could miss the start of the
    // data.
    const std::size_t variable = std::size_t{U16(archive, header + 26)} + U16(archive, header + 28);
    if (!Fits(dataEnd, header + kLocalHeaderSize, variable)) return Fault::OutOfBounds;
    const std::size_t start = header + kLocalHeaderSize + variable;
    if (!Fits(dataEnd, start, item.compressedSize)) return Fault::OutOfBounds;
    const Bytes data = archive.subspan(start, item.compressedSize);

    if (item.method == kStored) {
        if (item.compressedSize != item.size) return Fault::SizeMismatch;
        out.assign(data.begin(), data.end());
    } else if (Fault fault = Inflate(data, item.size, out); fault != Fault::None) {
        return fault;
    }

    // Computed over the unpacked bytes for both methods. An empty item gives 0.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data(), static_cast<uInt>(out.size()));
    if (crc != item.crc) return Fault::CrcMismatch;
    return Fault::None;
}

// Folds A to Z only and ignores the locale; bytes of 0x80 and above must match exactly.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Windows opens these as devices whatever folder or extension comes with them.
bool IsDeviceName(std::string_view leaf) {
    // Cuts at the first dot, so "nul.tar.gz" is judged as "nul"; the blanks trimmed next make "con
    // .txt" count as "con".
    std::string_view base = leaf.substr(0, leaf.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    for (const char* device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (EqualsAsciiNoCase(base, device)) return true;
    }
    // "com1" to "com9" and "lpt1" to "lpt9" are devices here; "com0" and "com10" are not.
    if (base.size() != 4 || base[3] < '1' || base[3] > '9') return false;
    return EqualsAsciiNoCase(base.substr(0, 3), "com") || EqualsAsciiNoCase(base.substr(0, 3), "lpt");
}

}  // namespace

bool Item::IsFolder() const noexcept { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

// All or nothing: one bad record makes the whole directory unreadable, so a caller never gets a
// partial list.
std::optional<Directory> ReadDirectory(Bytes archive) {
    const auto end = FindEndRecord(archive);
    if (!end) return std::nullopt;
    const std::uint16_t disk = U16(archive, *end + 4);
    const std::uint16_t directoryDisk = U16(archive, *end + 6);
    const std::uint16_t recordsOnDisk = U16(archive, *end + 8);
    const std::uint16_t records = U16(archive, *end + 10);
    const std::uint32_t directorySize = U32(archive, *end + 12);
    const std::uint32_t directoryOffset = U32(archive, *end + 16);
    if (disk != 0 || directoryDisk != 0 || recordsOnDisk != records) return std::nullopt;
    // The Zip64 locator, when there is one, stands directly before the end record.
    if (*end >= kZip64LocatorSize && U32(archive, *end - kZip64LocatorSize) == kZip64LocatorSignature) {
        return std::nullopt;
    }
    // The directory ends where the end record begins; a gap or an overlap
    // means the offsets in the archive cannot be trusted.
    if (directoryOffset > *end || *end - directoryOffset != directorySize) return std::nullopt;

    Directory directory;
    directory.dataEnd = directoryOffset;
    // The record count is only a claim: with 65535 records declared in a directory of 92 bytes,
    // room for 2 is reserved.
    directory.items.reserve(std::min<std::size_t>(records, directorySize / kCentralHeaderSize));
    const std::size_t limit = *end;
    std::size_t at = directoryOffset;
    for (std::uint16_t i = 0; i < records; ++i) {
        if (!Fits(limit, at, kCentralHeaderSize) || U32(archive, at) != kCentralSignature) return std::nullopt;
        const std::size_t nameLength = U16(archive, at + 28);
        const std::size_t extraLength = U16(archive, at + 30);
        const std::size_t commentLength = U16(archive, at + 32);
        // Checked before the name is taken and before moving on, so the next record's offset never
        // passes the limit.
        if (!Fits(limit, at + kCentralHeaderSize, nameLength + extraLength + commentLength)) return std::nullopt;

        Item item;
        item.flags = U16(archive, at + 8);
        item.method = U16(archive, at + 10);
        item.crc = U32(archive, at + 16);
        item.compressedSize = U32(archive, at + 20);
        item.size = U32(archive, at + 24);
        item.localHeaderOffset = U32(archive, at + 42);
        const Bytes name = archive.subspan(at + kCentralHeaderSize, nameLength);
        if (item.flags & kFlagUtf8) {
            item.name.assign(name.begin(), name.end());
        } else {
            item.name = Cp437ToUtf8(name);
        }
        directory.items.push_back(std::move(item));
        at += kCentralHeaderSize + nameLength + extraLength + commentLength;
    }
    // The records must fill the directory exactly; bytes left over mean that the count or a length
    // is wrong.
    if (at != limit) return std::nullopt;
    return directory;
}

// On any fault the data is emptied, so bytes that failed a check never reach the caller.
Extracted Extract(Bytes archive, const Directory& directory, const Item& item) {
    Extracted result;
    result.fault = ExtractChecked(archive, directory, item, result.data);
    if (result.fault != Fault::None) result.data = {};
    return result;
}

// Both separators count: "a/b\c.txt" gives "c.txt". A folder's name ending in a separator gives an
// empty text, which IsPlainFileName refuses. The result points into the caller's text.
std::string_view LeafName(std::string_view name) noexcept {
    const std::size_t separator = name.find_last_of("/\\");
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

bool IsPlainFileName(std::string_view leaf) noexcept {
    if (leaf.empty() || leaf == "." || leaf == "..") return false;
    for (char c : leaf) {
        // Without the cast, bytes of 0x80 and above would be negative where char is signed, and
        // every non-ASCII name would be refused as holding control characters.
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) return false;
    }
    // Windows drops trailing dots and blanks when it opens a path, so "a.exe." would end up as
    // "a.exe", another name than the one checked.
    if (leaf.back() == '.' || leaf.back() == ' ') return false;
    return !IsDeviceName(leaf);
}

}  // namespace ZipReader
