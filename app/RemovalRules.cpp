/*
 * Supplies the fixed table of browsers and the wording of the request to close one; the span
 * refers to static data and stays valid throughout the run.
 */
#include "app/RemovalRules.h"

std::span<const BrowserToClose> BrowsersToClose() {
    static constexpr BrowserToClose kBrowsers[] = {
        {ttFirefox, L"firefox.exe", L"Mozilla Firefox"},
        {ttChrome, L"chrome.exe", L"Google Chrome"},
        {ttIE, L"iexplore.exe", L"Internet Explorer"},
    };
    return kBrowsers;
}

std::wstring CloseBrowserMessage(const std::wstring& displayName) {
    return L"Close " + displayName + L" before the uninstalling.";
}
