#include "ui/LinkText.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/MakerSettings.h"

namespace {

TEST(LinkText, AWebAddressLosesItsPathAndQuery) {
    struct Case {
        const char* what;
        std::wstring text;
        std::wstring shown;
    };
    const Case cases[] = {
        {"empty", L"", L""},
        {"nine characters, slash and query included", L"ab/cd?e/f", L"ab/cd?e/f"},
        {"an address with a path", L"https://www.tessaline.com/zephyrix/buy", L"https://www.tessaline.com"},
        {"an address whose only slashes are the scheme's", L"https://www.tessaline.com",
         L"https://www.tessaline.com"},
        {"a query straight after the host", L"http://www.tessaline.com?ref=about", L"http://www.tessaline.com"},
        {"a query before the path", L"http://host.example?a=1/b", L"http://host.example"},
        {"a slash as the 10th character is cut", L"abcdefghi/x", L"abcdefghi"},
        {"a slash as the 9th character is not looked at", L"abcdefgh/xy", L"abcdefgh/xy"},
        {"a host of one letter: its slash is the 9th character", L"http://a/b", L"http://a/b"},
        {"ten characters ending in a slash", L"https://x/", L"https://x"},
        {"an e-mail address", L"support@tessaline.com", L"support@tessaline.com"},
        {"a mailto link", L"mailto:support@tessaline.com?subject=Quillmere", L"mailto:support@tessaline.com"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShortenLinkText(c.text), c.shown) << c.what;
}

TEST(LinkText, TheMakersSupportAddressIsShownWhole) {
    EXPECT_EQ(ShortenLinkText(MakerSettings::kMakerSupportAddress), MakerSettings::kMakerSupportAddress);
    // Ties two settings together: the product page must lie under the maker's web address, and
    // that address must be stored without a slash at its end.
    EXPECT_EQ(ShortenLinkText(MakerSettings::kProductPage), MakerSettings::kMakerWebAddress);
}

}  // namespace
