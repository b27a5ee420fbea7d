/*
 * Seeds toolbar registrations and their classes into the registry and checks what GetIeExtensions
 * makes of them. A test first writes a class under CLSID, then a value named by that class id
 * under the Toolbar key, scans into a list, and picks its own ids out with Entries, so toolbars
 * already on the machine do not affect the result. Removal is checked by reading the registry
 * again through RawRegistry, not by trusting the returned flag alone. The last two tests call
 * DeleteRegValue directly, for places that are absent and for a key that denies writing.
 */
#include "catalogue/ExtensionsIE_win.h"

#include <gtest/gtest.h>

#include "support/ShellStandIn_win.h"
#include "support/ChildProcess_win.h"
#include "support/KeySecurity_win.h"
#include "support/MachineSeed_win.h"
#include "system/XString.h"

using RawRegistry::View;

namespace {

const std::wstring kToolbar = L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
const std::wstring kClasses = L"SOFTWARE\\Classes\\CLSID\\";

// Returns every match, not just the first, so that tests can count duplicates. The pointers still
// belong to the list and are valid only as long as it keeps its entries.
std::vector<TIeExtension*> Entries(const TExtensionList& list, const std::wstring& id) {
    std::vector<TIeExtension*> found;
    for (const auto& entry : list) {
        if (auto* ie = dynamic_cast<TIeExtension*>(entry.get()); ie && ie->Id() == id) found.push_back(ie);
    }
    return found;
}

class IeSourceTest : public ::testing::Test {
protected:
    // The user's places change only with the user's own rights: a shell
    // stands in where the session has none, whose token is the test's own.
    ShellStandIn shell_;
    // A class registered in the default view with a display name and a server.
    void Class(const std::wstring& clsid, const MachineSeed::Value& name, const std::wstring& server = L"",
               View view = View::Default32) {
        // The class's default value carries the display name. Its registry type follows the
        // variant passed in, so DWORD{5} makes a name that is not text.
        seed_.Key(HKEY_LOCAL_MACHINE, kClasses + clsid, view, {{L"", name}});
        // An empty server leaves InprocServer32 out altogether, which differs from a subkey with
        // an empty value.
        if (!server.empty()) seed_.Key(HKEY_LOCAL_MACHINE, kClasses + clsid + L"\\InprocServer32", view, {{L"", server}});
    }
    // The class id is the value's name and the data stays empty, so a toolbar has to be recognised
    // by the name alone.
    void Toolbar(HKEY root, const std::wstring& clsid, View view) {
        seed_.ForeignValue(root, kToolbar, clsid, std::wstring(), view);
    }
    bool Registered(HKEY root, const std::wstring& clsid, View view) {
        return RawRegistry::GetValue(root, kToolbar, clsid, view).has_value();
    }

    // Members are destroyed in reverse order, so the seed goes while shell_ is still there.
    MachineSeed seed_;
};

TEST_F(IeSourceTest, ToolbarsWithTheirNamesAndDescriptions) {
    // The first three servers are expected to give descriptions from different version fixtures.
    // The fourth keeps %ProgramFiles% as written in Location() and has no description, and the
    // fifth has no server at all.
    struct Case {
        const wchar_t* clsid;
        const wchar_t* name;
        std::wstring server;
        const wchar_t* description;
    } cases[] = {
        {L"{51000000-0000-0000-0000-000000000001}", L"  Match Bar ", BesideTestProgram(L"fixtures\\version_match.dll"),
         L"Match Toolbar"},
        {L"{51000000-0000-0000-0000-000000000002}", L"Product Bar", BesideTestProgram(L"fixtures\\version_productonly.dll"),
         L"Product Only Toolbar"},
        {L"{51000000-0000-0000-0000-000000000003}", L"Company Bar", BesideTestProgram(L"fixtures\\version_companyonly.dll"),
         L"Company Only Ltd"},
        {L"{51000000-0000-0000-0000-000000000004}", L"Unexpanded Bar", L"%ProgramFiles%\\bar\\bar.dll", L""},
        {L"{51000000-0000-0000-0000-000000000005}", L"No Server Bar", L"", L""},
    };
    for (const auto& c : cases) {
        Class(c.clsid, c.name, c.server);
        Toolbar(HKEY_CURRENT_USER, c.clsid, View::Default32);
    }
    TExtensionList list;
    GetIeExtensions(list, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(XString::ToUtf8(c.clsid));
        auto found = Entries(list, c.clsid);
        // Stops here on a wrong count, because the lines below index found[0].
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->Name, XString::Trim(c.name));
        EXPECT_EQ(found[0]->Description(), c.description);
        EXPECT_EQ(found[0]->Location(), c.server);
        EXPECT_EQ(static_cast<TExtension*>(found[0])->Path, L"");  // the inherited path stays empty
        EXPECT_TRUE(found[0]->IsToolbar);
        EXPECT_FALSE(found[0]->Icon);
        EXPECT_EQ(found[0]->ExtensionType, ttIE);
    }
}

