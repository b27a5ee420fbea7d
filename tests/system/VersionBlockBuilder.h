/*
 * A test composes a tree of VersionNode objects with Add, then Wide or Narrow has Build lay it out
 * as bytes, parent before children. Wide uses a six-byte header and two bytes per key character,
 * Narrow a four-byte header and one. StandardBlock supplies a ready tree whose table name and two
 * of its keys a test can change.
 */
#pragma once
// Builds version-information blocks for tests, in either layout.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VersionNode {
public:
    VersionNode(std::wstring key, std::vector<std::uint8_t> value = {}, std::uint16_t type = 0)
        : key_(std::move(key)), value_(std::move(value)), type_(type) {}
    // The child is stored by value, so it must be complete before it is added: later changes to
    // the caller's node do not reach the tree.
    VersionNode& Add(VersionNode child) {
        children_.push_back(std::move(child));
        return *this;
    }
    // Overrides the stored wValueLength (for malformed blocks).
    VersionNode& ValueLength(std::uint16_t length) {
        valueLength_ = length;
        return *this;
    }

    std::vector<std::uint8_t> Wide() const { return Build(true); }
    std::vector<std::uint8_t> Narrow() const { return Build(false); }

private:
    // Alignment counts from the start of the node's own bytes; it also holds inside the parent,
    // which pads to four before each child.
    static void Pad(std::vector<std::uint8_t>& out) {
        while (out.size() % 4) out.push_back(0);
    }
    static void Word(std::vector<std::uint8_t>& out, size_t at, std::uint16_t value) {
        out[at] = static_cast<std::uint8_t>(value & 0xFF);
        out[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    std::vector<std::uint8_t> Build(bool wide) const {
        // The header is reserved as zeros and filled in last, when the length with all children is
        // known.
        std::vector<std::uint8_t> out(wide ? 6 : 4, 0);
        for (wchar_t c : key_) {
            out.push_back(static_cast<std::uint8_t>(c & 0xFF));
            if (wide) out.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
        }
        out.push_back(0);
        if (wide) out.push_back(0);
        Pad(out);
        out.insert(out.end(), value_.begin(), value_.end());
        Pad(out);
        for (const auto& child : children_) {
            auto bytes = child.Build(wide);
            out.insert(out.end(), bytes.begin(), bytes.end());
            Pad(out);
        }
        // Counts the padding at the end too, and must fit 16 bits.
        Word(out, 0, static_cast<std::uint16_t>(out.size()));
        Word(out, 2, valueLength_ ? *valueLength_ : static_cast<std::uint16_t>(value_.size()));
        if (wide) Word(out, 4, type_);
        return out;
    }

    std::wstring key_;
    std::vector<std::uint8_t> value_;
    std::uint16_t type_;
    std::optional<std::uint16_t> valueLength_;
    std::vector<VersionNode> children_;
};

// The usual shape: root with 52 bytes of fixed information, StringFileInfo
// with one table, VarFileInfo.
inline VersionNode StandardBlock(const std::wstring& table, const std::wstring& rootKey = L"VS_VERSION_INFO",
                                 const std::wstring& stringsKey = L"StringFileInfo") {
    VersionNode root(rootKey, std::vector<std::uint8_t>(52, 0xEE));
    VersionNode strings(stringsKey, {}, 1);
    strings.Add(VersionNode(table, {}, 1).Add(VersionNode(L"FileDescription", {'x', 0, 0, 0}, 1)));
    root.Add(strings);
    root.Add(VersionNode(L"VarFileInfo", {}, 1).Add(VersionNode(L"Translation", {0x09, 0x04, 0xB0, 0x04})));
    return root;
}
