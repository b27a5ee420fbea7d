/*
 * Decides which browsers a removal needs closed and builds the texts that go with it. One table,
 * put together on first use, sets the order in which browsers are asked about. The texts try the
 * language file's own key first, then the shared one where there is one, then the built-in
 * English.
 */
#include "catalogue/RemovalRules.h"

#include <algorithm>

#include "catalogue/ChromiumBrowsers.h"

namespace {
constexpr std::wstring_view kNamePlace = L"%s";
}  // namespace

std::span<const BrowserToClose> BrowsersToClose() {
    // Static because the caller gets only a span: the table must outlive the call.
    static const std::vector<BrowserToClose> kBrowsers = [] {
        std::vector<BrowserToClose> browsers{{ttFirefox, L"firefox.exe", L"Mozilla Firefox"}};
        for (const ChromiumBrowser& chromium : ChromiumBrowsers())
            browsers.push_back({chromium.kind, chromium.processName, chromium.name});
        browsers.push_back({ttIE, L"iexplore.exe", L"Internet Explorer"});
        return browsers;
    }();
    return kBrowsers;
}

std::vector<BrowserToClose> BrowsersFor(std::span<const TExtensionType> kinds) {
    std::vector<BrowserToClose> needed;
    // Walking the table rather than `kinds` gives the table's order and drops repeats: kinds of
    // IE, Firefox, IE give Firefox, then Internet Explorer.
    for (const BrowserToClose& browser : BrowsersToClose()) {
        if (std::find(kinds.begin(), kinds.end(), browser.kind) != kinds.end()) needed.push_back(browser);
    }
    return needed;
}

std::wstring CloseBrowserMessage(const std::wstring& displayName) {
    return L"Close " + displayName + L" before the uninstalling.";
}

std::wstring BackgroundBrowserMessage(const std::wstring& displayName) {
    return displayName + L" is still running in the background: close it (or end its processes) and try again";
}

std::wstring BrowserText(const std::optional<std::wstring>& fileText, std::wstring_view builtIn,
                         const std::wstring& displayName) {
    std::wstring text = fileText ? *fileText : std::wstring(builtIn);
    const std::size_t place = text.find(kNamePlace);
    // A single replacement, with no second search: a "%s" inside the display name, or a later one
    // in the text, stays as it is.
    if (place != std::wstring::npos) text.replace(place, kNamePlace.size(), displayName);
    return text;
}

std::wstring BackgroundQuestion(const std::optional<std::wstring>& inBackground,
                                const std::optional<std::wstring>& endProcesses, const std::wstring& displayName) {
    return BrowserText(inBackground, kBrowserInBackgroundDefault, displayName) + L"\n" +
           BrowserText(endProcesses, kEndProcessesDefault, displayName);
}

std::wstring CloseBrowserText(const std::optional<std::wstring>& closeBrowser,
                              const std::optional<std::wstring>& information, const std::wstring& displayName) {
    // Presence decides, not content: a key that is there but empty gives an empty text and does
    // not fall through.
    if (closeBrowser) return BrowserText(closeBrowser, {}, displayName);
    // Shown as it stands: a "%s" in this shared text is not replaced.
    if (information) return *information;
    return CloseBrowserMessage(displayName);
}

std::wstring CompletedText(const std::optional<std::wstring>& completed, const std::optional<std::wstring>& information) {
    if (completed) return *completed;
    if (information) return *information;
    return L"The operation was completed.";
}

