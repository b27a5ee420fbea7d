#pragma once
// Picture files written byte by byte, so that the icon tests test the program
// and not the encoders the host happens to have: PNG (RGBA, stored deflate
// blocks), GIF (palette, LZW kept at 9-bit codes), BMP (24-bit), TIFF
// (uncompressed RGB) and a baseline JPEG that keeps each 8 x 8 block's mean
// colour. Colours are 0xAARRGGBB values. No Windows header.

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace PictureFiles {

using Argb = std::uint32_t;
using PixelAt = std::function<Argb(int x, int y)>;

namespace detail {

inline void Le16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(std::string& out, std::uint32_t v) {
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}
inline void Be16(std::string& out, unsigned v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}
inline void Be32(std::string& out, std::uint32_t v) {
    Be16(out, v >> 16);
    Be16(out, v & 0xFFFF);
}
inline unsigned Red(Argb c) { return (c >> 16) & 0xFF; }
inline unsigned Green(Argb c) { return (c >> 8) & 0xFF; }
inline unsigned Blue(Argb c) { return c & 0xFF; }
inline unsigned Alpha(Argb c) { return c >> 24; }

inline std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void PngChunk(std::string& out, const char* type, const std::string& data) {
    Be32(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    Be32(out, Crc32(typed));
}

}  // namespace detail

// dotsPerInch 0 writes no resolution.
inline std::string Png(int width, int height, const PixelAt& pixel, double dotsPerInch = 0) {
    using namespace detail;
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    Be32(header, static_cast<std::uint32_t>(width));
    Be32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter method, no interlace
    PngChunk(out, "IHDR", header);
    if (dotsPerInch > 0) {
        std::string physical;
        const auto perMetre = static_cast<std::uint32_t>(std::lround(dotsPerInch / 0.0254));
        Be32(physical, perMetre);
        Be32(physical, perMetre);
        physical += '\x01';
        PngChunk(out, "pHYs", physical);
    }
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            const Argb c = pixel(x, y);
            raw += static_cast<char>(Red(c));
            raw += static_cast<char>(Green(c));
            raw += static_cast<char>(Blue(c));
            raw += static_cast<char>(Alpha(c));
        }
    }
    // A zlib stream of stored blocks.
    std::string zlib = "\x78\x01";
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t length = std::min<size_t>(65535, raw.size() - at);
        zlib += static_cast<char>(at + length >= raw.size() ? 1 : 0);
        Le16(zlib, static_cast<unsigned>(length));
        Le16(zlib, static_cast<unsigned>(~length & 0xFFFF));
        zlib += raw.substr(at, length);
        if (raw.empty()) break;
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Be32(zlib, (b << 16) | a);
    PngChunk(out, "IDAT", zlib);
    PngChunk(out, "IEND", "");
    return out;
}

// Opaque pictures only: BMP keeps no alpha here.
inline std::string Bmp(int width, int height, const PixelAt& pixel, double dotsPerInch = 0) {
    using namespace detail;
    const int stride = (width * 3 + 3) / 4 * 4;
    const auto imageBytes = static_cast<std::uint32_t>(stride * height);
    std::string out = "BM";
    Le32(out, 14 + 40 + imageBytes);
    Le32(out, 0);
    Le32(out, 14 + 40);
    Le32(out, 40);
    Le32(out, static_cast<std::uint32_t>(width));
    Le32(out, static_cast<std::uint32_t>(height));  // bottom-up
    Le16(out, 1);
    Le16(out, 24);
    Le32(out, 0);  // BI_RGB
    Le32(out, imageBytes);
    const auto perMetre = static_cast<std::uint32_t>(std::lround((dotsPerInch > 0 ? dotsPerInch : 96) / 0.0254));
    Le32(out, perMetre);
    Le32(out, perMetre);
    Le32(out, 0);
    Le32(out, 0);
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const Argb c = pixel(x, y);
            row += static_cast<char>(Blue(c));
            row += static_cast<char>(Green(c));
            row += static_cast<char>(Red(c));
        }
        row.resize(static_cast<size_t>(stride), '\0');
        out += row;
    }
    return out;
}