TEST_F(IeSourceTest, ValuesWithoutAUsableClassAreNotListed) {
    const std::wstring missing = L"{52000000-0000-0000-0000-000000000001}";
    const std::wstring notText = L"{52000000-0000-0000-0000-000000000002}";
    const std::wstring only64 = L"{52000000-0000-0000-0000-000000000003}";
    // The class key exists, but its default value is a number, so there is no name to show.
    Class(notText, DWORD{5});
    Class(only64, L"Sixty-four Bar", L"", View::View64);
    for (const auto& clsid : {missing, notText, std::wstring(L"NotAClassId")}) Toolbar(HKEY_CURRENT_USER, clsid, View::Default32);
    // Class and toolbar value are both in the 64-bit view, yet no entry is expected. The next test
    // lists a toolbar value from that view when its class is in the default view, so it is the
    // class's view that decides.
    Toolbar(HKEY_LOCAL_MACHINE, only64, View::View64);
    // The key's default value is never taken for a class id (the class key
    // itself, "CLSID\\" + "", always exists).
    const std::wstring defaultTarget = L"";
    // Without this key the check on the empty id would prove nothing, since the lookup would fail
    // for another reason.
    ASSERT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kClasses, View::Default32));
    seed_.ForeignValue(HKEY_CURRENT_USER, kToolbar, L"", L"ignored", View::Default32);

    TExtensionList list;
    GetIeExtensions(list, true);
    for (const auto& clsid : {missing, notText, only64, std::wstring(L"NotAClassId"), defaultTarget}) {
        EXPECT_TRUE(Entries(list, clsid).empty()) << XString::ToUtf8(clsid);
    }
}

TEST_F(IeSourceTest, DuplicatesAcrossViewsAndRemovalEverywhere) {
    const std::wstring clsid = L"{53000000-0000-0000-0000-000000000001}";
    Class(clsid, L"Everywhere Bar");
    Toolbar(HKEY_LOCAL_MACHINE, clsid, View::Default32);
    if (RawRegistry::ViewsDiffer()) Toolbar(HKEY_LOCAL_MACHINE, clsid, View::View64);
    Toolbar(HKEY_CURRENT_USER, clsid, View::Default32);

    TExtensionList list;
    GetIeExtensions(list, true);
    auto found = Entries(list, clsid);
    // Each registration gives its own entry: two machine views and the user's key make 3, or 2
    // where both views are the same key.
    ASSERT_EQ(found.size(), RawRegistry::ViewsDiffer() ? 3u : 2u);

    // Removing one entry clears the value from all the places checked below, not only from the
    // place this entry was found in.
    EXPECT_TRUE(found[0]->Remove());
    EXPECT_FALSE(Registered(HKEY_LOCAL_MACHINE, clsid, View::Default32));
    EXPECT_FALSE(Registered(HKEY_LOCAL_MACHINE, clsid, View::View64));
    EXPECT_FALSE(Registered(HKEY_CURRENT_USER, clsid, View::Default32));
    EXPECT_TRUE(RawRegistry::KeyExists(HKEY_LOCAL_MACHINE, kClasses + clsid, View::Default32));  // the class stays
    // The second entry's value is already gone, and that still counts as success. The pointer
    // remains usable because list still owns the entry.
    EXPECT_TRUE(found[1]->Remove());  // nothing left to delete

    TExtensionList again;
    GetIeExtensions(again, true);
    EXPECT_TRUE(Entries(again, clsid).empty());
}

TEST_F(IeSourceTest, DeleteRegValueOnMissingPlaces) {
    // A missing key, and below it a missing value, count as deleted: the wanted state is already
    // there.
    EXPECT_TRUE(TIeExtension::DeleteRegValue(HKEY_CURRENT_USER, L"Software\\QuillmereTest\\NoSuchKey", L"x", false));
    seed_.Key(HKEY_CURRENT_USER, L"Software\\QuillmereTest\\IeDelete", View::Default32, {{L"present", L"1"}});
    EXPECT_TRUE(TIeExtension::DeleteRegValue(HKEY_CURRENT_USER, L"Software\\QuillmereTest\\IeDelete", L"absent", false));
    EXPECT_TRUE(TIeExtension::DeleteRegValue(HKEY_CURRENT_USER, L"Software\\QuillmereTest\\IeDelete", L"present", false));
    EXPECT_FALSE(RawRegistry::GetValue(HKEY_CURRENT_USER, L"Software\\QuillmereTest\\IeDelete", L"present",
                                       View::Default32));
}

TEST_F(IeSourceTest, AValueThatMayNotBeDeletedReportsTheRightsFailure) {
    const std::wstring key = L"Software\\QuillmereTest\\IeLocked";
    seed_.Key(HKEY_CURRENT_USER, key, View::Default32, {{L"present", L"1"}});
    RestrictedKey locked(HKEY_CURRENT_USER, key, KEY_WOW64_32KEY, KEY_READ);
    ASSERT_TRUE(locked.Applied());
    // Where the descriptor is not enforced the delete would succeed, and the expectations below
    // would fail for no fault of DeleteRegValue.
    if (!RestrictedKey::Enforced(HKEY_CURRENT_USER, key, KEY_WOW64_32KEY)) {
        GTEST_SKIP() << "this system does not enforce the key's security descriptor";
    }
    unsigned long failure = 0;
    // The return value is true even though the value stays. The denial shows only through the
    // optional last argument, so a caller that needs to know must pass it.
    EXPECT_TRUE(TIeExtension::DeleteRegValue(HKEY_CURRENT_USER, key, L"present", false, &failure));
    EXPECT_EQ(failure, static_cast<unsigned long>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(RawRegistry::GetValue(HKEY_CURRENT_USER, key, L"present", View::Default32));

    failure = 0;  // a missing key is nothing to report
    EXPECT_TRUE(TIeExtension::DeleteRegValue(HKEY_CURRENT_USER, L"Software\\QuillmereTest\\NoSuchKey", L"x", false,
                                             &failure));
    EXPECT_EQ(failure, 0u);
}

}  // namespace
