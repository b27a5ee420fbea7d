#pragma once
// The rules of registry access that need no Windows: which access masks each
// operation uses, how key paths are taken apart and how stored text is cleaned.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace RegistryRules {

// Access masks, with the values the system defines for them.
inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKeyProbe = 0x20009;  // STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS
inline constexpr std::uint32_t kKeyQueryValue = 0x0001;
inline constexpr std::uint32_t kWow64_64Key = 0x0100;

// The mask with the 64-bit view bit added when view64 is set.
constexpr std::uint32_t Mask(std::uint32_t base, bool view64) { return view64 ? (base | kWow64_64Key) : base; }

// The masks "open for reading" tries, in order, before giving up. Reading a
// text, an integer or a Boolean goes this way: a value needs no more than the
// right to query it.
inline constexpr std::uint32_t kReadFallbacks[] = {kKeyRead, kKeyProbe, kKeyQueryValue};

// Listing a key's subkeys or values reads and enumerates, nothing more; full
// access is kept for what writes or deletes. A key the process may only read
// (HKEY_LOCAL_MACHINE for a standard user) is still listed.
inline constexpr std::uint32_t kListAccess = kKeyRead;
inline constexpr std::uint32_t kWriteAccess = kKeyAllAccess;
inline constexpr std::uint32_t kDeleteAccess = kKeyAllAccess;

// A path may begin with one "\": that character is dropped and the rest is taken
// from the root. Everything else is passed on unchanged.
std::wstring_view WithoutLeadingBackslash(std::wstring_view path) noexcept;

// Where a single-key delete in the 64-bit view goes: the parent key and the
// name below it. A trailing "\" is dropped (a leading one is kept); an empty
// path or one without any "\" gives nothing, since such a key lies directly
// under the root.
struct ParentAndName {
    std::wstring parent;
    std::wstring name;
};
std::optional<ParentAndName> SplitForDelete64(std::wstring_view path);

// Text as ReadString returns it: cut at the first NUL, then trimmed of blanks
// and control characters at both ends.
std::wstring CleanText(std::wstring_view stored);

}  // namespace RegistryRules
