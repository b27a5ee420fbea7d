#include "system/FileRules.h"

#include <gtest/gtest.h>

#include "system/GuidText.h"

TEST(FileRules, NetworkPathsBeginWithTwoBackslashes) {
    EXPECT_TRUE(FileRules::IsNetworkPath(L"\\\\server\\share\\file.dll"));
    EXPECT_TRUE(FileRules::IsNetworkPath(L"\\\\?\\c:\\x"));
    EXPECT_FALSE(FileRules::IsNetworkPath(L"\\single"));
    EXPECT_FALSE(FileRules::IsNetworkPath(L"c:\\\\x"));
    EXPECT_FALSE(FileRules::IsNetworkPath(L""));
}

TEST(FileRules, ShellPathListOfAnyLength) {
    using namespace std::string_literals;
    EXPECT_EQ(FileRules::ShellPathList(L"c:\\folder\\"), L"c:\\folder\0\0"s);
    EXPECT_EQ(FileRules::ShellPathList(L"c:\\folder"), L"c:\\folder\0\0"s);
    EXPECT_EQ(FileRules::ShellPathList(L"c:\\folder\\\\"), L"c:\\folder\\\0\0"s);  // one "\" goes
    const std::wstring longPath = L"c:\\" + std::wstring(400, L'x');
    std::wstring list = FileRules::ShellPathList(longPath + L"\\");
    ASSERT_EQ(list.size(), longPath.size() + 2);
    EXPECT_EQ(list.substr(0, longPath.size()), longPath);
    EXPECT_EQ(list.substr(longPath.size()), L"\0\0"s);
}

TEST(FileRules, LowerExtension) {
    struct Case {
        const wchar_t* path;
        const wchar_t* extension;
    } cases[] = {
        {L"c:\\a\\Toolbar.EXE", L".exe"}, {L"c:\\a\\link.Lnk", L".lnk"}, {L"c:\\a.b\\noext", L""},
        {L"noext", L""},                  {L"c:\\a\\.hidden", L".hidden"}, {L"c:\\a\\x.tar.GZ", L".gz"},
        {L"c:/a.b/noext", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(FileRules::LowerExtension(c.path), c.extension) << c.path;
}

TEST(GuidText, RegistryFormInUpperCase) {
    const std::uint8_t tail[8] = {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    EXPECT_EQ(GuidText(0x00021401, 0x0000, 0x0000, tail), L"{00021401-0000-0000-C000-000000000046}");
    const std::uint8_t mixed[8] = {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89};
    std::wstring text = GuidText(0xdeadbeef, 0xabcd, 0x0f0f, mixed);
    EXPECT_EQ(text, L"{DEADBEEF-ABCD-0F0F-ABCD-EF0123456789}");
    EXPECT_EQ(text.size(), 38u);
}
