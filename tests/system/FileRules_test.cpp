/*
 * Pins down the rules that judge and rewrite Windows paths, and the text form of a GUID, against
 * fixed expectations. Several tests are tables: one loop feeds each row to the rule and streams
 * the row's path, so a failure names its input. The containment rows agree with the canonical
 * ones: a folder or root that has no canonical form is expected to be inside nothing and equal to
 * nothing. No test leaves state for another, so they can run in any order.
 */
#include "system/FileRules.h"

#include <gtest/gtest.h>

#include "system/GuidText.h"
#include "system/XString.h"

TEST(FileRules, NetworkPathsBeginWithTwoBackslashes) {
    EXPECT_TRUE(FileRules::IsNetworkPath(L"\\\\server\\share\\file.dll"));
    EXPECT_TRUE(FileRules::IsNetworkPath(L"\\\\?\\c:\\x"));
    EXPECT_FALSE(FileRules::IsNetworkPath(L"\\single"));
    EXPECT_FALSE(FileRules::IsNetworkPath(L"c:\\\\x"));
    EXPECT_FALSE(FileRules::IsNetworkPath(L""));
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
    // The extension starts at the last dot of the last path part and keeps that dot: x.tar.GZ
    // gives .gz. The dot in a.b belongs to a folder, so noext gives an empty text with either kind
    // of slash.
    for (const auto& c : cases) EXPECT_EQ(FileRules::LowerExtension(c.path), c.extension) << c.path;
}

// A relative path from a file the user (or an add-on) wrote stays below the
// folder it is put behind.
TEST(FileRules, PlainRelativePaths) {
    struct Case {
        const wchar_t* path;
        bool plain;
    } cases[] = {
        {L"icons/icon48.png", true}, {L"abc\\1.0_0", true},      {L"a..b/c", true},     {L"...", true},
        {L"", false},                {L"..", false},               {L"a/../../b", false}, {L"a\\..", false},
        {L"/abs/icon.png", false},   {L"\\server\\x", false}, {L"c:\\x", false},   {L"c:x", false},
    };
    // Only a part that is exactly ".." climbs, so "a..b" and "..." stay plain. "c:x" is refused
    // although it has no slash, because Windows resolves it from the current folder of drive c.
    for (const auto& c : cases) EXPECT_EQ(FileRules::IsPlainRelativePath(c.path), c.plain) << c.path;
}

