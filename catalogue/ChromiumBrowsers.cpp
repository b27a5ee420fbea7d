/*
 * Keeps the fixed table of Chromium browsers and looks a row up in it by kind.
 */
#include "catalogue/ChromiumBrowsers.h"

std::span<const ChromiumBrowser> ChromiumBrowsers() noexcept {
    static constexpr ChromiumBrowser kBrowsers[] = {
        {ttChrome, L"Google Chrome", L"GoogleChrome", L"Google\\Chrome\\User Data",
         L"SOFTWARE\\Google\\Chrome\\Extensions", L"chrome.exe", 0, 0, true},
        {ttEdge, L"Microsoft Edge", L"MicrosoftEdge", L"Microsoft\\Edge\\User Data",
         L"SOFTWARE\\Microsoft\\Edge\\Extensions", L"msedge.exe", 4, 4, false},
    };
    // The table has static storage, so the span, and row pointers taken through it, stay valid for
    // the whole run.
    return kBrowsers;
}

const ChromiumBrowser* FindChromiumBrowser(TExtensionType kind) noexcept {
    for (const ChromiumBrowser& browser : ChromiumBrowsers()) {
        if (browser.kind == kind) return &browser;
    }
    return nullptr;
}
