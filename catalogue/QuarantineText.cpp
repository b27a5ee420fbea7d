/*
 * Turns bytes and wide text into hexadecimal and back. The writers share one digit table and the
 * readers one digit decoder, so output is lower case while input may be in either case. A reader
 * gives back the whole content or nothing: a bad digit or a wrong length drops what was decoded so
 * far. Empty input is valid and gives an empty result.
 */
#include "catalogue/QuarantineText.h"

namespace QuarantineText {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

// -1 marks a character that is no hex digit; callers test for it before they calculate with the
// result.
int DigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The highest digit comes first and there are always four: 0x41 becomes 0041, so a reader can cut
// the text at every fourth character.
void AppendUnit(std::string& out, std::uint32_t unit) {
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

}  // namespace

std::string HexOfBytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = DigitValue(hex[i]), low = DigitValue(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

std::string HexOfWide(std::wstring_view text) {
    std::string out;
    out.reserve(text.size() * 4);
    for (wchar_t c : text) {
        auto code = static_cast<std::uint32_t>(c);
        if (code >= 0x10000) {
            // What remains is split into two ten-bit halves: U+1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00.
            code -= 0x10000;
            AppendUnit(out, 0xD800 + (code >> 10));
            AppendUnit(out, 0xDC00 + (code & 0x3FF));
        } else {
            AppendUnit(out, code);
        }
    }
    return out;
}

std::optional<std::wstring> WideOfHex(std::string_view hex) {
    if (hex.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint32_t> units;
    units.reserve(hex.size() / 4);
    for (std::size_t i = 0; i < hex.size(); i += 4) {
        std::uint32_t unit = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const int digit = DigitValue(hex[i + j]);
            if (digit < 0) return std::nullopt;
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        units.push_back(unit);
    }
    std::wstring out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t c = units[i];
        if constexpr (sizeof(wchar_t) >= 4) {
            // The bounds test comes before the look at the next unit, so a high surrogate at the
            // very end is kept alone.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            }
        }
        out += static_cast<wchar_t>(c);
    }
    return out;
}

}  // namespace QuarantineText
