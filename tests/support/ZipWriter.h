#pragma once
// Builds zip archives in memory for tests, sound or damaged:
//
//   ZipWriter zip;
//   zip.Add("a/install.rdf", "<?xml ...");        // deflated
//   zip.Add("icon.png", bytes, /*deflate=*/false); // stored
//   zip[0].central.crc ^= 1;                        // a lie in the directory
//   std::vector<std::uint8_t> archive = zip.Finish();
//
// Every field that goes into the archive can be changed between Add and
// Finish: each entry keeps its local header and its directory record apart,
// and the end record's counts, sizes and offsets are computed unless set.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ZipWriter {
public:
    static constexpr std::uint16_t kStored = 0;
    static constexpr std::uint16_t kDeflated = 8;
    static constexpr std::uint16_t kFlagEncrypted = 0x0001;
    static constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
    static constexpr std::uint16_t kFlagUtf8 = 0x0800;

    // The fields of a local header or of a directory record.
    struct Header {
        std::uint16_t versionNeeded = 20;
        std::uint16_t flags = 0;
        std::uint16_t method = kStored;
        std::uint16_t time = 0;
        std::uint16_t date = 0x21;  // 1980-01-01
        std::uint32_t crc = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t size = 0;
        std::string name;
        std::string extra;
    };

    struct Entry {
        Header local;
        Header central;
        std::vector<std::uint8_t> data;  // as it goes in: deflated or plain
        std::string comment;             // the directory record's
        // Where the directory says the local header is; its real place when unset.
        std::optional<std::uint32_t> localHeaderOffset;
        // A data descriptor (signature, CRC, both sizes) after the data.
        bool descriptor = false;
    };

    struct EndRecord {
        std::uint16_t disk = 0;
        std::uint16_t directoryDisk = 0;
        std::optional<std::uint16_t> recordsOnDisk;  // the number of entries when unset
        std::optional<std::uint16_t> records;
        std::optional<std::uint32_t> directorySize;  // the real ones when unset
        std::optional<std::uint32_t> directoryOffset;
        std::string comment;
        std::optional<std::uint16_t> commentLength;
        bool zip64Locator = false;  // a Zip64 end locator just before the end record
    };

    // A file item; names with bytes from 0x80 up get the UTF-8 flag.
    std::size_t Add(std::string name, std::string_view content, bool deflate = true) {
        Entry entry;
        Header& header = entry.local;
        header.name = std::move(name);
        header.method = deflate ? kDeflated : kStored;
        for (unsigned char c : header.name) {
            if (c >= 0x80) header.flags |= kFlagUtf8;
        }
        header.crc = Crc32(content);
        header.size = static_cast<std::uint32_t>(content.size());
        entry.data = deflate ? Deflate(content) : std::vector<std::uint8_t>(content.begin(), content.end());
        header.compressedSize = static_cast<std::uint32_t>(entry.data.size());
        entry.central = header;
        entries_.push_back(std::move(entry));
        return entries_.size() - 1;
    }

    // As a streaming writer stores it: CRC and sizes in a data descriptor after
    // the data, zeros in the local header.
    std::size_t AddStreamed(std::string name, std::string_view content, bool deflate = true) {
        const std::size_t index = Add(std::move(name), content, deflate);
        Entry& entry = entries_[index];
        entry.descriptor = true;
        entry.local.flags |= kFlagDataDescriptor;
        entry.central.flags |= kFlagDataDescriptor;
        entry.local.crc = entry.local.compressedSize = entry.local.size = 0;
        return index;
    }

    // A folder entry; the name should end in "/".
    std::size_t AddFolder(std::string name) {
        Entry entry;
        entry.local.versionNeeded = 10;
        entry.local.name = std::move(name);
        entry.central = entry.local;
        entries_.push_back(std::move(entry));
        return entries_.size() - 1;
    }

    Entry& operator[](std::size_t index) { return entries_.at(index); }
    EndRecord& End() noexcept { return end_; }
    // Bytes before the first local header, as a self-extractor's stub has.
    std::string prefix;

    std::vector<std::uint8_t> Finish() const {
        std::vector<std::uint8_t> out(prefix.begin(), prefix.end());
        std::vector<std::uint32_t> offsets;
        for (const Entry& entry : entries_) {
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            U32(out, 0x04034b50);
            HeaderFields(out, entry.local);
            Append(out, entry.local.name);
            Append(out, entry.local.extra);
            out.insert(out.end(), entry.data.begin(), entry.data.end());
            if (entry.descriptor) {
                U32(out, 0x08074b50);
                U32(out, entry.central.crc);
                U32(out, entry.central.compressedSize);
                U32(out, entry.central.size);
            }
        }
        const auto directoryOffset = static_cast<std::uint32_t>(out.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& entry = entries_[i];
            const bool folder = !entry.central.name.empty() && entry.central.name.back() == '/';
            U32(out, 0x02014b50);
            U16(out, 20);  // made by: MS-DOS, 2.0
            HeaderFields(out, entry.central);
            U16(out, static_cast<std::uint16_t>(entry.comment.size()));
            U16(out, 0);                  // disk
            U16(out, 0);                  // internal attributes
            U32(out, folder ? 0x10 : 0);  // external: the DOS folder bit
            U32(out, entry.localHeaderOffset.value_or(offsets[i]));
            Append(out, entry.central.name);
            Append(out, entry.central.extra);
            Append(out, entry.comment);
        }
        const auto directorySize = static_cast<std::uint32_t>(out.size() - directoryOffset);
        if (end_.zip64Locator) {
            U32(out, 0x07064b50);
            U32(out, 0);
            U32(out, directoryOffset);  // where a Zip64 end record would be
            U32(out, 0);
            U32(out, 1);
        }
        const auto count = static_cast<std::uint16_t>(entries_.size());
        U32(out, 0x06054b50);
        U16(out, end_.disk);
        U16(out, end_.directoryDisk);
        U16(out, end_.recordsOnDisk.value_or(count));
        U16(out, end_.records.value_or(count));
        U32(out, end_.directorySize.value_or(directorySize));
        U32(out, end_.directoryOffset.value_or(directoryOffset));
        U16(out, end_.commentLength.value_or(static_cast<std::uint16_t>(end_.comment.size())));
        Append(out, end_.comment);
        return out;
    }

    static std::uint32_t Crc32(std::string_view content) {
        const auto* bytes = reinterpret_cast<const Bytef*>(content.data());
        return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(content.size())));
    }

    // Raw deflate, as zip items hold it.
    static std::vector<std::uint8_t> Deflate(std::string_view content, int level = Z_BEST_COMPRESSION) {
        z_stream stream{};
        if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::runtime_error("deflateInit2");
        }
        std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(content.size())));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
        stream.avail_in = static_cast<uInt>(content.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = deflate(&stream, Z_FINISH);
        out.resize(stream.total_out);
        deflateEnd(&stream);
        if (result != Z_STREAM_END) throw std::runtime_error("deflate");
        return out;
    }

private:
    static void U16(std::vector<std::uint8_t>& out, std::uint16_t value) {
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    static void U32(std::vector<std::uint8_t>& out, std::uint32_t value) {
        U16(out, static_cast<std::uint16_t>(value & 0xFFFF));
        U16(out, static_cast<std::uint16_t>(value >> 16));
    }
    static void Append(std::vector<std::uint8_t>& out, std::string_view text) {
        out.insert(out.end(), text.begin(), text.end());
    }

    // From the version needed to the extra field's length: the part both kinds of header share.
    static void HeaderFields(std::vector<std::uint8_t>& out, const Header& header) {
        U16(out, header.versionNeeded);
        U16(out, header.flags);
        U16(out, header.method);
        U16(out, header.time);
        U16(out, header.date);
        U32(out, header.crc);
        U32(out, header.compressedSize);
        U32(out, header.size);
        U16(out, static_cast<std::uint16_t>(header.name.size()));
        U16(out, static_cast<std::uint16_t>(header.extra.size()));
    }

    std::vector<Entry> entries_;
    EndRecord end_;
};
