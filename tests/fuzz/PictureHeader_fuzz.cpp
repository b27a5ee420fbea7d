// Random file heads: reading the declared size never reads past the bytes,
// never loops for ever, and a picture it lets through declares a size
// within the limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "catalogue/PictureHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PictureHeader::Info info = PictureHeader::Read(std::span<const std::uint8_t>(data, size));
    if (PictureHeader::MayDecode(info) && info.size &&
        (info.size->width > PictureHeader::kMaxSide || info.size->height > PictureHeader::kMaxSide)) {
        std::abort();
    }
    if (info.format == PictureHeader::Format::unknown && PictureHeader::MayDecode(info)) std::abort();
    return 0;
}
