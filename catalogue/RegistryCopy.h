#pragma once
// An exact copy of registry content saved before a removal deletes it, so
// that a restore can put it back: a key with its values (name, type, bytes)
// and subkeys, or one value of a key. Written as JSON with every name and
// every value's bytes in hexadecimal (see QuarantineText.h), and read back
// as untrusted: the quarantine folder is a file someone may have changed.
// No Windows here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/RemovalPlan.h"

struct RegistryValueCopy {
    std::wstring name;  // empty: the key's default value
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;

    bool operator==(const RegistryValueCopy&) const = default;
};

struct RegistryKeyCopy {
    std::wstring name;  // the subkey's own name; empty for the copy's top key
    std::vector<RegistryValueCopy> values;
    std::vector<RegistryKeyCopy> subkeys;
    // A registry link is saved as what it leads to, never entered, and not
    // made again by a restore.
    bool link = false;
    std::wstring linkTarget;

    bool operator==(const RegistryKeyCopy&) const = default;
};

struct RegistryCopy {
    PlanRoot root = PlanRoot::machine;
    bool view64 = false;  // as PlanAction::view64
    std::wstring path;    // the key, below the root
    // Set when one value was saved (key.values holds it alone, and
    // key.subkeys is empty): a restore writes only that value.
    std::optional<std::wstring> valueName;
    RegistryKeyCopy key;

    bool operator==(const RegistryCopy&) const = default;
};

// What the reader accepts at most; the registry's own limits where it has them.
struct RegistryCopyLimits {
    std::size_t maxFileBytes = 256u << 20;
    std::size_t maxDepth = 512;         // levels of subkeys below the top key
    std::size_t maxItems = 1u << 20;    // keys and values together
    std::size_t maxKeyNameChars = 255;
    std::size_t maxValueNameChars = 16383;
    std::size_t maxPathChars = 32767;
};

std::string WriteRegistryCopy(const RegistryCopy& copy);

struct RegistryCopyReading {
    std::optional<RegistryCopy> copy;
    std::string error;  // why there is none, in words
};

// Refuses (with the reason) anything that is not a copy this program wrote
// or that a restore could take somewhere else: a subkey name that is empty
// or holds a backslash, a path with an empty part, two subkeys or two
// values of one name (subkey names compared without case, as the registry
// does for ASCII), a one-value copy with other content, text that is not
// hexadecimal, and all beyond the limits.
RegistryCopyReading ReadRegistryCopy(std::span<const std::uint8_t> bytes, const RegistryCopyLimits& limits = {});
