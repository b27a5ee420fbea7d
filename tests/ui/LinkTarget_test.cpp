/*
 * Puts strings through IsOpenableLink and checks which of them may be opened. The http, https and
 * mailto schemes pass in capitals too, but other schemes, paths and bare addresses do not, and a
 * control character spoils an address whose scheme is good. The program's own links go through the
 * same function, so a stricter rule or a changed setting that would leave one of them dead shows
 * up here.
 */
#include "ui/LinkTarget.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/MakerSettings.h"

namespace {

TEST(LinkTarget, OnlyWebAndMailAddressesWithoutControlCharactersOpen) {
    struct Case {
        const char* what;
        std::wstring target;
        bool opens;
    };
    const Case cases[] = {
        {"https", L"https://www.tessaline.com/zephyrix", true},
        {"http", L"http://host.example/a?b=c", true},
        {"mailto", L"mailto:support@tessaline.com?subject=Quillmere", true},
        {"scheme in capitals", L"HTTPS://HOST.EXAMPLE", true},
        {"scheme in mixed case", L"MailTo:someone@example.org", true},
        {"non-ASCII text after the scheme", L"https://example.org/\u65e5\u672c\u00e9", true},
        {"empty", L"", false},
        {"the scheme alone", L"https:", false},
        {"no colon", L"https//host.example", false},
        {"a bare e-mail address", L"support@tessaline.com", false},
        {"a bare host", L"www.tessaline.com", false},
        {"a file", L"file:///C:/Windows/System32/calc.exe", false},
        {"a path", L"C:\\Windows\\System32\\calc.exe", false},
        {"a UNC path", L"\\\\server\\share\\run.exe", false},
        {"a shell folder", L"shell:startup", false},
        {"another registered protocol", L"ms-settings:privacy", false},
        {"a scheme that starts like ours", L"httpx://host.example", false},
        {"a scheme that ends like ours", L"xhttps://host.example", false},
        {"blank before the scheme", L" https://host.example", false},
        {"the scheme with a dotless i is not mailto", L"ma\u0131lto:someone@example.org", false},
        {"a line break", L"https://host.example/\nsecond", false},
        {"a carriage return", L"https://host.example/\r", false},
        {"a NUL", std::wstring(L"https://host.example/\0.exe", 26), false},
        {"a tab", L"https://host.example/\tx", false},
        {"an escape", L"https://host.example/\x1b[2J", false},
        {"DEL", L"https://host.example/\x7f", false},
        {"a C1 control", L"https://host.example/\x9b" L"31m", false},
        {"the last C1 control", L"mailto:a@b\x9f", false},
        {"just past the C1 controls", L"mailto:a@b\xa0", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableLink(c.target), c.opens) << c.what;
}

TEST(LinkTarget, TheProgramsOwnLinksOpen) {
    for (std::wstring_view target : {MakerSettings::kMakerWebAddress, MakerSettings::kProductPage,
                                     MakerSettings::kPurchasePage}) {
        EXPECT_TRUE(IsOpenableLink(target)) << std::string(target.begin(), target.end());
    }
    // The support address is stored without a scheme, and a bare mail address is refused, as the
    // table shows; it opens only with mailto: in front.
    EXPECT_TRUE(IsOpenableLink(L"mailto:" + std::wstring(MakerSettings::kMakerSupportAddress)));
}

}  // namespace
