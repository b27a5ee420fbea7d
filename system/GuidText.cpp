/*
 * Builds the braced text of a GUID from its numeric parts, each written by one helper as
 * hexadecimal of fixed width.
 */
#include "system/GuidText.h"

namespace {
void AppendHex(std::wstring& out, std::uint32_t value, int digits) {
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    // Highest digit first, leading zeros kept: 0x1F with four digits starts at shift 12 and gives
    // 001F.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}
}  // namespace

std::wstring GuidText(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3, const std::uint8_t (&data4)[8]) {
    std::wstring text = L"{";
    AppendHex(text, data1, 8);
    text += L'-';
    AppendHex(text, data2, 4);
    text += L'-';
    AppendHex(text, data3, 4);
    text += L'-';
    AppendHex(text, data4[0], 2);
    AppendHex(text, data4[1], 2);
    text += L'-';
    for (int i = 2; i < 8; ++i) AppendHex(text, data4[i], 2);
    text += L'}';
    return text;
}
