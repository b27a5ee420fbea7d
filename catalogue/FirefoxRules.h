#pragma once
// The rules that read Firefox's files and judge its add-ons: "profiles.ini",
// "install.rdf", "chrome.manifest" and the XUL files, all as text. Pure: the
// files are read and decoded by the caller (the ANSI code page and the
// system's lower-casing live there).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/FileRules.h"

namespace FirefoxRules {

// The key, under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, whose values name
// add-ons that other programs installed.
inline constexpr wchar_t kExtensionsKey[] = L"SOFTWARE\\Mozilla\\Firefox\\Extensions";

// Lower-casing as the system does it; here it must keep the length, because
// values are found in the lower-cased text and cut from the original at the
// same positions.
using FileRules::LowerCase;

// ---- Text ------------------------------------------------------------------

// UTF-8 bytes, a byte-order mark at the start skipped; malformed sequences
// become U+FFFD.
std::wstring Utf8Text(std::string_view bytes);

// Text whose byte-order mark names its encoding (UTF-8, UTF-16LE, UTF-16BE);
// nothing when there is no mark, and the caller decides.
std::optional<std::wstring> TextByBom(std::string_view bytes);

// Whether the bytes are well-formed UTF-8 (pure ASCII is).
bool IsUtf8(std::string_view bytes);

// Lines split at CR LF, a lone CR or a lone LF; no empty line after a final break.
std::vector<std::wstring> SplitLines(std::wstring_view text);

// ---- profiles.ini ----------------------------------------------------------

struct IniSection {
    std::wstring Name;
    std::vector<std::pair<std::wstring, std::wstring>> Values;  // in file order, trimmed
};

// The sections in file order, as the Windows INI reader sees them: lines
// trimmed, "[name]" opens a section, "key=value" (a line without "=" is a key
// with an empty value), a value's enclosing pair of quotes dropped, lines
// starting with ";" and lines before the first section ignored.
std::vector<IniSection> ParseIni(std::wstring_view text);

// A value as the INI reader finds it: the first section of that name and the
// first key of that name in it, both compared without regard to ASCII case.
std::optional<std::wstring> IniValue(const std::vector<IniSection>& sections, std::wstring_view section,
                                     std::wstring_view key);

// An INI integer as the INI reader's caller converts it: optional sign, then
// decimal digits or hexadecimal after "$" or "0x"; anything else gives the default.
int IniInteger(std::wstring_view value, int fallback);

// The profile folders "profiles.ini" names, each ending in "\", in the order
// of their sections. Only sections whose name starts with "Profile" (exact
// case) and that have both "Path" and "IsRelative" count; a relative path is
// put behind firefoxFolder (which ends in "\"). Slashes stay as written.
// Whether the folders exist is for the caller to test.
std::vector<std::wstring> ProfileFolders(std::wstring_view iniText, std::wstring_view firefoxFolder);

// ---- The "extensions" folder -----------------------------------------------

// Whether an entry of a profile's "extensions" folder is an add-on to read:
// not ".", ".." nor "staged" (Firefox's folder of pending installs; exact case).
bool IsAddOnEntry(std::wstring_view name);

// Where a registered add-on (a path from the registry, which any program may
// write) may be deleted from: the folder that holds it. Nothing (no deletion)
// for a path that has no canonical form or holds "." or ".." parts, a drive
// root, a folder named "extensions" or "profiles", or one that is or holds a
// Firefox profile or the Firefox folder itself. The add-on's own folder or file must then lie
// strictly inside the answer.
std::optional<std::wstring> RegisteredRemovalRoot(std::wstring_view addOnPath,
                                                  const std::vector<std::wstring>& protectedFolders,
                                                  const LowerCase& lower);

// The filter that unpacks the two manifests of a packed add-on.
inline constexpr wchar_t kManifestFilter[] = L";install.rdf;chrome.manifest;";

// ---- Manifests -------------------------------------------------------------

// The first line of "chrome.manifest" that starts with "content" (compared in
// lower case after trimming), trimmed, in its own case; empty when none does.
std::wstring ChromeContentLine(std::wstring_view manifestText, const LowerCase& lower);

struct InstallManifest {
    std::wstring Name;
    std::wstring Description;  // raw: the entry's setter turns its CR LF pairs into blanks
    std::wstring UpdateURL;
    std::wstring IconPath;
};

// Reads "install.rdf" by searching its text, without XML parsing: entities and
// CDATA stay as written. Nothing when the file has neither the element style
// ("<em:name>") nor the attribute style (em:name="...") or when its name has
// no terminator. The name and description come from an English localized
// block when one exists; the update and icon addresses always from the whole file.
std::optional<InstallManifest> ReadInstallManifest(std::wstring_view text, const LowerCase& lower);

// ---- Toolbar rules ---------------------------------------------------------

// A XUL file that closes a toolbar element (exact case).
bool XulHasToolbar(std::wstring_view xulText);

// The verdict: a toolbar in the XUL files, else "toolbar" in the name, else an
// update address outside ".mozdev.org/"; then the fixed lists of names that
// are never or always toolbars.
bool IsToolbar(bool xulHasToolbar, std::wstring_view name, std::wstring_view updateUrl, const LowerCase& lower);

// ---- Icons -----------------------------------------------------------------

// The icon's path relative to the add-on's folder, "chrome\skin\logo.png" for
// "chrome://myext/skin/logo.png", lower-cased. Nothing for an empty address,
// one that is neither chrome:// nor resource://, an add-on whose content line
// points into a jar, and a path that would leave the add-on's folder (a ".."
// part, a drive or stream colon).
std::optional<std::wstring> IconRelativePath(std::wstring_view iconPath, std::wstring_view chromePath,
                                             const LowerCase& lower);

// The part of a path after its last "\", "/" or ":".
std::wstring FileName(std::wstring_view path);

// The filter that unpacks a packed add-on's icon and its fallback "icon.png".
std::wstring IconFilter(std::wstring_view iconFileName);

}  // namespace FirefoxRules
