/*
 * Reads version resource blocks as raw bytes, in a layout with 16-bit characters and in one with
 * 8-bit characters. QueryValue and QueryText follow a path through the node tree with FindNode and
 * ReadNode, which keep every child within its parent's bounds. FindFallbackTable takes another
 * route: it steps over the leading headers with ReadHeader to reach the first string table's name.
 * QueryString works through a caller's query function and tries a preferred table name, then a
 * fallback.
 */
#include "system/VersionBlock.h"

#include <algorithm>
#include <utility>

#include "system/XString.h"

namespace VersionBlock {

namespace {

constexpr std::size_t kFixedInfoSize = 52;
constexpr std::size_t kMaxFieldChars = 1000;

// Reads a little-endian word: the bytes 34 12 give 0x1234. The position is compared with the size
// first, so that the subtraction cannot wrap around.
std::optional<std::uint16_t> Word(Bytes block, std::size_t position) {
    if (position > block.size() || block.size() - position < 2) return std::nullopt;
    return static_cast<std::uint16_t>(block[position] | (block[position + 1] << 8));
}

// Rounds up to a multiple of four, counted from the start of the block: 5 becomes 8, and 8 stays
// 8.
std::size_t AlignUp4(std::size_t position) { return (position + 3) & ~static_cast<std::size_t>(3); }

bool EqualsAsciiNoCase(std::wstring_view a, std::wstring_view b) {
    return XString::AsciiLower(a) == XString::AsciiLower(b);
}

// One node as the sub-block walk sees it; every offset lies inside the block.
struct Node {
    std::size_t end = 0;       // one past the node's last byte
    std::size_t value = 0;     // where the value starts (at most end)
    std::size_t children = 0;  // where the first child would start
    std::uint16_t valueLength = 0;
    bool text = false;
    std::wstring key;
};

// The node at start, which must lie inside [start, limit) whole. Nothing for a
// zero length (the end of a list, as VerQueryValueW takes it) or any damage.
std::optional<Node> ReadNode(Bytes block, Layout layout, std::size_t start, std::size_t limit) {
    if (limit > block.size() || start >= limit) return std::nullopt;
    auto length = Word(block, start);
    if (!length || *length == 0 || *length > limit - start) return std::nullopt;
    Node node;
    node.end = start + *length;
    // From here on reads are cut off at this node's end, so a key without a terminator fails
    // instead of running on into the next node.
    const Bytes inside = block.first(node.end);
    auto valueLength = Word(inside, start + 2);
    if (!valueLength) return std::nullopt;
    node.valueLength = *valueLength;

    std::size_t cursor = start + 4;
    if (layout == Layout::Wide32) {
        auto type = Word(inside, cursor);
        if (!type) return std::nullopt;
        node.text = *type == 1;
        cursor += 2;
        for (;;) {
            auto c = Word(inside, cursor);
            if (!c) return std::nullopt;
            cursor += 2;
            if (*c == 0) break;
            node.key += static_cast<wchar_t>(*c);
        }
    } else {
        for (;;) {
            if (cursor >= node.end) return std::nullopt;
            std::uint8_t c = block[cursor++];
            if (c == 0) break;
            node.key += static_cast<wchar_t>(c);
        }
    }
    // Padding after the key may pass the end of a node without a value. With the key ending at 37
    // and the node at 38, the aligned 40 is pulled back to 38, which leaves an empty value.
    node.value = std::min(AlignUp4(cursor), node.end);
    // A text value's length counts 16-bit characters, so 5 means 10 bytes; other lengths are bytes
    // already. Narrow16 nodes have no type word and keep text false.
    const std::size_t valueBytes = node.text ? 2 * std::size_t{node.valueLength} : node.valueLength;
    // This may lie beyond end; FindNode's child loop then does not run at all.
    node.children = AlignUp4(node.value + valueBytes);
    return node;
}

// The node a sub-block path names, with the block's layout.
std::optional<std::pair<Node, Layout>> FindNode(Bytes block, std::wstring_view subBlock) {
    auto layout = DetectLayout(block);
    if (!layout) return std::nullopt;
    std::optional<Node> node = ReadNode(block, *layout, 0, block.size());
    // Each round takes one part off the path and goes down one level. Empty parts stay at the
    // current node, so the leading backslash of "\StringFileInfo\040904B0" keeps the root, and a
    // lone "\" names the root itself. The root's own key is not compared.
    while (node) {
        const std::size_t slash = subBlock.find(L'\\');
        const std::wstring_view part = subBlock.substr(0, slash);
        subBlock = slash == std::wstring_view::npos ? std::wstring_view() : subBlock.substr(slash + 1);
        if (!part.empty()) {
            std::optional<Node> found;
            // The next sibling starts at the aligned end of the last one. ReadNode accepts no zero
            // length, so each step moves forward and the loop ends.
            for (std::size_t child = node->children; child < node->end && !found;) {
                std::optional<Node> candidate = ReadNode(block, *layout, child, node->end);
                // A sibling that cannot be read gives no trustworthy start for the next one, so
                // the whole search ends here.
                if (!candidate) return std::nullopt;
                if (EqualsAsciiNoCase(candidate->key, part)) found = std::move(candidate);
                else child = AlignUp4(candidate->end);
            }
            node = std::move(found);
        }
        if (slash == std::wstring_view::npos) break;
    }
    if (!node) return std::nullopt;
    return std::pair{std::move(*node), *layout};
}

}  // namespace

// In the wide layout offset 4 holds the type word, 0 or 1. In the narrow one the key starts there,
// and the "VS" of VS_VERSION_INFO reads as 0x5356.
std::optional<Layout> DetectLayout(Bytes block) {
    auto word = Word(block, 4);
    if (!word) return std::nullopt;
    return *word < 2 ? Layout::Wide32 : Layout::Narrow16;
}

// Moves position from a header to its aligned value and hands out the value length and key. A zero
// length also returns true but leaves all three outputs untouched, so a caller must clear the key
// beforehand to notice it. Reads are bounded by the block, not by the node's stated length.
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
    // For a wide VS_VERSION_INFO at 0, the 6 header bytes and 16 characters with the terminator
    // end at 38, so the value starts at 40.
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

