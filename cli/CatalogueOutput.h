#pragma once
// What quillmere-cli prints about the catalogue: a text for people, a JSON
// array for scripts, and one line per removal.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ExtensionType.h"
#include "catalogue/RemovalRules.h"

struct CatalogueRow {
    TExtensionType kind = ttUninstaller;
    std::wstring name;
    std::wstring description;
    std::wstring path;
    std::wstring id;
    bool icon = false;
    std::wstring profile;  // the browser profile, where the browser has more than one
};

// One UTF-8 JSON array, one object per row in the given order, with the
// members "kind", "name", "description", "path", "id" and "icon", and
// "profile" for a row of a browser with more than one profile.
std::string CatalogueJson(const std::vector<CatalogueRow>& rows);

// The rows grouped by kind, in catalogue order within a kind, for reading.
std::string CatalogueText(const std::vector<CatalogueRow>& rows);

// "removed <kind>: <name>", or "failed <kind>: <name>" with ": <error>" when
// the removal raised one.
std::string RemovalLine(bool removed, TExtensionType kind, const std::wstring& name,
                        const std::optional<std::string>& error = std::nullopt);

// What the line of a failed removal adds: the entry's own reason when it has
// one (a change refused for want of the user's rights, or one the user's
// rights could not make: an administrator would not help there); else, for
// its system error code, a lack of rights (access denied, elevation
// required) asks for an administrator; anything else adds nothing.
std::optional<std::string> FailureReason(std::uint32_t systemError, const std::wstring& reason = {});

// A JSON string literal, quotes included.
std::string JsonString(const std::wstring& text);