// Uncompressed little-endian RGB strips, one strip for the whole picture.
inline std::string Tiff(int width, int height, const PixelAt& pixel) {
    using namespace detail;
    std::string pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Argb c = pixel(x, y);
            pixels += static_cast<char>(Red(c));
            pixels += static_cast<char>(Green(c));
            pixels += static_cast<char>(Blue(c));
        }
    }
    struct Entry {
        unsigned tag, type;
        std::uint32_t count, value;
    };
    const std::uint32_t bitsAt = 8, resolutionAt = 14, pixelsAt = 22;
    const std::vector<Entry> entries = {
        {256, 4, 1, static_cast<std::uint32_t>(width)},
        {257, 4, 1, static_cast<std::uint32_t>(height)},
        {258, 3, 3, bitsAt},  // 8, 8, 8
        {259, 3, 1, 1},       // no compression
        {262, 3, 1, 2},       // RGB
        {273, 4, 1, pixelsAt},
        {277, 3, 1, 3},
        {278, 4, 1, static_cast<std::uint32_t>(height)},
        {279, 4, 1, static_cast<std::uint32_t>(width * height * 3)},
        {282, 5, 1, resolutionAt},
        {283, 5, 1, resolutionAt},
        {296, 3, 1, 2},  // inches
    };
    if (pixels.size() % 2 != 0) pixels += '\0';  // the directory starts on a word
    std::string out = "II";
    Le16(out, 42);
    Le32(out, pixelsAt + static_cast<std::uint32_t>(pixels.size()));  // the directory follows the pixels
    Le16(out, 8);                                                     // bits per sample, at 8
    Le16(out, 8);
    Le16(out, 8);
    Le32(out, 72);  // resolution 72/1, at 14
    Le32(out, 1);
    out += pixels;  // at 22
    Le16(out, static_cast<unsigned>(entries.size()));
    for (const Entry& e : entries) {
        Le16(out, e.tag);
        Le16(out, e.type);
        Le32(out, e.count);
        if (e.type == 3 && e.count == 1) {
            Le16(out, e.value);
            Le16(out, 0);
        } else {
            Le32(out, e.value);
        }
    }
    Le32(out, 0);
    return out;
}

// A palette picture (at most 256 colours, alpha ignored).
inline std::string Gif(int width, int height, const PixelAt& pixel) {
    using namespace detail;
    std::vector<Argb> palette;
    std::vector<unsigned> indices;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Argb c = pixel(x, y) | 0xFF000000u;
            size_t i = 0;
            while (i < palette.size() && palette[i] != c) ++i;
            if (i == palette.size()) palette.push_back(c);
            if (palette.size() > 256) throw std::runtime_error("too many colours for a GIF");
            indices.push_back(static_cast<unsigned>(i));
        }
    }
    std::string out = "GIF89a";
    Le16(out, static_cast<unsigned>(width));
    Le16(out, static_cast<unsigned>(height));
    out += static_cast<char>(0xF7);  // global table of 256 colours
    out += '\0';
    out += '\0';
    for (size_t i = 0; i < 256; ++i) {
        const Argb c = i < palette.size() ? palette[i] : 0;
        out += static_cast<char>(Red(c));
        out += static_cast<char>(Green(c));
        out += static_cast<char>(Blue(c));
    }
    out += ',';
    Le16(out, 0);
    Le16(out, 0);
    Le16(out, static_cast<unsigned>(width));
    Le16(out, static_cast<unsigned>(height));
    out += '\0';
    out += '\x08';  // minimum code size
    // Every code is a literal of 9 bits; a clear code before the table would
    // grow to 10-bit codes keeps the decoder's code size where it is.
    std::string data;
    std::uint32_t bits = 0;
    int used = 0;
    auto put = [&](unsigned code) {
        bits |= code << used;
        used += 9;
        while (used >= 8) {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            used -= 8;
        }
    };
    constexpr unsigned kClear = 256, kEnd = 257;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i % 250 == 0) put(kClear);
        put(indices[i]);
    }
    put(kEnd);
    if (used > 0) data += static_cast<char>(bits & 0xFF);
    for (size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        out += static_cast<char>(block.size());
        out += block;
    }
    out += '\0';
    out += ';';
    return out;
}

