#pragma once
// The browsers built on Chromium that keep their extensions the way Chrome
// does: one row each, and everything the program does with one of them (where
// its profiles lie, which key lists its external installs, which process must
// end before a removal, which group and picture its entries get) reads it
// from the row. Another browser of the family is one more row.

#include <span>

#include "catalogue/ExtensionType.h"

struct ChromiumBrowser {
    TExtensionType kind;
    // The browser's name, as the messages and the list's group header show it.
    const wchar_t* name;
    // The key of the group header in the language file's "Groups" section.
    const wchar_t* groupKey;
    // Its "User Data" folder, below the user's local application data.
    const wchar_t* userData;
    // The key whose subkeys, named by extension ids, install extensions from
    // outside (under HKEY_LOCAL_MACHINE, both views, and HKEY_CURRENT_USER).
    const wchar_t* extensionsKey;
    // Its program's file name: the browser is open while one runs.
    const wchar_t* processName;
    // Its group in the list and the index of its default picture.
    int group;
    int picture;
    // The oldest Chrome kept one "Preferences" file in the folder above
    // "User Data"; no other browser ever did.
    bool settingsAboveUserData;
};

// Google Chrome, then Microsoft Edge: the order the catalogue asks them in.
std::span<const ChromiumBrowser> ChromiumBrowsers() noexcept;

// The row of a kind; nullptr when the kind is no Chromium browser.
const ChromiumBrowser* FindChromiumBrowser(TExtensionType kind) noexcept;
