// Random registry copies: reading never fails badly, what is read holds only
// plain subkey names and writes back to a text that reads the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "catalogue/RegistryCopy.h"

namespace {

void CheckNames(const RegistryKeyCopy& key) {
    for (const auto& subkey : key.subkeys) {
        if (subkey.name.empty() || subkey.name.find(L'\\') != std::wstring::npos) std::abort();
        CheckNames(subkey);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = ReadRegistryCopy({data, size});
    if (!read.copy) {
        if (read.error.empty()) std::abort();
        return 0;
    }
    CheckNames(read.copy->key);
    const std::string again = WriteRegistryCopy(*read.copy);
    const auto reread = ReadRegistryCopy({reinterpret_cast<const std::uint8_t*>(again.data()), again.size()});
    if (!reread.copy || !(*reread.copy == *read.copy)) std::abort();
    return 0;
}
