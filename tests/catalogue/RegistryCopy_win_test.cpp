/*
 * Runs RegistryCopies against the live registry: a test furnishes keys through RawRegistry, saves
 * them, changes or deletes them, restores the copy and looks at the result through RawRegistry
 * again. The tests of RegistryCopyTest run once for each Place, that is for a root and a view;
 * those of the machine need the right to write under HKEY_LOCAL_MACHINE. Links have a fixture of
 * their own under HKEY_CURRENT_USER. Keys lie below QuillmereTest under the running test's name
 * and are cleared before and after it, so neither another test nor an interrupted run leaves
 * anything in the way.
 */
#include "catalogue/RegistryCopy_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/RawRegistry_win.h"
#include "support/RegistryLink_win.h"

using RawRegistry::View;

namespace {

// Must be called while a test runs, since current_test_info() is null otherwise. The name of a
// parameterised test holds slashes and ends in its place: "Places/RegistryCopyTest.X/User" becomes
// "Places_RegistryCopyTest.X_User", which gives each place its own key. Widening char by char is
// enough for names that are plain ASCII.
std::wstring TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return std::wstring(name.begin(), name.end());
}

struct Place {
    // Becomes the last part of the test's name in gtest, so it must be unique and made of letters,
    // digits or underscores.
    const char* label;
    PlanRoot root;
    bool view64;
};

HKEY RootOf(PlanRoot root) { return root == PlanRoot::user ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }
View ViewOf(bool view64) { return view64 ? View::View64 : View::Default32; }

// A private key per test in the place's root, in both views, removed before
// and after.
class RegistryCopyTest : public ::testing::TestWithParam<Place> {
public:
    void SetUp() override {
        key_ = std::wstring(GetParam().root == PlanRoot::user ? L"Software" : L"SOFTWARE") + L"\\QuillmereTest\\" +
               TestName();
        Clean();
    }
    void TearDown() override { Clean(); }
    void Clean() {
        RawRegistry::DeleteTree(Root(), key_, View::Default32);
        RawRegistry::DeleteTree(Root(), key_, View::View64);
    }
    HKEY Root() const { return RootOf(GetParam().root); }
    View ThisView() const { return ViewOf(GetParam().view64); }
    View OtherView() const { return ViewOf(!GetParam().view64); }
    // Public, like Root and ThisView, because Furnish is a free function that works on the
    // fixture. Missing keys on the path are made on the way. An empty vector gives a value of zero
    // bytes, which is not the same as an empty string with its NUL.
    void Set(const std::wstring& path, const std::wstring& name, DWORD type, std::vector<BYTE> bytes) {
        RawRegistry::SetValue(Root(), path, name, type, bytes.data(), static_cast<DWORD>(bytes.size()), ThisView());
    }

    std::wstring key_;
};

const std::wstring kLoneSurrogate = std::wstring(L"lone ") + static_cast<wchar_t>(0xD800) + L" half";

// Values no string reader keeps as they are: empty defaults, REG_NONE, a
// type of no name, text without its NUL, odd names.
void Furnish(RegistryCopyTest& test, const std::wstring& key) {
    test.Set(key, L"", REG_SZ, {});
    test.Set(key, L"none", REG_NONE, {});
    test.Set(key, L"odd type", 0x12345678, {1, 2, 3});
    test.Set(key, kLoneSurrogate, REG_DWORD, {1, 0, 0, 0});
    test.Set(key, L"back\\slash / \x00e9\x4e2d", REG_SZ, {'a', 0});
    // Three bytes: one whole UTF-16 unit and half of the next. Code that counts in characters
    // would drop or pad the last byte.
    test.Set(key, L"no terminator", REG_EXPAND_SZ, {'%', 0, 'x'});
    test.Set(key, L"multi", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0});
    // The slash is an ordinary character in a key name; the backslash alone parts keys, so this
    // path makes one child. 70000 bytes are more than a 64 KB buffer holds.
    test.Set(key + L"\\child \x263a/slash", L"big", REG_BINARY, std::vector<BYTE>(70000, 0xA5));
    test.Set(key + L"\\child \x263a/slash\\grandchild", L"", REG_DWORD, {7, 0, 0, 0});
    RawRegistry::CreateKey(test.Root(), key + L"\\empty", test.ThisView());
}

