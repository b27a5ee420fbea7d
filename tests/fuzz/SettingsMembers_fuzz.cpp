// Random settings files and ids, through a browser's edit and back: what the
// edit took out, put back into the edited file, is what taking it out of the
// restored file takes again, and a file the browsers' reader reads stays one
// it reads. A change that cannot be put back is refused, never half done.
//
// The first byte chooses: bit 0 adds the id to "external_uninstalls", bit 1
// writes the text as UTF-16LE with its mark, bit 2 edits it as Firefox's
// extensions.json, bits 3 to 5 give the id's length; the id's bytes follow,
// then the text.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ChromeSettingsEdit.h"
#include "catalogue/FirefoxAddonsEdit.h"
#include "catalogue/MembersCopy.h"
#include "catalogue/SettingsMembers.h"
#include "support/SettingsEditOracle.h"
#include "system/XString.h"

namespace Oracle = SettingsEditOracle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool add = (data[0] & 1) != 0;
    const bool utf16 = (data[0] & 2) != 0;
    const bool firefox = (data[0] & 4) != 0;
    const std::size_t idLength = std::min<std::size_t>((data[0] >> 3) & 7, size - 1);
    const std::string id(reinterpret_cast<const char*>(data + 1), idLength);
    std::vector<std::uint8_t> file(data + 1 + idLength, data + size);
    if (utf16 && !firefox) {
        const std::u16string units =
            XString::ToUtf16(XString::FromUtf8(std::string_view(reinterpret_cast<const char*>(file.data()), file.size())));
        file = {0xFF, 0xFE};
        for (char16_t unit : units) {
            file.push_back(static_cast<std::uint8_t>(unit & 0xFF));
            file.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
    }
    std::vector<std::uint8_t> edited;
    std::vector<PlanMemberChange> changes;
    try {
        if (firefox) {
            auto edit = FirefoxAddons::RemoveAddon(file, id);
            edited = std::move(edit.bytes);
            changes = std::move(edit.members);
        } else {
            auto edit = ChromeRules::RemoveExtensionFromSettings(file, id, add);
            edited = std::move(edit.bytes);
            changes = std::move(edit.members);
        }
    } catch (const ChromeRules::PreferencesReadError&) {
        return 0;
    }
    std::vector<SettingsMembers::Member> taken;
    try {
        taken = SettingsMembers::TakenMembers(file, changes);
    } catch (const ChromeRules::PreferencesReadError&) {
        return 0;  // a member's container that is no container where the browser reads it
    }
    // The saved copy reads back as it was written.
    const MembersCopy copy{L"C:\\Preferences", taken};
    const std::string written = WriteMembersCopy(copy);
    const auto read = ReadMembersCopy({reinterpret_cast<const std::uint8_t*>(written.data()), written.size()});
    if (!read.copy || !(*read.copy == copy)) std::abort();

    SettingsMembers::PutBack back;
    try {
        back = SettingsMembers::PutBackMembers(edited, taken);
    } catch (const ChromeRules::PreferencesReadError&) {
        std::abort();  // what was taken out of a file always goes back into its edit
    }
    if (SettingsMembers::TakenMembers(back.bytes, changes) != taken) std::abort();
    if (Oracle::Parse(Oracle::TextOf(file)) && !Oracle::Parse(Oracle::TextOf(back.bytes))) std::abort();
    return 0;
}
