// What the window and the console program decide alike before a removal.

#include "catalogue/RemovalRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Keeps the order and any repeats, so a browser returned twice fails the comparison.
std::vector<std::wstring> ProcessNames(const std::vector<BrowserToClose>& browsers) {
    std::vector<std::wstring> names;
    for (const BrowserToClose& browser : browsers) names.emplace_back(browser.processName);
    return names;
}

// The order is that of the table behind BrowsersToClose, whatever the order of the kinds: a list
// that starts with Internet Explorer and ends with Firefox still gives Firefox first. Programs
// with an uninstaller add no browser.
TEST(RemovalRules, BrowsersAreAskedAboutInTheirOrderEachOnce) {
    using Names = std::vector<std::wstring>;
    struct Case {
        const char* what;
        std::vector<TExtensionType> kinds;
        Names browsers;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"programs only", {ttUninstaller, ttUninstaller}, {}},
        {"every kind, listed backwards", {ttIE, ttEdge, ttChrome, ttUninstaller, ttFirefox},
         {L"firefox.exe", L"chrome.exe", L"msedge.exe", L"iexplore.exe"}},
        {"Edge alone", {ttEdge}, {L"msedge.exe"}},
        {"many entries of one browser", {ttChrome, ttChrome, ttChrome}, {L"chrome.exe"}},
        {"Internet Explorer and Firefox", {ttIE, ttFirefox}, {L"firefox.exe", L"iexplore.exe"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessNames(BrowsersFor(c.kinds)), c.browsers) << c.what;

    const auto table = BrowsersToClose();
    // Stops the test if the count is wrong, because the checks below index the table up to 3.
    ASSERT_EQ(table.size(), 4u);
    // Checked by position, since the place in this table sets the order of the questions. The
    // process names expected above follow the same order.
    EXPECT_EQ(std::wstring(table[0].displayName), L"Mozilla Firefox");
    EXPECT_EQ(std::wstring(table[1].displayName), L"Google Chrome");
    EXPECT_EQ(std::wstring(table[2].displayName), L"Microsoft Edge");
    EXPECT_EQ(std::wstring(table[3].displayName), L"Internet Explorer");
}

TEST(RemovalRules, TextsComeFromOurKeysThenTheSharedKeyThenEnglish) {
    using Text = std::optional<std::wstring>;
    struct Case {
        const char* what;
        // An unset text stands for a key that is missing, an empty one for a key that is there
        // without text. The empty one is used as it is and does not fall through to the next
        // source. information is the shared key, which both functions look at second.
        Text closeBrowser, completed, information;
        std::wstring closeText, completedText;
    };
    // Each function falls back by itself: with a text for closing the browser and nothing else,
    // the completed text is still the built-in English one. The last case shows that the name is
    // put in by plain replacement: the first "%s" is filled, while the second one, "%d" and "%n"
    // stay as letters. A text from a file used as a printf format would read arguments that were
    // not passed.
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt, std::nullopt, L"Close Google Chrome before the uninstalling.",
         L"The operation was completed."},
        {"our keys", L"Schließen Sie %s vor dem Entfernen.", L"Fertig.", std::nullopt,
         L"Schließen Sie Google Chrome vor dem Entfernen.", L"Fertig."},
        {"our keys win over the shared one", L"Close %s first.", L"Done.", L"Shared",
         L"Close Google Chrome first.", L"Done."},
        {"only the shared key: one text in both places", std::nullopt, std::nullopt, L"Shared", L"Shared",
         L"Shared"},
        {"empty texts are texts", L"", L"", L"Shared", L"", L""},
        {"no place for the name", L"Close the browser.", std::nullopt, std::nullopt, L"Close the browser.",
         L"The operation was completed."},
        {"only the first place is filled, nothing is a format", L"%s and %s %d %n", std::nullopt, std::nullopt,
         L"Google Chrome and %s %d %n", L"The operation was completed."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CloseBrowserText(c.closeBrowser, c.information, L"Google Chrome"), c.closeText) << c.what;
        EXPECT_EQ(CompletedText(c.completed, c.information), c.completedText) << c.what;
    }
}

TEST(RemovalRules, TheBackgroundTextsNameTheBrowser) {
    using Text = std::optional<std::wstring>;
    struct Case {
        const char* what;
        // Four separate texts with no shared key behind them; one that is unset gives way to its
        // own English default.
        Text inBackground, endProcesses, stillRunning, notEnded;
        std::wstring question, stillRunningText, notEndedText;
    };
    // The question is made of two texts with a line break between them, so two empty texts still
    // give "\n". Each half falls back by itself, which can mix languages as in the third case, and
    // each half has its own first "%s" filled: "%s %s %n" and "%s?" become "Google Chrome %s %n"
    // and "Google Chrome?".
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         L"Google Chrome is still running in the background.\nEnd its processes now?",
         L"Google Chrome is still running.", L"Some processes of Google Chrome could not be ended."},
        {"the file's texts", L"%s läuft noch im Hintergrund.", L"Alle Prozesse des Browsers jetzt beenden?",
         L"%s läuft noch.", L"Einige Prozesse von %s ließen sich nicht beenden.",
         L"Google Chrome läuft noch im Hintergrund.\nAlle Prozesse des Browsers jetzt beenden?",
         L"Google Chrome läuft noch.", L"Einige Prozesse von Google Chrome ließen sich nicht beenden."},
        {"one key of the file, the others built in", std::nullopt, L"Jetzt beenden?", std::nullopt, std::nullopt,
         L"Google Chrome is still running in the background.\nJetzt beenden?", L"Google Chrome is still running.",
         L"Some processes of Google Chrome could not be ended."},
        {"empty texts are texts", L"", L"", L"", L"", L"\n", L"", L""},
        {"only the first place is filled, nothing is a format", L"%s %s %n", L"%s?", L"%d %s", L"no place",
         L"Google Chrome %s %n\nGoogle Chrome?", L"%d Google Chrome", L"no place"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BackgroundQuestion(c.inBackground, c.endProcesses, L"Google Chrome"), c.question) << c.what;
        // BrowserText takes its default from the caller, so the same function serves both this
        // text and the one for processes that could not be ended.
        EXPECT_EQ(BrowserText(c.stillRunning, kBrowserStillRunningDefault, L"Google Chrome"), c.stillRunningText)
            << c.what;
        EXPECT_EQ(BrowserText(c.notEnded, kBrowserNotEndedDefault, L"Google Chrome"), c.notEndedText) << c.what;
    }
    // A name with "%s" in it is text too.
    EXPECT_EQ(BrowserText(std::nullopt, kBrowserStillRunningDefault, L"%s"), L"%s is still running.");
    // Takes the name alone and no text from a file, so this message is the built-in English one
    // whatever the file holds.
    EXPECT_EQ(BackgroundBrowserMessage(L"Google Chrome"),
              L"Google Chrome is still running in the background: close it (or end its processes) and try again");
}

}  // namespace
