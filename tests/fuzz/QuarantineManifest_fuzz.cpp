// Random manifests: reading never fails badly, every saved file it names is
// a plain name, and what is read writes back to a text that reads the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "catalogue/FileCopy.h"
#include "catalogue/QuarantineManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto read = Quarantine::ReadManifest({data, size});
    if (!read.manifest) {
        if (read.error.empty()) std::abort();
        return 0;
    }
    if (!Quarantine::IsRunId(read.manifest->runId)) std::abort();
    for (const auto& entry : read.manifest->entries) {
        for (const auto& action : entry.actions) {
            if (action.saved && !IsPlainStoredName(action.saved->file)) std::abort();
        }
    }
    const std::string again = Quarantine::WriteManifest(*read.manifest);
    const auto reread = Quarantine::ReadManifest({reinterpret_cast<const std::uint8_t*>(again.data()), again.size()});
    if (!reread.manifest || !(*reread.manifest == *read.manifest)) std::abort();
    return 0;
}
