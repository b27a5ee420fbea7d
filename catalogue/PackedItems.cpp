#include "catalogue/PackedItems.h"

#include "system/XString.h"

std::optional<PackedItems> PackedItems::Pick(ZipReader::Bytes archive, std::wstring_view filter) {
    const std::optional<ZipReader::Directory> directory = ZipReader::ReadDirectory(archive);
    if (!directory) return std::nullopt;

    PackedItems picked;
    for (const ZipReader::Item& item : directory->items) {
        if (item.IsFolder()) continue;
        const std::string_view leaf = ZipReader::LeafName(item.name);
        if (!ZipReader::IsPlainFileName(leaf)) continue;
        const std::wstring name = XString::FromUtf8(leaf);
        // Semicolons separate the filter's names: a name holding one could
        // match across two of them.
        if (name.find(L';') != std::wstring::npos) continue;
        std::wstring key = XString::AsciiLower(name);
        if (filter.find(L";" + key + L";") == std::wstring_view::npos) continue;
        // The file system would not tell such names apart: the first one stays.
        if (picked.FItems.contains(key)) continue;

        ZipReader::Extracted extracted = ZipReader::Extract(archive, *directory, item);
        if (extracted.fault != ZipReader::Fault::None) return std::nullopt;
        picked.FItems.emplace(std::move(key), std::move(extracted.data));
    }
    return picked;
}

const std::vector<std::uint8_t>* PackedItems::Find(std::wstring_view name) const {
    const auto found = FItems.find(XString::AsciiLower(name));
    return found == FItems.end() ? nullptr : &found->second;
}
