#pragma once
// The plans of the browsers' removals: from what a removal found just now
// (its settings files' bytes, what exists, which rights it has), the actions
// it takes, in the order it takes them, or the reason it takes none. Pure:
// the Win32 side gathers the facts and carries the plan out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/ExtensionType.h"
#include "catalogue/RemovalPlan.h"

namespace BrowserPlans {

// A settings file edited between a plan and its write (the browser saved
// it) makes the plan be computed again; after this many plans the removal
// gives up rather than race the browser for ever.
inline constexpr int kPlanTries = 3;

// Why a plan does nothing; the Win32 side reports each with its own error.
enum class Refusal {
    none,
    byPolicy,           // a policy installed it: the browser would put it back
    noUserRights,       // the user's places, and no user's rights to change them with
    cannotOpenProfile,  // the profile folder is gone or no longer where it was
    cannotRead,         // a settings file there could not be read
    notSettings,        // a settings file that is not JSON the browser reads
    notRecorded,        // no settings file records the extension
    notOnThisMachine,   // a network or device path
    noSafePlace,        // nothing it may be deleted from without taking more
};

struct Planned {
    RemovalPlan plan;
    Refusal refusal = Refusal::none;
};

// A settings file of the profile as the plan found it.
struct SettingsFile {
    std::wstring name;  // its name in the profile folder
    bool exists = false;
    std::optional<std::vector<std::uint8_t>> bytes;  // nothing when it exists but could not be read
};

// A Chromium browser's extension (Chrome, Edge).
struct ChromeFacts {
    std::wstring id, name;
    TExtensionType kind = ttChrome;
    int location = 0;            // the settings' "location"
    std::wstring policyReason;   // the words for a policy's extension
    bool userRights = false;     // the user's places may be changed
    std::wstring noRightsReason;
    std::wstring profileFolder;  // ends in "\"
    bool profileOpen = false;
    std::vector<SettingsFile> files;  // in the order they are edited
    // An earlier plan of the same removal already took the extension out of
    // a settings file: none recording it now is no failure.
    bool editedBefore = false;
    std::wstring extensionsFolder;  // ends in "\"
    bool folderExists = false;      // the extension's folder below it
    std::wstring key;               // the browser's key of the id
    bool userKey = false;           // HKEY_CURRENT_USER has the key now
    // HKEY_LOCAL_MACHINE has it now, in the default and the 64-bit view,
    // and the scan found it listed there.
    bool machineKey = false, machineKey64 = false;
};

// Each settings file that records the id, edited (the id taken out, and put
// in the list of external uninstalls for an extension from an external
// source); the extension's folder, unless it is unpacked or its id is not of
// Chrome's form; then its registry keys. Refused before anything when a
// policy installed it, the user's rights are missing, the profile cannot be
// opened, a settings file cannot be read, or none records the id.
Planned PlanChromeRemoval(const ChromeFacts& facts);

// An add-on of the older kind of Firefox: one packed file or folder.
struct FirefoxFacts {
    std::wstring path;  // the packed file, or the folder ending in "\"
    std::wstring name;
    bool packed = false;
    bool networkPath = false;
    bool usersPlace = false;  // changed with the user's rights
    bool rights = false;      // those rights are there
    std::wstring noRightsReason;
    std::wstring root;  // the folder it must lie in to be deleted; empty when there is none
};

Planned PlanFirefoxRemoval(const FirefoxFacts& facts);

// A WebExtension of a Firefox profile.
struct WebExtensionFacts {
    std::wstring id, name;
    std::wstring file;  // the packed file, or the folder ending in "\"
    bool packed = false;
    bool byPolicy = false;
    std::wstring policyReason;
    bool hasRemovalRoot = false;
    bool usersPlace = false;  // the file is changed with the user's rights
    bool fileRights = false;  // the rights for the file are there
    std::wstring noRightsReason;
    std::wstring registryKey;  // where other programs name add-ons
    bool userValue = false;    // HKEY_CURRENT_USER names it there now
    bool machineValue = false;  // HKEY_LOCAL_MACHINE (default view) does
    bool profileRights = false;  // the user's rights for the profile
    std::wstring profileFolder;  // ends in "\"
    bool profileOpen = false;
    // extensions.json; nothing when there is none to edit (Firefox rebuilds it).
    std::optional<std::vector<std::uint8_t>> extensionsJson;
};

// The file or folder, the registry value that named it, then its record in
// extensions.json when the file records it. Refused before anything when a
// policy installed it, it has no safe place, the rights are missing, the
// profile cannot be opened or extensions.json is no list of add-ons.
Planned PlanWebExtensionRemoval(const WebExtensionFacts& facts);

// The file of a Firefox profile that records its add-ons.
inline constexpr wchar_t kExtensionsJson[] = L"extensions.json";

}  // namespace BrowserPlans
