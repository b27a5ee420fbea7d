#pragma once
// The browsers that must be closed before their add-ons are removed, in the
// order in which they are asked about.

#include <span>
#include <string>

#include "catalogue/ExtensionType.h"

struct BrowserToClose {
    TExtensionType kind;
    const wchar_t* processName;
    const wchar_t* displayName;
};

std::span<const BrowserToClose> BrowsersToClose();

// "Close " + display name + " before the uninstalling."
std::wstring CloseBrowserMessage(const std::wstring& displayName);