TEST(GuidText, RegistryFormInUpperCase) {
    const std::uint8_t tail[8] = {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    EXPECT_EQ(GuidText(0x00021401, 0x0000, 0x0000, tail), L"{00021401-0000-0000-C000-000000000046}");
    // The eight tail bytes are printed in order: the first two, ab cd, make the fourth group and
    // the other six make the last one.
    const std::uint8_t mixed[8] = {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89};
    std::wstring text = GuidText(0xdeadbeef, 0xabcd, 0x0f0f, mixed);
    EXPECT_EQ(text, L"{DEADBEEF-ABCD-0F0F-ABCD-EF0123456789}");
    // 32 hex digits, 4 hyphens and 2 braces make 38 characters, with no terminator counted.
    EXPECT_EQ(text.size(), 38u);
}

namespace {

// The folding handed to the containment checks, which take it as a parameter. It needs to cover
// only the ASCII letters of the paths used here.
std::wstring AsciiFold(std::wstring_view text) { return XString::AsciiLower(text); }

}  // namespace

TEST(FileRules, CanonicalFolder) {
    struct Case {
        const wchar_t* path;
        const wchar_t* canonical;  // null: no canonical form
    } cases[] = {
        {L"C:\\Users\\Me", L"C:\\Users\\Me\\"},
        {L"c:/users//me/./x/", L"c:\\users\\me\\x\\"},
        {L"c:\\a\\b\\..\\c", L"c:\\a\\c\\"},
        {L"c:\\program files\\.\\bar\\.\\", L"c:\\program files\\bar\\"},
        {L"c:\\", L"c:\\"},
        {L"c:\\..", nullptr},
        {L"c:\\a\\..\\..\\b", nullptr},
        {L"c:folder", nullptr},
        {L"c:", nullptr},
        {L"folder\\sub", nullptr},
        {L"\\rooted", nullptr},
        {L"", nullptr},
        {L"\\\\?\\C:\\Users\\Me\\AppData", L"C:\\Users\\Me\\AppData\\"},
        {L"\\??\\C:\\x", L"C:\\x\\"},
        {L"\\\\?\\UNC\\server\\share\\dir", L"\\\\server\\share\\dir\\"},
        {L"\\\\server\\share", L"\\\\server\\share\\"},
        {L"\\\\server\\share\\..", nullptr},
        {L"\\\\server\\share\\bar\\..\\baz", L"\\\\server\\share\\baz\\"},
        {L"\\\\server", nullptr},
        {L"\\\\..\\share\\x", nullptr},
        {L"\\\\?\\Volume{0e6f1a3c-0000-0000-0000-100000000000}\\x", nullptr},
        {L"\\\\.\\PhysicalDrive0", nullptr},
        {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1", nullptr},
    };
    for (const auto& c : cases) {
        auto canonical = FileRules::CanonicalFolder(c.path);
        if (!c.canonical) {
            EXPECT_FALSE(canonical) << XString::ToUtf8(c.path);
        } else {
            // value_or turns a missing form into a text that matches no row, so the test reports a
            // mismatch instead of reading an empty optional.
            EXPECT_EQ(canonical.value_or(L"(none)"), c.canonical) << XString::ToUtf8(c.path);
        }
    }
    using namespace std::string_literals;
    // The s suffix keeps the NUL and what follows it. A plain literal would end at c:\a, which has
    // a canonical form, and the check would fail.
    EXPECT_FALSE(FileRules::CanonicalFolder(L"c:\\a\0\\b"s)) << "a NUL would cut the path short for the system";
}

TEST(FileRules, StrictlyInsideTheRoot) {
    struct Case {
        const wchar_t* folder;
        const wchar_t* root;
        bool inside;
    } cases[] = {
        {L"c:\\root\\child", L"c:\\root", true},
        {L"C:\\ROOT\\child\\deeper\\", L"c:\\root\\", true},  // letter case folded
        {L"\\\\?\\C:\\Root\\child", L"c:\\root", true},       // the system's form of a handle's path
        {L"c:\\root", L"c:\\root\\", false},                  // the root itself
        {L"c:\\root\\.", L"c:\\root", false},
        {L"c:\\root\\child\\..", L"c:\\root", false},
        {L"c:\\root\\..\\victim", L"c:\\root", false},
        {L"c:\\root\\a\\..\\..\\victim", L"c:\\root", false},
        {L"c:\\rootless\\x", L"c:\\root", false},             // a longer name is no child
        {L"c:\\victim", L"c:\\root", false},
        {L"d:\\root\\child", L"c:\\root", false},
        {L"c:\\", L"c:\\", false},
        {L"c:\\anything", L"", false},                        // no root, no deletion
        {L"c:\\anything", L"relative", false},
        {L"relative\\x", L"c:\\", false},
        {L"\\\\server\\share\\x", L"\\\\server\\share", true},
        {L"\\\\server\\other\\x", L"\\\\server\\share", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileRules::IsStrictlyInside(c.folder, c.root, AsciiFold), c.inside)
            << XString::ToUtf8(c.folder) << " in " << XString::ToUtf8(c.root);
    }
    // A folding that changes the length gives no answer to trust.
    auto growing = [](std::wstring_view text) { return std::wstring(text) + L"x"; };
    // The table's first row accepts this same pair with AsciiFold, so the refusal here comes from
    // the folding alone.
    EXPECT_FALSE(FileRules::IsStrictlyInside(L"c:\\root\\child", L"c:\\root", growing));

    EXPECT_TRUE(FileRules::IsSameFolder(L"\\\\?\\C:\\Root", L"c:\\root\\", AsciiFold));
    EXPECT_FALSE(FileRules::IsSameFolder(L"c:\\root\\x", L"c:\\root", AsciiFold));
    // Two identical texts are still not the same folder when neither has a canonical form.
    EXPECT_FALSE(FileRules::IsSameFolder(L"relative", L"relative", AsciiFold));
}

TEST(FileRules, FoldersAlongPath) {
    using List = std::vector<std::wstring>;
    // The list runs from the top down, each entry ending in a backslash, and leaves out the drive
    // or share root itself. That is why a bare root gives an empty list.
    EXPECT_EQ(FileRules::FoldersAlongPath(L"c:\\a\\b\\"), (List{L"c:\\a\\", L"c:\\a\\b\\"}));
    EXPECT_EQ(FileRules::FoldersAlongPath(L"c:\\"), List{});
    EXPECT_EQ(FileRules::FoldersAlongPath(L"\\\\srv\\share\\x\\"), (List{L"\\\\srv\\share\\x\\"}));
    EXPECT_EQ(FileRules::FoldersAlongPath(L"\\\\srv\\share\\"), List{});
    EXPECT_EQ(FileRules::FoldersAlongPath(L""), List{});
}

TEST(FileRules, TreeBudgetStopsDeepAndWideWalks) {
    // Depth limit 2, then 3 entries. The depth limit is inclusive: 2 may be entered, 3 may not.
    FileRules::TreeBudget budget(2, 3);
    EXPECT_TRUE(budget.MayEnter(0));
    EXPECT_TRUE(budget.MayEnter(2));
    EXPECT_FALSE(budget.MayEnter(3));
    EXPECT_TRUE(budget.TakeEntry());
    EXPECT_TRUE(budget.TakeEntry());
    EXPECT_TRUE(budget.TakeEntry());
    // Taking the last allowed entry does not spend the budget; the refused fourth take does. A
    // walk of exactly 3 entries therefore does not count as cut short.
    EXPECT_FALSE(budget.Spent());
    EXPECT_FALSE(budget.TakeEntry());
    EXPECT_TRUE(budget.Spent());
    EXPECT_FALSE(budget.MayEnter(0)) << "a spent budget enters nothing more";

    // A budget built without arguments uses the search depth limit, again inclusive.
    const FileRules::TreeBudget search;
    EXPECT_TRUE(search.MayEnter(FileRules::kSearchDepthLimit));
    EXPECT_FALSE(search.MayEnter(FileRules::kSearchDepthLimit + 1));
}
