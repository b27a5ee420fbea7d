#pragma once
// A real, well-formed PNG of any size, one bit of grey per pixel, all black:
// its rows of zeros deflate to almost nothing, so a 32767 x 32767 picture
// (what a hostile DisplayIcon may name) is a file of a few hundred kilobytes
// that any decoder would expand to gigabytes.

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/PictureFiles.h"

inline std::string HugeBlankPng(std::uint32_t width, std::uint32_t height) {
    using namespace PictureFiles::detail;
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    Be32(header, width);
    Be32(header, height);
    header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter method, no interlace
    PngChunk(out, "IHDR", header);

    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
    const std::vector<Bytef> row(1 + (width + 7) / 8, 0);  // the filter byte, then the pixels
    std::string compressed;
    std::vector<Bytef> chunk(1 << 16);
    auto drain = [&](int flush) {
        do {
            stream.next_out = chunk.data();
            stream.avail_out = static_cast<uInt>(chunk.size());
            deflate(&stream, flush);
            compressed.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = static_cast<uInt>(row.size());
        drain(Z_NO_FLUSH);
    }
    drain(Z_FINISH);
    deflateEnd(&stream);
    PngChunk(out, "IDAT", compressed);
    PngChunk(out, "IEND", "");
    return out;
}
