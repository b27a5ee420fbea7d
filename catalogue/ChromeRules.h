#pragma once
// Chrome's "Preferences" file: reading what it says about extensions, and
// taking one extension out of it as text, line by line, so that everything
// else in the file comes back exactly as it was. Pure: the file's bytes come
// in, decisions and new bytes go out.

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
    std::wstring path;         // "path": the folder below the Extensions folder
    std::wstring name;         // "manifest" → "name"
    std::wstring description;  // "manifest" → "description"
    std::wstring icon;         // the chosen "manifest" → "icons" entry
};

struct Preferences {
    std::vector<std::wstring> toolbarIds;  // "extensions" → "toolbar", in order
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

// The icon to show: the "32" entry, else the "48" one, else the first
// non-empty one, in file order.
std::wstring ChooseIcon(const std::vector<std::pair<std::wstring, std::wstring>>& icons);

// Whether the list holds the id, letter case ignored.
bool ContainsId(const std::vector<std::wstring>& ids, std::wstring_view id);

// The extensions the catalogue takes: those with a path and, for toolbars
// only, those whose id is listed; isToolbar also counts a name with "toolbar".
struct Selected {
    Extension extension;
    bool isToolbar = false;
};
std::vector<Selected> SelectExtensions(const Preferences& preferences, const std::vector<std::wstring>& toolbarIds,
                                       bool toolbarsOnly);
// The same, moving the extensions taken out of preferences given up.
std::vector<Selected> SelectExtensions(Preferences&& preferences, const std::vector<std::wstring>& toolbarIds,
                                       bool toolbarsOnly);

// Chrome's own form of an extension id, the only one whose folder below the
// Extensions folder is ever deleted: exactly 32 letters from a to p (capitals
// too, as the registry may spell them).
bool IsExtensionId(std::wstring_view id);

// Takes the quoted id out of a one-line array of strings, keeping the layout
// `[ "a", "b" ]`: from the first, a middle or the last place, or the only one.
std::string RemoveIdFromLine(const std::string& line, const std::string& id);
std::u16string RemoveIdFromLine(const std::u16string& line, const std::u16string& id);

// What EditLines did, by the lines' indices before the edit.
struct EditReport {
    std::optional<std::size_t> idsLine;      // the "ids" array line, rewritten
    std::optional<std::size_t> toolbarLine;  // the "toolbar" array line, rewritten
    std::optional<std::pair<std::size_t, std::size_t>> block;  // settings block deleted, first and last line
    std::optional<std::size_t> commaLine;    // the line that lost its trailing comma
};

// Takes the id out of the "ids" and "toolbar" lines and cuts its settings
// block (the last one in the file), going up from the end. The search for a
// block's end never passes the block's own closing brace; a block without a
// comma after it (the last member) goes too, with the comma before it.
EditReport EditLines(std::vector<std::string>& lines, const std::string& id);
EditReport EditLines(std::vector<std::u16string>& lines, const std::u16string& id);

// The file cannot be read as text.
class PreferencesReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole removal as text: the file's lines (CR LF, LF and CR all end one)
// edited, every line written back followed by CR LF, in the file's encoding
// with its byte-order mark. Raises PreferencesReadError for a UTF-16 file of
// an odd length.
std::vector<std::uint8_t> RemoveFromPreferences(Bytes file, const std::wstring& id);

}  // namespace ChromeRules