// Baseline JPEG, 4:4:4, quantisation 1: each 8 x 8 block is coded by its DC
// term alone, so a picture of one colour per block comes back as it was
// (up to rounding); that is all a test picture needs.
inline std::string Jpeg(int width, int height, const PixelAt& pixel) {
    using namespace detail;
    std::string out = "\xFF\xD8";
    // JFIF marker segment.
    out += "\xFF\xE0";
    Be16(out, 16);
    out += std::string("JFIF\0\x01\x01\x00", 8);
    Be16(out, 1);
    Be16(out, 1);
    out += std::string("\0\0", 2);
    // One quantisation table of ones.
    out += "\xFF\xDB";
    Be16(out, 67);
    out += '\0';
    out += std::string(64, '\x01');
    // Frame: three components, no subsampling, all on table 0.
    out += "\xFF\xC0";
    Be16(out, 17);
    out += '\x08';
    Be16(out, static_cast<unsigned>(height));
    Be16(out, static_cast<unsigned>(width));
    out += '\x03';
    for (char id = 1; id <= 3; ++id) out += std::string{id, '\x11', '\0'};
    // DC table: categories 0..11, all 4-bit codes; AC table: end of block only, code "0".
    out += "\xFF\xC4";
    Be16(out, 2 + 17 + 12 + 17 + 1);
    out += '\x00';
    std::string counts(16, '\0');
    counts[3] = 12;
    out += counts;
    for (char category = 0; category < 12; ++category) out += category;
    out += '\x10';
    counts.assign(16, '\0');
    counts[0] = 1;
    out += counts;
    out += '\0';
    // Scan.
    out += "\xFF\xDA";
    Be16(out, 12);
    out += '\x03';
    for (char id = 1; id <= 3; ++id) out += std::string{id, '\0'};
    out += std::string("\x00\x3F\x00", 3);

    std::string entropy;
    std::uint32_t bits = 0;
    int used = 0;
    auto put = [&](std::uint32_t value, int count) {
        for (int k = count - 1; k >= 0; --k) {
            bits = (bits << 1) | ((value >> k) & 1u);
            if (++used == 8) {
                entropy += static_cast<char>(bits);
                if ((bits & 0xFF) == 0xFF) entropy += '\0';
                bits = 0;
                used = 0;
            }
        }
    };
    int previous[3] = {0, 0, 0};
    for (int by = 0; by < (height + 7) / 8; ++by) {
        for (int bx = 0; bx < (width + 7) / 8; ++bx) {
            double sum[3] = {0, 0, 0};
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const Argb c = pixel(std::min(bx * 8 + x, width - 1), std::min(by * 8 + y, height - 1));
                    const double r = Red(c), g = Green(c), b = Blue(c);
                    sum[0] += 0.299 * r + 0.587 * g + 0.114 * b;
                    sum[1] += -0.168736 * r - 0.331264 * g + 0.5 * b + 128;
                    sum[2] += 0.5 * r - 0.418688 * g - 0.081312 * b + 128;
                }
            }
            for (int k = 0; k < 3; ++k) {
                // DC = 8 x (mean - 128) with an orthonormal DCT and quantisation 1.
                const int dc = static_cast<int>(std::lround((sum[k] / 64.0 - 128.0) * 8.0));
                const int diff = dc - previous[k];
                previous[k] = dc;
                int category = 0;
                for (int magnitude = diff < 0 ? -diff : diff; magnitude > 0; magnitude >>= 1) ++category;
                put(static_cast<std::uint32_t>(category), 4);
                if (category > 0) {
                    const int coded = diff >= 0 ? diff : diff + (1 << category) - 1;
                    put(static_cast<std::uint32_t>(coded), category);
                }
                put(0, 1);  // end of block
            }
        }
    }
    while (used != 0) put(1, 1);
    out += entropy;
    out += "\xFF\xD9";
    return out;
}

// By MIME type, as the tests name them.
inline std::string Encode(const std::wstring& mimeType, int width, int height, const PixelAt& pixel,
                          double dotsPerInch = 0) {
    if (mimeType == L"image/png") return Png(width, height, pixel, dotsPerInch);
    if (mimeType == L"image/bmp") return Bmp(width, height, pixel, dotsPerInch);
    if (mimeType == L"image/gif") return Gif(width, height, pixel);
    if (mimeType == L"image/tiff") return Tiff(width, height, pixel);
    if (mimeType == L"image/jpeg") return Jpeg(width, height, pixel);
    throw std::invalid_argument("no writer for this picture type");
}

}  // namespace PictureFiles
