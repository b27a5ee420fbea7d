#pragma once
// Chrome's settings files ("Preferences", "Secure Preferences"): reading what
// they say about extensions, and deciding which of them the catalogue takes.
// Pure: the files' bytes come in, decisions go out. (Taking an extension out
// of them is ChromeSettingsEdit's.)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ChromeRules {

// The most bytes of a browser settings file read as JSON (Preferences, and
// Secure Preferences, Local State and Firefox's extensions.json alike): real
// ones are a few megabytes, and each is held in memory whole while it is read.
inline constexpr std::uint64_t kMaxSettingsFileBytes = std::uint64_t{64} << 20;

using Bytes = std::span<const std::uint8_t>;

// One member of "extensions" → "settings", as far as the catalogue reads it.
struct Extension {
    std::wstring id;           // the member's name
    std::wstring path;         // "path": the folder below the Extensions folder (absolute when unpacked)
    std::wstring name;         // "manifest" → "name"
    std::wstring description;  // "manifest" → "description"
    std::wstring icon;         // the chosen "manifest" → "icons" entry
    int location = 0;          // "location": where Chrome got it from (see Location), 0 when not given
    bool installedByDefault = false;  // "was_installed_by_default"
    bool installedByOem = false;      // "was_installed_by_oem"
    // What the manifest says, where the settings carry one (today's Chrome
    // keeps it only for unpacked extensions; the rest is read from the folder).
    bool hasManifest = false;
    bool overridesSettings = false;  // "chrome_settings_overrides": search engine, home page, startup pages
    bool overridesNewTab = false;    // "chrome_url_overrides" → "newtab"
    std::wstring defaultLocale;      // "default_locale"
    std::wstring currentLocale;      // "current_locale", which Chrome adds to the manifests it keeps
};

// Chrome's numbers for where an extension came from ("location").
namespace Location {
inline constexpr int kInternal = 1;            // the web store, or installed by the user
inline constexpr int kExternalPref = 2;        // a preferences file beside Chrome
inline constexpr int kExternalRegistry = 3;    // the registry
inline constexpr int kUnpacked = 4;            // loaded from a folder by the user
inline constexpr int kComponent = 5;           // part of Chrome
inline constexpr int kExternalPrefDownload = 6;  // an external update address
inline constexpr int kExternalPolicyDownload = 7;
inline constexpr int kCommandLine = 8;         // loaded from a folder named on the command line
inline constexpr int kExternalPolicy = 9;
inline constexpr int kExternalComponent = 10;
}  // namespace Location

// Installed from an external source: Chrome installs it again at its next
// start unless its id is in "extensions" → "external_uninstalls".
bool IsExternal(int location) noexcept;
// Installed by a policy: Chrome puts it back whatever is done to its files.
bool IsByPolicy(int location) noexcept;
// Loaded from a folder of its own, named by an absolute "path": read, never deleted.
bool IsUnpacked(int location) noexcept;

struct Preferences {
    std::vector<std::wstring> toolbarIds;  // "extensions" → "toolbar", in order
    std::vector<std::wstring> pinnedIds;   // "extensions" → "pinned_extensions", in order
    std::vector<Extension> extensions;     // "extensions" → "settings", in file order
};

// Parses the file (UTF-8, or UTF-16LE with its byte-order mark) leniently:
// comments and trailing commas pass, text after the first complete value is
// ignored. Nothing for a file that is not JSON; a settings member of the
// wrong shape costs only itself.
std::optional<Preferences> ParsePreferences(Bytes file);
// The same for a file read into memory, read in place without a copy (room
// for one more byte spares moving it).
std::optional<Preferences> ParsePreferences(std::vector<std::uint8_t>&& file);

// Both settings files of one profile read as one: every extension either
// names, and where both name one, the one "Secure Preferences" holds (Chrome
// keeps the settings there on Windows). The toolbar lists are Preferences'.
Preferences MergeSettings(Preferences preferences, Preferences secure);

// A manifest.json of an extension's folder, read as the settings' "manifest"
// member is: name, description, icon, the overrides and the default locale.
// Comments pass, as Chrome allows them there. Nothing for a text that is not
// a JSON object.
std::optional<Extension> ParseManifest(Bytes file);
// What a read manifest gives an extension whose settings carried none.
void TakeManifest(Extension& extension, const Extension& manifest);

// The name of a "__MSG_name__" placeholder (the text between the marks), or
// nothing for any other text.
std::optional<std::string> MessageName(std::wstring_view text);
// The "message" of the named entry of a _locales messages.json, names matched
// without regard to case; nothing when the file or the entry has none.
std::optional<std::wstring> FindMessage(Bytes messagesFile, std::string_view name);
// The folder names below "_locales" to look in, in order: the current locale
// (as given and with "-" as "_"), then the default one; names that are not a
// plain locale tag are left out.
std::vector<std::wstring> LocaleFolders(const Extension& extension);

// The icon to show: the "32" entry, else the "48" one, else the first
// non-empty one, in file order.
std::wstring ChooseIcon(const std::vector<std::pair<std::wstring, std::wstring>>& icons);

// Whether the list holds the id, letter case ignored.
bool ContainsId(const std::vector<std::wstring>& ids, std::wstring_view id);

// The extensions the catalogue takes. An extension counts as a toolbar when
// its id is in the "toolbar" or "pinned_extensions" list, among the
// registry's ids, or its manifest takes over the search engine, home page,
// startup pages or new-tab page; isToolbar also counts a name with "toolbar".
// Never taken: extensions without a path; and, unless the registry names
// them, Chrome's own (component) extensions and those it installed by
// default or for the maker of the computer.
struct Selected {
    Extension extension;
    bool isToolbar = false;
    bool registryListed = false;
};
std::vector<Selected> SelectExtensions(const Preferences& preferences, const std::vector<std::wstring>& registryIds,
                                       bool toolbarsOnly);
// The same, moving the extensions taken out of preferences given up.
std::vector<Selected> SelectExtensions(Preferences&& preferences, const std::vector<std::wstring>& registryIds,
                                       bool toolbarsOnly);

// Chrome's own form of an extension id, the only one whose folder below the
// Extensions folder is ever deleted: exactly 32 letters from a to p (capitals
// too, as the registry may spell them).
bool IsExtensionId(std::wstring_view id);

// The file cannot be read as text.
class PreferencesReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ChromeRules
