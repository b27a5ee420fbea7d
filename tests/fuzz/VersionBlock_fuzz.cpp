// Any bytes as a version block: the walk must stay inside them and end.

#include <cstddef>
#include <cstdint>

#include "system/VersionBlock.h"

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
    return 0;
}
