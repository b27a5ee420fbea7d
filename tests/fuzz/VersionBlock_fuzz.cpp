// Any bytes as a version block: the walk must stay inside them and end, and
// every sub-block lookup must answer from inside the block.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "system/VersionBlock.h"

namespace {

// The paths the program asks, a path through the table the block itself names,
// and odd spellings of them.
void Lookups(VersionBlock::Bytes block) {
    const std::wstring table = VersionBlock::FindFallbackTable(block);
    const std::wstring paths[] = {
        L"\\",
        L"\\VarFileInfo\\Translation",
        L"\\StringFileInfo\\040904B0\\CompanyName",
        L"\\StringFileInfo\\" + table + L"\\FileDescription",
        L"\\\\stringfileinfo\\\\" + table + L"\\",
        L"StringFileInfo\\" + table + L"\\ProductName\\FileVersion",
    };
    for (const std::wstring& path : paths) {
        if (auto value = VersionBlock::QueryValue(block, path)) {
            if (value->size() > block.size() ||
                (!value->empty() && (value->data() < block.data() ||
                                     value->data() + value->size() > block.data() + block.size()))) {
                std::abort();
            }
        }
        if (auto text = VersionBlock::QueryText(block, path)) {
            if (text->size() > block.size()) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VersionBlock::Bytes block(data, size);
    VersionBlock::FindFallbackTable(block);
    VersionBlock::TableFromTranslation(block);
    if (auto layout = VersionBlock::DetectLayout(block)) {
        std::size_t position = 0;
        std::uint16_t valueLength = 0;
        std::wstring key;
        for (int i = 0; i < 64 && VersionBlock::ReadHeader(block, *layout, position, valueLength, key); ++i) {
            std::size_t next = position + valueLength;
            if (next <= position) break;
            position = next;
        }
    }
    Lookups(block);
    return 0;
}
