#pragma once
// The items of a packed add-on that a scan reads (its manifests), taken
// straight from the archive's bytes. They are the items an unpacking into an
// empty folder would write, with the same checks: a folder entry, a name that
// is no plain file name or a name the filter does not list is passed over;
// of several items whose names differ only in case, the first in the central
// directory's order is the one kept; and an archive without a believable
// directory, or whose kept item fails its checks, gives nothing at all.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ZipReader.h"

class PackedItems {
public:
    // filter as the unpacking takes it: lower-case names, each enclosed in
    // semicolons (";install.rdf;chrome.manifest;").
    static std::optional<PackedItems> Pick(ZipReader::Bytes archive, std::wstring_view filter);

    // The bytes of the item of that name (compared in ASCII lower case, as
    // the filter is), or nothing when the archive holds none that was kept.
    const std::vector<std::uint8_t>* Find(std::wstring_view name) const;

private:
    std::map<std::wstring, std::vector<std::uint8_t>, std::less<>> FItems;  // by lower-case name
};
