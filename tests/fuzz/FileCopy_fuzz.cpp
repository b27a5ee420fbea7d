// Random lists of saved files: reading never fails badly, and what is read
// names only plain places and plain stored names, and writes back to a text
// that reads the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "catalogue/FileCopy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = ReadFileCopy({data, size});
    if (!read.copy) {
        if (read.error.empty()) std::abort();
        return 0;
    }
    for (const auto& item : read.copy->items) {
        if (!IsPlainItemPlace(item.relative)) std::abort();
        if (item.kind == SavedItemKind::file && !IsPlainStoredName(item.stored)) std::abort();
    }
    const std::string again = WriteFileCopy(*read.copy);
    const auto reread = ReadFileCopy({reinterpret_cast<const std::uint8_t*>(again.data()), again.size()});
    if (!reread.copy || !(*reread.copy == *read.copy)) std::abort();
    return 0;
}
