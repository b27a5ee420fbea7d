/*
 * Checks how GetExtensions runs its sources one after another into a shared list, and how it copes
 * when one throws. Small fake sources stand for failing, empty and working ones, so those cases
 * need no registry. The later tests call GetExtensions without arguments to run the built-in
 * sources on seeded keys, checking their order and that repeated scans release their handles.
 */
#include "catalogue/Extensions_win.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "catalogue/ExtensionsUninstaller_win.h"
#include "support/ChildProcess_win.h"
#include "support/MachineSeed_win.h"

namespace {

// The least an entry needs to be created: it touches nothing on the machine, and its id is simply
// its name.
class FakeEntry : public TExtension {
public:
    explicit FakeEntry(std::wstring name) : TExtension(ttChrome) { Name = std::move(name); }
    bool Remove() override { return true; }
    std::wstring Id() const override { return Name; }
};

// Throws only after appending, so the test can tell whether the partial result is kept.
void AppendsTwoThenFails(TExtensionList& list, bool) {
    list.push_back(std::make_unique<FakeEntry>(L"first"));
    list.push_back(std::make_unique<FakeEntry>(L"second"));
    throw std::runtime_error("source broke");
}
// Appends only when asked for toolbars, so "third" in the result also shows that GetExtensions
// passes true.
void AppendsOne(TExtensionList& list, bool toolbarsOnly) {
    if (toolbarsOnly) list.push_back(std::make_unique<FakeEntry>(L"third"));
}
// Throws an int, which a handler for std::exception would not catch.
void FailsAtOnce(TExtensionList&, bool) { throw 42; }
void FindsNothing(TExtensionList&, bool) {}

std::vector<std::wstring> Names(const TExtensionList& list) {
    std::vector<std::wstring> names;
    for (const auto& entry : list) names.push_back(entry->Name);
    return names;
}

TEST(CatalogueScan, AFailingSourceKeepsWhatItAppendedAndTheNextOneRuns) {
    const ExtensionSource sources[] = {&AppendsTwoThenFails, &FailsAtOnce, &AppendsOne};
    EXPECT_EQ(Names(GetExtensions(sources)), (std::vector<std::wstring>{L"first", L"second", L"third"}));
}

TEST(CatalogueScan, NothingFoundOrEverythingFailingGivesAnEmptyList) {
    const ExtensionSource nothing[] = {&FindsNothing, &FindsNothing};
    EXPECT_TRUE(GetExtensions(nothing).empty());
    const ExtensionSource failing[] = {&FailsAtOnce, &FailsAtOnce};
    EXPECT_TRUE(GetExtensions(failing).empty());
}

TEST(CatalogueEntry, DescriptionJoinsCrLfLinesOnly) {
    FakeEntry entry(L"x");
    struct Case {
        const wchar_t* in;
        // Each CR LF pair becomes one space, so two pairs in a row give two spaces. A lone LF is
        // kept, even at the end.
        const wchar_t* stored;
    } cases[] = {{L"two\r\nwords", L"two words"}, {L"two\r\n\r\nwords", L"two  words"}, {L"lone\nfeeds\n", L"lone\nfeeds\n"}};
    for (const auto& c : cases) {
        entry.SetDescription(c.in);
        EXPECT_EQ(entry.Description(), c.stored);
    }
}

TEST(CatalogueScan, ProductRegisteredTwiceGivesTwoEntries) {
    MachineSeed seed;
    const std::wstring clsid = L"{54000000-0000-0000-0000-000000000001}";
    seed.Key(HKEY_CURRENT_USER, std::wstring(kUninstallKey) + L"QMTest Twice", RawRegistry::View::Default32,
             {{L"DisplayName", L"Twice Toolbar"}, {L"UninstallString", L"u.exe"}});
    seed.Key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID\\" + clsid, RawRegistry::View::Default32,
             {{L"", L"Twice Toolbar"}});
    seed.ForeignValue(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar", clsid, L"",
                      RawRegistry::View::Default32);

    TExtensionList list = GetExtensions();
    int uninstaller = 0, ie = 0;
    size_t uninstallerAt = 0, ieAt = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        // Toolbars and programs of the machine itself may be in the list too, so only the seeded
        // name counts.
        if (list[i]->Name != L"Twice Toolbar") continue;
        if (list[i]->ExtensionType == ttUninstaller) ++uninstaller, uninstallerAt = i;
        if (list[i]->ExtensionType == ttIE) ++ie, ieAt = i;
    }
    // Both counts must be 1 for the order check to mean anything, since an entry not found would
    // leave its index at 0.
    EXPECT_EQ(uninstaller, 1);
    EXPECT_EQ(ie, 1);
    EXPECT_LT(uninstallerAt, ieAt);  // programs come first
}

TEST(CatalogueScan, RepeatedScansLeakNoHandles) {
    MachineSeed seed;
    for (int i = 0; i < 10; ++i) {
        // Every seeded entry has an icon, so each scan loads ten and must release them with its
        // list.
        seed.Key(HKEY_CURRENT_USER, std::wstring(kUninstallKey) + L"QMTest Leak " + std::to_wstring(i),
                 RawRegistry::View::Default32,
                 {{L"DisplayName", L"Leak Toolbar"},
                  {L"UninstallString", L"u.exe"},
                  {L"DisplayIcon", BesideTestProgram(L"quillmere.exe") + L",0"}});
    }
    GetExtensions();  // the first scan may load what later scans reuse
    const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    const DWORD userBefore = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    DWORD handlesBefore = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    // Each returned list is destroyed at once. One handle lost per scan would add 20, well above
    // the small allowances of 2 and 4 below.
    for (int scan = 0; scan < 20; ++scan) GetExtensions();
    DWORD handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdiBefore + 2);
    EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), userBefore + 2);
    EXPECT_LE(handlesAfter, handlesBefore + 4);
}

}  // namespace