    // Continues the wide example: 40 plus 52 is 92, already aligned, where the first child's
    // header starts.
    position = AlignUp4(position + kFixedInfoSize);
    key.clear();
    valueLength = 0;
    if (!ReadHeader(block, *layout, position, valueLength, key)) return {};
    position += valueLength;
    if (!EqualsAsciiNoCase(key, L"StringFileInfo")) return {};

    // Without this, a zero-length header would leave "StringFileInfo" in the key, and that would
    // be returned as the table's name.
    key.clear();
    if (!ReadHeader(block, *layout, position, valueLength, key)) return {};
    return XString::Trim(key).empty() ? std::wstring() : key;
}

// Builds the table name from the first language and code page pair: the bytes 09 04 B0 04 become
// "040904B0". Further pairs are ignored, and fewer than four bytes give an empty name.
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
    // An answer of one character counts as empty, because QueryText keeps terminators and a value
    // holding nothing but its terminator has length 1.
    if (length <= 1 && !fallbackTable.empty()) {
        answer = ask(fallbackTable);
        length = answer ? answer->size() : 0;
    }
    if (length <= 1) return {};
    return XString::Trim(XString::CutAtNul(*answer));
}

// The result is a view into block, not a copy, so it must not outlive the block's bytes. A stated
// length that runs past the node is cut to what the node holds.
std::optional<Bytes> QueryValue(Bytes block, std::wstring_view subBlock) {
    auto found = FindNode(block, subBlock);
    if (!found) return std::nullopt;
    const Node& node = found->first;
    const bool wide = found->second == Layout::Wide32;
    const std::size_t stated = wide && node.text ? 2 * std::size_t{node.valueLength} : node.valueLength;
    return block.subspan(node.value, std::min(stated, node.end - node.value));
}

std::optional<std::wstring> QueryText(Bytes block, std::wstring_view subBlock) {
    auto found = FindNode(block, subBlock);
    if (!found) return std::nullopt;
    const Node& node = found->first;
    const Bytes room = block.subspan(node.value, node.end - node.value);
    std::wstring text;
    if (found->second == Layout::Wide32) {
        // The length is taken as characters whatever the node's type, limited to the whole ones
        // that fit: a stated 6 with 8 bytes of room gives 4. Terminators stay in the text, and
        // QueryString cuts at the first.
        const std::size_t chars = std::min<std::size_t>(node.valueLength, room.size() / 2);
        for (std::size_t i = 0; i < chars; ++i) text += static_cast<wchar_t>(room[2 * i] | (room[2 * i + 1] << 8));
    } else {
        const std::size_t chars = std::min<std::size_t>(node.valueLength, room.size());
        // Each byte becomes one character of the same value, with no code page applied.
        for (std::size_t i = 0; i < chars; ++i) text += static_cast<wchar_t>(room[i]);
    }
    return text;
}

}  // namespace VersionBlock
