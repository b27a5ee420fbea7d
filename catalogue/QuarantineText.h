#pragma once
// How the quarantine's files write what must come back exactly: bytes as
// lower-case hexadecimal, and names (registry names, paths) as their UTF-16
// code units in hexadecimal, four digits each. A name may hold an unpaired
// surrogate, which no UTF-8 text (and so no JSON string a reader accepts)
// keeps. No Windows here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace QuarantineText {

std::string HexOfBytes(std::span<const std::uint8_t> bytes);
// Nothing for an odd length or a character that is not a hex digit.
std::optional<std::vector<std::uint8_t>> BytesOfHex(std::string_view hex);

// Each UTF-16 code unit of the text as four hex digits (a character beyond
// U+FFFF, in a 32-bit wchar_t, as its surrogate pair).
std::string HexOfWide(std::wstring_view text);
// The text back, unit for unit: a pair of surrogates becomes one character
// where wchar_t holds 32 bits, an unpaired one stays as it was. Nothing for
// a length that is not a multiple of four or a character that is not a hex
// digit.
std::optional<std::wstring> WideOfHex(std::string_view hex);

}  // namespace QuarantineText
