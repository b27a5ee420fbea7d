// Random extensions.json texts and ids: wherever RapidJSON, with the lenient
// rules, reads the file, the edit's result reads as the file's tree with
// exactly the id's elements taken out of the "addons" arrays, and nothing
// else of the file changed; where it does not, the edit refuses it. The
// reader of the list refuses exactly what the edit refuses.
//
// The first byte's low four bits give the id's length; the id's bytes
// follow, then the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue/FirefoxAddons.h"
#include "catalogue/FirefoxAddonsEdit.h"
#include "support/AddonsEditOracle.h"

using namespace FirefoxAddons;
namespace Oracle = AddonsEditOracle;

namespace {

// Whether b is a with some bytes left out.
bool LeavesOut(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::size_t j = 0;
    for (std::size_t i = 0; i < a.size() && j < b.size(); ++i) {
        if (a[i] == b[j]) ++j;
    }
    return j == b.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t idLength = std::min<std::size_t>(data[0] & 15, size - 1);
    const std::string id(reinterpret_cast<const char*>(data + 1), idLength);
    const std::vector<std::uint8_t> file(data + 1 + idLength, data + size);

    const auto before = SettingsEditOracle::Parse(Oracle::TextOf(file));
    const auto list = ParseAddons(file);
    if (list.has_value() != (before && before->IsObject())) std::abort();
    AddonsEdit edit;
    try {
        edit = RemoveAddon(file, id);
    } catch (const ChromeRules::PreferencesReadError&) {
        if (before) std::abort();  // every text RapidJSON reads, the edit reads
        return 0;
    }
    if (!before) return 0;  // read where RapidJSON is stricter (numbers too large for a double)

    if (!edit.changed && edit.bytes != file) std::abort();
    if (!LeavesOut(file, edit.bytes)) std::abort();  // a removal only ever leaves bytes out
    const auto after = SettingsEditOracle::Parse(Oracle::TextOf(edit.bytes));
    if (!after) std::abort();
    const auto expected = SettingsEditOracle::Parse(Oracle::TextOf(file));
    Oracle::Apply(*expected, id);
    if (!SettingsEditOracle::Same(*after, *expected)) std::abort();
    if (edit.changed == SettingsEditOracle::Same(*expected, *before)) std::abort();
    // Done once, it is done: nothing of the id is left to take.
    if (RemoveAddon(edit.bytes, id).changed) std::abort();
    if (edit.changed == edit.members.empty()) std::abort();  // it names what it took out
    return 0;
}