TEST_P(RegistryCopyTest, ATreeComesBackExactlyInItsOwnView) {
    Furnish(*this, key_ + L"\\tree");
    const auto saved = RegistryCopies::SaveKey(GetParam().root, GetParam().view64, key_ + L"\\tree");
    ASSERT_TRUE(saved.copy) << testing::PrintToString(saved.error);
    ASSERT_EQ(saved.copy->key.values.size(), 7u);
    ASSERT_EQ(saved.copy->key.subkeys.size(), 2u);
    // Through its file, as a restore gets it.
    const std::string file = WriteRegistryCopy(*saved.copy);
    const auto read = ReadRegistryCopy({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
    ASSERT_TRUE(read.copy) << read.error;

    // The tree goes first, so that the restore has to make the keys and values itself and has
    // nothing to conflict with.
    RawRegistry::DeleteTree(Root(), key_ + L"\\tree", ThisView());
    const auto restored = RegistryCopies::Restore(*read.copy, false);
    EXPECT_TRUE(restored.restored) << testing::PrintToString(restored.error);
    EXPECT_TRUE(restored.conflicts.empty());

    const auto again = RegistryCopies::SaveKey(GetParam().root, GetParam().view64, key_ + L"\\tree");
    ASSERT_TRUE(again.copy);
    EXPECT_EQ(*again.copy, *saved.copy);
    // Read without SaveKey, because two saves that cut the value short in the same way would still
    // equal each other.
    const auto big = RawRegistry::GetValue(Root(), key_ + L"\\tree\\child \x263a/slash", L"big", ThisView());
    ASSERT_TRUE(big);
    EXPECT_EQ(big->data, std::vector<BYTE>(70000, 0xA5));
    // The views part HKEY_LOCAL_MACHINE\SOFTWARE but share HKEY_CURRENT_USER\Software, so a key in
    // the other view proves a mistake under the machine's root alone.
    if (RawRegistry::ViewsDiffer() && GetParam().root == PlanRoot::machine) {
        EXPECT_FALSE(RawRegistry::KeyExists(Root(), key_ + L"\\tree", OtherView())) << "written into the other view";
    }
}

TEST_P(RegistryCopyTest, OneValueComesBackAndNothingElseIsWritten) {
    // The empty name is the key's default value; the other one cannot pass through UTF-8 unharmed.
    for (const std::wstring name : {std::wstring(), kLoneSurrogate}) {
        Clean();
        Furnish(*this, key_);
        const auto saved = RegistryCopies::SaveValue(GetParam().root, GetParam().view64, key_, name);
        ASSERT_TRUE(saved.copy);
        RawRegistry::DeleteValue(Root(), key_, name, ThisView());
        // Deleted as a witness: the copy does not hold "none", so it must still be gone after the
        // restore. Were it left in place, a restore that wrote too much would go unnoticed.
        RawRegistry::DeleteValue(Root(), key_, L"none", ThisView());
        ASSERT_FALSE(RawRegistry::GetValue(Root(), key_, name, ThisView()));
        EXPECT_TRUE(RegistryCopies::Restore(*saved.copy, false).restored);
        const auto back = RawRegistry::GetValue(Root(), key_, name, ThisView());
        ASSERT_TRUE(back);
        // The copy of one value holds that value alone, so front() is the value that was saved.
        EXPECT_EQ(back->type, saved.copy->key.values.front().type);
        EXPECT_EQ(back->data, std::vector<BYTE>(saved.copy->key.values.front().bytes.begin(),
                                                saved.copy->key.values.front().bytes.end()));
        EXPECT_FALSE(RawRegistry::GetValue(Root(), key_, L"none", ThisView())) << "a value the copy did not hold";
    }
    // A key deleted since is made again for its value.
    Set(key_ + L"\\gone", L"v", REG_SZ, {'x', 0});
    const auto saved = RegistryCopies::SaveValue(GetParam().root, GetParam().view64, key_ + L"\\gone", L"v");
    ASSERT_TRUE(saved.copy);
    RawRegistry::DeleteTree(Root(), key_ + L"\\gone", ThisView());
    EXPECT_TRUE(RegistryCopies::Restore(*saved.copy, false).restored);
    EXPECT_TRUE(RawRegistry::GetValue(Root(), key_ + L"\\gone", L"v", ThisView()));
}

TEST_P(RegistryCopyTest, WhatDiffersNowIsAConflictUnlessForced) {
    // Text with its NUL: Wine adds one where it is missing, Windows keeps the bytes as given.
    Set(key_, L"same", REG_SZ, {'s', 0, 0, 0});
    Set(key_, L"changes", REG_SZ, {'o', 0, 'l', 0, 'd', 0, 0, 0});
    Set(key_ + L"\\sub", L"retyped", REG_DWORD, {1, 0, 0, 0});
    const auto saved = RegistryCopies::SaveKey(GetParam().root, GetParam().view64, key_);
    ASSERT_TRUE(saved.copy);
    Set(key_, L"changes", REG_SZ, {'n', 0, 'e', 0, 'w', 0, 0, 0});
    // The bytes stay the same and the type changes: a different type is enough for a conflict.
    Set(key_ + L"\\sub", L"retyped", REG_BINARY, {1, 0, 0, 0});
    Set(key_, L"added since", REG_SZ, {});
    // A value that is missing now is no conflict, since writing it back overwrites nothing. It
    // shows below whether a refused restore wrote anything.
    RawRegistry::DeleteValue(Root(), key_, L"same", ThisView());

    // The conflicts are gathered over the whole tree before the first write. If Restore wrote
    // while it compared, "same" would be back although the restore was refused.
    const auto refused = RegistryCopies::Restore(*saved.copy, false);
    EXPECT_FALSE(refused.restored);
    // A conflict is named by the key's path, a backslash and the value's name. "same" and "added
    // since" are not among them: one is missing, the other is not in the copy.
    EXPECT_EQ(refused.conflicts, (std::vector<std::wstring>{key_ + L"\\changes", key_ + L"\\sub\\retyped"}));
    EXPECT_FALSE(RawRegistry::GetValue(Root(), key_, L"same", ThisView())) << "written despite the conflicts";
    EXPECT_EQ(RawRegistry::GetValue(Root(), key_, L"changes", ThisView())->data,
              (std::vector<BYTE>{'n', 0, 'e', 0, 'w', 0, 0, 0}));

    // With force the conflicting values are overwritten, the type as well as the bytes.
    const auto forced = RegistryCopies::Restore(*saved.copy, true);
    EXPECT_TRUE(forced.restored);
    EXPECT_EQ(RawRegistry::GetValue(Root(), key_, L"changes", ThisView())->data,
              (std::vector<BYTE>{'o', 0, 'l', 0, 'd', 0, 0, 0}));
    EXPECT_EQ(RawRegistry::GetValue(Root(), key_ + L"\\sub", L"retyped", ThisView())->type, DWORD(REG_DWORD));
    EXPECT_TRUE(RawRegistry::GetValue(Root(), key_, L"same", ThisView()));
    EXPECT_TRUE(RawRegistry::GetValue(Root(), key_, L"added since", ThisView())) << "a restore deletes nothing";
    // Once all is back, a restore again finds nothing in its way.
    EXPECT_EQ(RegistryCopies::Restore(*saved.copy, false).conflicts, std::vector<std::wstring>{});
}

TEST_P(RegistryCopyTest, MissingPlacesSaveNothingWithAReason) {
    const auto noKey = RegistryCopies::SaveKey(GetParam().root, GetParam().view64, key_ + L"\\missing");
    EXPECT_FALSE(noKey.copy);
    EXPECT_NE(noKey.error.find(L"missing"), std::wstring::npos);
    Set(key_, L"there", REG_SZ, {});
    EXPECT_FALSE(RegistryCopies::SaveValue(GetParam().root, GetParam().view64, key_, L"not there").copy);
    // The key exists and has a value, but its default value was not set. That counts as missing
    // and is not saved as an empty value.
    EXPECT_FALSE(RegistryCopies::SaveValue(GetParam().root, GetParam().view64, key_, L"").copy);
    // A key of the other view is not this one's.
    if (RawRegistry::ViewsDiffer() && GetParam().root == PlanRoot::machine) {
        // key_ was made by the Set above in this view alone, so the same path asked for in the
        // other view must find no key.
        EXPECT_FALSE(RegistryCopies::SaveKey(GetParam().root, !GetParam().view64, key_).copy);
    }
}

// One place is enough for the user, whose Software key is the same in both views; the machine's
// root is tested once in each.
INSTANTIATE_TEST_SUITE_P(Places, RegistryCopyTest,
                         ::testing::Values(Place{"User", PlanRoot::user, false},
                                           Place{"Machine", PlanRoot::machine, false},
                                           Place{"Machine64", PlanRoot::machine, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// Links under HKEY_CURRENT_USER (the only place the test can make them).
class RegistryCopyLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        key_ = L"Software\\QuillmereTest\\" + TestName();
        RawRegistry::DeleteTree(HKEY_CURRENT_USER, key_, View::Default32);
    }
    void TearDown() override { RawRegistry::DeleteTree(HKEY_CURRENT_USER, key_, View::Default32); }
    std::wstring key_;
};

TEST_F(RegistryCopyLinkTest, ALinkIsSavedAsItsTargetAndNeverWrittenThrough) {
    RawRegistry::SetString(HKEY_CURRENT_USER, key_ + L"\\victim", L"precious", L"keep");
    RawRegistry::SetString(HKEY_CURRENT_USER, key_ + L"\\tree", L"v", L"x");
    {
        // The block ends this link object before a second link is made at the same path.
        RegistryLink link(key_ + L"\\tree\\link", key_ + L"\\victim");
        // The skip returns from the test at once, and TearDown still removes the two keys made
        // above.
        if (!link.Made()) GTEST_SKIP() << "this system makes no registry links";
        const auto saved = RegistryCopies::SaveKey(PlanRoot::user, false, key_ + L"\\tree");
        ASSERT_TRUE(saved.copy);
        ASSERT_EQ(saved.copy->key.subkeys.size(), 1u);
        EXPECT_TRUE(saved.copy->key.subkeys[0].link);
        // A link holds its target as a full path in the system's own form, which starts with
        // \REGISTRY, so the name of the victim is looked for instead of comparing the path given
        // above.
        EXPECT_NE(saved.copy->key.subkeys[0].linkTarget.find(L"victim"), std::wstring::npos);
        EXPECT_TRUE(saved.copy->key.subkeys[0].values.empty()) << "the link was entered";

        // The link goes before the tree around it, so that DeleteTree does not meet it on its way.
        link.Remove();
        RawRegistry::DeleteTree(HKEY_CURRENT_USER, key_ + L"\\tree", View::Default32);
        const auto restored = RegistryCopies::Restore(*saved.copy, false);
        EXPECT_TRUE(restored.restored);
        // A link that is not made again does not make the restore fail; it is reported here and no
        // plain key takes its place.
        EXPECT_EQ(restored.linksNotMade, (std::vector<std::wstring>{key_ + L"\\tree\\link"}));
        EXPECT_FALSE(RawRegistry::KeyExists(HKEY_CURRENT_USER, key_ + L"\\tree\\link", View::Default32));
    }
    // A link now where the copy has a key: refused, forced or not, and
    // what it leads to is untouched.
    RegistryCopy copy;
    copy.root = PlanRoot::user;
    copy.path = key_ + L"\\tree";
    RegistryKeyCopy sub;
    sub.name = L"link";
    // Following the link would show in two ways: "precious" exists in the victim with other data
    // and would be overwritten, and "planted" would appear there as a new value.
    sub.values = {{L"precious", REG_SZ, {'n', 0, 0, 0}}, {L"planted", REG_SZ, {}}};
    copy.key.subkeys = {sub};
    // The parent key "tree" is there again because the restore above made it.
    RegistryLink again(key_ + L"\\tree\\link", key_ + L"\\victim");
    ASSERT_TRUE(again.Made());
    for (bool force : {false, true}) {
        const auto restored = RegistryCopies::Restore(copy, force);
        EXPECT_FALSE(restored.restored);
        // Kept apart from the conflicts: force overrides a conflict, but not a link in the way.
        EXPECT_EQ(restored.refused, (std::vector<std::wstring>{key_ + L"\\tree\\link"}));
    }
    // "keep" is four UTF-16 units and a NUL, 10 bytes; the data in the copy has 4.
    EXPECT_EQ(RawRegistry::GetValue(HKEY_CURRENT_USER, key_ + L"\\victim", L"precious", View::Default32)->data.size(),
              10u);
    EXPECT_FALSE(RawRegistry::GetValue(HKEY_CURRENT_USER, key_ + L"\\victim", L"planted", View::Default32));
}

}  // namespace
