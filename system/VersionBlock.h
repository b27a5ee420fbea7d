#pragma once
// Reading a Windows version-information block. Every read is bounded by the
// block's size: a read that would pass it ends the walk with what was found so
// far, so a damaged or hostile block can make nothing go wrong.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace VersionBlock {

using Bytes = std::span<const std::uint8_t>;

// The 32-bit layout (a wType word, wide keys) or the 16-bit one (8-bit keys).
enum class Layout { Wide32, Narrow16 };

// The 32-bit layout when the word at offset 4 is below 2 (a wType of 0 or 1).
// Nothing when the block is too short to tell.
std::optional<Layout> DetectLayout(Bytes block);

// Reads one node header at position: a zero wLength reads nothing and leaves
// everything as it was; otherwise valueLength and key are read and position
// moves past the key's NUL, then up to the next multiple of 4. False when a
// read would pass the end of the block (nothing is changed then).
bool ReadHeader(Bytes block, Layout layout, std::size_t& position, std::uint16_t& valueLength, std::wstring& key);

// The name of the first string table below "StringFileInfo" (the fallback
// table), or empty when the block is not laid out as expected.
std::wstring FindFallbackTable(Bytes block);

// The preferred table named by the first translation pair: language, then code
// page, each as 4 upper-case hexadecimal digits. Empty for fewer than 4 bytes.
std::wstring TableFromTranslation(Bytes translation);

// Reads one field: query answers a sub-block path ("\StringFileInfo\table\field")
// with the value's text of its reported length, or nothing when it has none.
// A preferred answer longer than 1000 characters gives the empty text; one of 0
// or 1 characters asks the fallback table. The answer is cut at its first NUL
// and trimmed.
using Query = std::function<std::optional<std::wstring>(const std::wstring& subBlock)>;
std::wstring QueryString(const Query& query, const std::wstring& field, const std::wstring& preferredTable,
                         const std::wstring& fallbackTable);

// Finds a node by its sub-block path the way VerQueryValueW does: the path's
// parts, split at backslashes (empty parts skipped), name one child after
// another from the root, keys compared without regard to ASCII case; "\"
// alone names the root. The walk reads only what lies inside each node, each
// node inside its parent and the root inside the block: a node that would
// pass its parent, a zero-length node or a key without its NUL ends the walk
// with nothing.
//
// QueryValue gives the node's value bytes: wValueLength characters of two
// bytes for a text node (wType 1) of the 32-bit layout, else wValueLength
// bytes. QueryText gives wValueLength characters as VerQueryValueW reports
// them for text, whatever the node's type says. Both are cut short where the
// node ends, so a length counted in bytes instead of characters still gives
// the text in front of its NUL. The 16-bit layout's text is one byte a
// character, widened as it is (its keys and values are ASCII in practice).
std::optional<Bytes> QueryValue(Bytes block, std::wstring_view subBlock);
std::optional<std::wstring> QueryText(Bytes block, std::wstring_view subBlock);

}  // namespace VersionBlock
