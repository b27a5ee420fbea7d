#pragma once
// The rules of a removal that the window and the console program share: which
// browsers must be closed first, in the order they are asked about, the texts
// that ask and that report the end, and which entries a list of ids names.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ExtensionType.h"

struct BrowserToClose {
    TExtensionType kind;
    const wchar_t* processName;
    const wchar_t* displayName;
};

// Firefox, the Chromium browsers (Chrome, Edge), Internet Explorer. Programs
// from the uninstall keys need no browser closed.
std::span<const BrowserToClose> BrowsersToClose();

// The browsers of the table that the kinds being removed need closed, in the
// table's order, each once.
std::vector<BrowserToClose> BrowsersFor(std::span<const TExtensionType> kinds);

// How long a browser whose windows are all gone gets to end by itself before
// it counts as running in the background: it writes its settings as it ends.
inline constexpr unsigned kBrowserSettleMs = 2000;

// "Close " + display name + " before the uninstalling."
std::wstring CloseBrowserMessage(const std::wstring& displayName);
// For the console: display name + " is still running in the background: close
// it (or end its processes) and try again".
std::wstring BackgroundBrowserMessage(const std::wstring& displayName);

// The built-in English of the window's texts about a browser that runs without
// a window, with "%s" where its name goes: the question (the first line, then
// the one that asks) and the reasons its entries stay, after No and after an
// end that left some of its processes running.
inline constexpr std::wstring_view kBrowserInBackgroundDefault = L"%s is still running in the background.";
inline constexpr std::wstring_view kEndProcessesDefault = L"End its processes now?";
inline constexpr std::wstring_view kBrowserStillRunningDefault = L"%s is still running.";
inline constexpr std::wstring_view kBrowserNotEndedDefault = L"Some processes of %s could not be ended.";

// A text about a browser: the language file's (nullopt: the key is not in
// the file) or else the built-in one, with the name in place of its first
// "%s", as text: the file's text is never a format, whatever else it holds.
std::wstring BrowserText(const std::optional<std::wstring>& fileText, std::wstring_view builtIn,
                         const std::wstring& displayName);
// The question about a browser that runs in the background: its two texts
// (keys "BrowserInBackground" and "EndProcesses"), one line each.
std::wstring BackgroundQuestion(const std::optional<std::wstring>& inBackground,
                                const std::optional<std::wstring>& endProcesses, const std::wstring& displayName);

// The texts of the flow from what the language file holds (nullopt: the key
// is not in the file). A text of our own key comes first: "CloseBrowser" with
// "%s" where the browser's name goes, "Completed" for the end. A file without
// them but with the older shared "Information" key shows that one text in both
// places; with neither, the built-in English.
std::wstring CloseBrowserText(const std::optional<std::wstring>& closeBrowser,
                              const std::optional<std::wstring>& information, const std::wstring& displayName);
std::wstring CompletedText(const std::optional<std::wstring>& completed, const std::optional<std::wstring>& information);

// Whether a removal did its work: Remove said so and no step failed on the way
// (`systemError` is the entry's removal error, 0 when none).
constexpr bool RemovalSucceeded(bool result, std::uint32_t systemError) { return result && systemError == 0; }

// A removal that failed for want of rights (access denied, elevation
// required): running as an administrator would let it through.
constexpr bool IsRightsFailure(std::uint32_t systemError) {
    constexpr std::uint32_t kAccessDenied = 5;         // ERROR_ACCESS_DENIED
    constexpr std::uint32_t kElevationRequired = 740;  // ERROR_ELEVATION_REQUIRED
    return systemError == kAccessDenied || systemError == kElevationRequired;
}
