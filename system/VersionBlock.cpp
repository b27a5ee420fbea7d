#include "system/VersionBlock.h"

#include "system/XString.h"

namespace VersionBlock {

namespace {

constexpr std::size_t kFixedInfoSize = 52;
constexpr std::size_t kMaxFieldChars = 1000;

std::optional<std::uint16_t> Word(Bytes block, std::size_t position) {
    if (position > block.size() || block.size() - position < 2) return std::nullopt;
    return static_cast<std::uint16_t>(block[position] | (block[position + 1] << 8));
}

std::size_t AlignUp4(std::size_t position) { return (position + 3) & ~static_cast<std::size_t>(3); }

bool EqualsAsciiNoCase(const std::wstring& a, const wchar_t* b) {
    return XString::AsciiLower(a) == XString::AsciiLower(b);
}

}  // namespace

std::optional<Layout> DetectLayout(Bytes block) {
    auto word = Word(block, 4);
    if (!word) return std::nullopt;
    return *word < 2 ? Layout::Wide32 : Layout::Narrow16;
}

bool ReadHeader(Bytes block, Layout layout, std::size_t& position, std::uint16_t& valueLength, std::wstring& key) {
    auto length = Word(block, position);
    if (!length) return false;
    if (*length == 0) return true;
    auto value = Word(block, position + 2);
    if (!value) return false;

    std::size_t cursor = position + (layout == Layout::Wide32 ? 6 : 4);
    std::wstring text;
    if (layout == Layout::Wide32) {
        for (;;) {
            auto c = Word(block, cursor);
            if (!c) return false;
            cursor += 2;
            if (*c == 0) break;
            text += static_cast<wchar_t>(*c);
        }
    } else {
        for (;;) {
            if (cursor >= block.size()) return false;
            std::uint8_t c = block[cursor++];
            if (c == 0) break;
            text += static_cast<wchar_t>(c);  // the keys are ASCII
        }
    }
    valueLength = *value;
    key = std::move(text);
    position = AlignUp4(cursor);
    return true;
}

std::wstring FindFallbackTable(Bytes block) {
    auto layout = DetectLayout(block);
    if (!layout) return {};

    std::size_t position = 0;
    std::uint16_t valueLength = 0;
    std::wstring key;
    if (!ReadHeader(block, *layout, position, valueLength, key)) return {};
    if (!EqualsAsciiNoCase(key, L"VS_VERSION_INFO") || valueLength != kFixedInfoSize) return {};

    position = AlignUp4(position + kFixedInfoSize);
    key.clear();
    valueLength = 0;
    if (!ReadHeader(block, *layout, position, valueLength, key)) return {};
    position += valueLength;
    if (!EqualsAsciiNoCase(key, L"StringFileInfo")) return {};

    key.clear();
    if (!ReadHeader(block, *layout, position, valueLength, key)) return {};
    return XString::Trim(key).empty() ? std::wstring() : key;
}

std::wstring TableFromTranslation(Bytes translation) {
    if (translation.size() < 4) return {};
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring name;
    for (std::size_t offset : {0u, 2u}) {
        unsigned value = translation[offset] | (translation[offset + 1] << 8);
        for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(value >> shift) & 0xF];
    }
    return name;
}

std::wstring QueryString(const Query& query, const std::wstring& field, const std::wstring& preferredTable,
                         const std::wstring& fallbackTable) {
    auto ask = [&](const std::wstring& table) { return query(L"\\StringFileInfo\\" + table + L"\\" + field); };
    std::optional<std::wstring> answer = ask(preferredTable);
    std::size_t length = answer ? answer->size() : 0;
    if (length > kMaxFieldChars) return {};
    if (length <= 1 && !fallbackTable.empty()) {
        answer = ask(fallbackTable);
        length = answer ? answer->size() : 0;
    }
    if (length <= 1) return {};
    return XString::Trim(XString::CutAtNul(*answer));
}

}  // namespace VersionBlock
