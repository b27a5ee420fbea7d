#pragma once
// Saves registry content into a RegistryCopy before a removal deletes it, and
// puts a copy back. Both work in the copy's own root and view (the default
// view of this 32-bit program, or the 64-bit one). Registry links are never
// entered: a link is saved as its target and not made again.

#include <optional>
#include <string>
#include <vector>

#include "catalogue/RegistryCopy.h"

namespace RegistryCopies {

struct Saved {
    std::optional<RegistryCopy> copy;
    std::wstring error;  // why nothing was saved
};

// A key with all its values and subkeys; an error when it does not exist or
// cannot be read whole.
Saved SaveKey(PlanRoot root, bool view64, const std::wstring& path);
// One value of a key (empty name: the default value); an error when it does
// not exist.
Saved SaveValue(PlanRoot root, bool view64, const std::wstring& path, const std::wstring& name);

struct Restored {
    bool restored = false;
    // Values there now with another type or other bytes, as
    // "<path>\<name>" ("(default)" for the default value): nothing is
    // written while there are any, unless forced.
    std::vector<std::wstring> conflicts;
    // Keys that are links now where the copy has a key: nothing is ever
    // written through them, forced or not.
    std::vector<std::wstring> refused;
    // Links the copy recorded, which are not made again.
    std::vector<std::wstring> linksNotMade;
    std::wstring error;  // a key or value that could not be written
};

// Creates the keys that are missing and writes each value that is missing
// or differs. Values and keys there now that the copy does not hold stay as
// they are. Without `force`, a single conflict stops the restore before it
// writes anything.
Restored Restore(const RegistryCopy& copy, bool force);

}  // namespace RegistryCopies
