// What a removal saves before it deletes, and what comes back from it: an
// Internet Explorer toolbar's values in every place, restored exactly; a
// quarantine that cannot be written, or a machine folder someone else made,
// stops the removal with nothing deleted.

#include "catalogue/QuarantineRun_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalogue/ExtensionsIE_win.h"
#include "catalogue/QuarantineRestore_win.h"
#include "support/MachineSeed_win.h"
#include "support/QuarantineTestRoots_win.h"
#include "support/ShellStandIn_win.h"
#include "support/TempFolder_win.h"
#include "system/XString.h"

using RawRegistry::View;

namespace {

const std::wstring kToolbar = L"SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
// Ends with a backslash so that a class id can be appended directly.
const std::wstring kClasses = L"SOFTWARE\\Classes\\CLSID\\";
const std::wstring kClsid = L"{52000000-0000-0000-0000-000000000001}";

// Hooks for one test, the test program's own set again after it.
class HooksFor {
public:
    // The hooks can only be read by replacing them, so an empty set goes in first to get the
    // current one. The change is then made on a copy, which keeps every hook the test does not
    // mention, and previous_ stays untouched for the destructor.
    explicit HooksFor(const std::function<void(Quarantine::RunHooks&)>& change) {
        previous_ = Quarantine::SetRunHooks({});
        Quarantine::RunHooks hooks = previous_;
        change(hooks);
        Quarantine::SetRunHooks(std::move(hooks));
    }
    ~HooksFor() { Quarantine::SetRunHooks(std::move(previous_)); }

private:
    Quarantine::RunHooks previous_;
};

// Seeds one toolbar, reads its values back from three places and compares such readings. A test
// takes a reading before the removal and holds later ones against it, so a value that is lost,
// altered or put in the wrong place shows up.
class QuarantineRunTest : public ::testing::Test {
protected:
    // A toolbar listed in both machine views (with values that differ) and
    // for the user.
    std::unique_ptr<TExtension> Toolbar() {
        // The class's default value gives the toolbar its name; the listing of a run is later
        // expected to show the same text.
        seed_.Key(HKEY_LOCAL_MACHINE, kClasses + kClsid, View::Default32, {{L"", std::wstring(L"Quarantined Bar")}});
        seed_.ForeignValue(HKEY_LOCAL_MACHINE, kToolbar, kClsid, std::wstring(L"machine"), View::Default32);
        // Written only where the two views are separate, since otherwise it could replace the
        // value just seeded. Its type differs from the string in the other view, so a restore that
        // mixed up the views would not pass the comparison.
        if (RawRegistry::ViewsDiffer()) seed_.ForeignValue(HKEY_LOCAL_MACHINE, kToolbar, kClsid, DWORD{64}, View::View64);
        seed_.ForeignValue(HKEY_CURRENT_USER, kToolbar, kClsid, std::wstring(L"user's"), View::Default32);
        TExtensionList list;
        GetIeExtensions(list, true);
        for (auto& entry : list) {
            // Moves the entry out of the list, so the caller owns it after the list is gone. If no
            // entry has the id the result is null, which the tests assert against before they use
            // it.
            if (entry->Id() == kClsid) return std::move(entry);
        }
        return nullptr;
    }
    // The toolbar's values in every place, as they are now.
    std::vector<std::optional<RawRegistry::Value>> Values() {
        // The order matters to the tests that index the result: 0 is the machine's default view, 1
        // its 64-bit view and 2 the user's value. A missing value stays in the list as an empty
        // optional.
        return {RawRegistry::GetValue(HKEY_LOCAL_MACHINE, kToolbar, kClsid, View::Default32),
                RawRegistry::GetValue(HKEY_LOCAL_MACHINE, kToolbar, kClsid, View::View64),
                RawRegistry::GetValue(HKEY_CURRENT_USER, kToolbar, kClsid, View::Default32)};
    }
    static bool Same(const std::vector<std::optional<RawRegistry::Value>>& a,
                     const std::vector<std::optional<RawRegistry::Value>>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // A value missing on one side only is a difference. Past this line both are present or
            // both absent, so testing a[i] is enough before reading b[i] as well.
            if (a[i].has_value() != b[i].has_value()) return false;
            if (a[i] && (a[i]->type != b[i]->type || a[i]->data != b[i]->data)) return false;
        }
        return true;
    }

    ShellStandIn shell_;
    MachineSeed seed_;
    TempFolder temp_;
};

TEST_F(QuarantineRunTest, AToolbarsValuesComeBackExactlyInEveryPlace) {
    auto entry = Toolbar();
    ASSERT_TRUE(entry);
    const auto before = Values();
    // Makes sure that the seeding worked, as two empty readings would also compare equal. The
    // 64-bit view is left out because its value is not seeded on every system.
    ASSERT_TRUE(before[0] && before[2]);

    // Opened before the removal and kept to the end of the test, because its id is what finds the
    // saved run again for listing, restoring and purging.
    Quarantine::RunScope run;
    EXPECT_TRUE(entry->Remove());
    EXPECT_EQ(entry->RemovalError(), 0u) << XString::ToUtf8(entry->RemovalReason());
    for (const auto& value : Values()) EXPECT_FALSE(value.has_value());

    // The manifest lists it in both quarantines, and the restore puts every value back.
    const auto runs = Quarantine::ListRuns();
    std::size_t listed = 0;
    for (const auto& listing : runs) {
        // The quarantines may list other runs too; only this one is counted.
        if (listing.runId != run.Get().Id()) continue;
        ++listed;
        EXPECT_TRUE(listing.error.empty()) << XString::ToUtf8(listing.error);
        EXPECT_EQ(listing.entries, std::vector<std::wstring>{L"Quarantined Bar"});
        EXPECT_FALSE(listing.restored);
    }
    EXPECT_EQ(listed, 2u) << "one listing for the machine's quarantine and one for the user's";

    // The last argument is the force flag; without it a restore does not write over a value that
    // has changed since the removal.
    const Quarantine::RestoreReport report = Quarantine::RestoreRun(run.Get().Id(), {}, false);
    std::string lines;
    for (const auto& line : report.lines) lines += XString::ToUtf8(line) + "\n";
    EXPECT_TRUE(report.ok) << lines;
    EXPECT_TRUE(Same(Values(), before)) << lines;
    for (const auto& listing : Quarantine::ListRuns()) {
        if (listing.runId == run.Get().Id()) EXPECT_TRUE(listing.restored);
    }
    // A purged run is gone from both quarantines.
    EXPECT_TRUE(Quarantine::PurgeRun(run.Get().Id()).empty());
    for (const auto& listing : Quarantine::ListRuns()) EXPECT_NE(listing.runId, run.Get().Id());
}

TEST_F(QuarantineRunTest, AValueChangedSinceIsNotWrittenOverUnlessForced) {
    auto entry = Toolbar();
    ASSERT_TRUE(entry);
    const auto before = Values();
    Quarantine::RunScope run;
    EXPECT_TRUE(entry->Remove());
    // Stands in the user's place after the removal, so the restore finds a value there that it did
    // not save.
    RawRegistry::SetString(HKEY_CURRENT_USER, kToolbar, kClsid, L"newer", View::Default32);

    // One conflict is enough to make the whole report fail, and the newer text has to survive.
    const Quarantine::RestoreReport kept = Quarantine::RestoreRun(run.Get().Id(), {}, false);
    EXPECT_FALSE(kept.ok);
    const auto user = RawRegistry::GetValue(HKEY_CURRENT_USER, kToolbar, kClsid, View::Default32);
    ASSERT_TRUE(user);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(user->data.data())), L"newer");

    // The same run can be restored again after the refused attempt. Forced, it replaces the newer
    // text and every place matches the first reading.
    EXPECT_TRUE(Quarantine::RestoreRun(run.Get().Id(), {}, true).ok);
    EXPECT_TRUE(Same(Values(), before));
    Quarantine::PurgeRun(run.Get().Id());
}

// A manifest or a copy someone changed in the quarantine puts nothing where it points.
TEST_F(QuarantineRunTest, AnAlteredQuarantineRestoresNothingThere) {
    const std::wstring run = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    struct Case {
        const char* what;
        Quarantine::Place place;  // whose quarantine is altered
        // Changes the parsed manifest before it is written back; null where the manifest stays as
        // it is and only the copy is damaged.
        std::function<void(Quarantine::Manifest&)> edit;
        bool damageCopy;
    } cases[] = {
        {"the user's manifest naming the machine's key", Quarantine::Place::user,
         [](Quarantine::Manifest& m) { m.entries[0].actions[0].action.root = PlanRoot::machine; }, false},
        {"the machine's manifest naming a key no toolbar has", Quarantine::Place::machine,
         [&](Quarantine::Manifest& m) { m.entries[0].actions[0].action.path = run; }, false},
        {"the machine's manifest naming a file", Quarantine::Place::machine,
         [&](Quarantine::Manifest& m) {
             // Turns the registry action into one on a file inside the test's own folder, so that
             // a file created there by the restore would be noticed below.
             m.entries[0].actions[0].action.root = PlanRoot::none;
             m.entries[0].actions[0].action.path = temp_.Str() + L"\\planted.txt";
         },
         false},
        {"a copy changed after it was saved", Quarantine::Place::user, nullptr, true},
    };
    // Each round seeds the toolbar afresh, removes it, alters one quarantine and restores, so no
    // case depends on what the one before left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto entry = Toolbar();
        ASSERT_TRUE(entry);
        Quarantine::RunScope scope;
        EXPECT_TRUE(entry->Remove());
        const std::filesystem::path folder = scope.Get().RunFolder(c.place);
        ASSERT_FALSE(folder.empty());
        const std::filesystem::path manifestFile = folder / L"manifest.json";
        std::ifstream in(manifestFile, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // Closed before the same file is opened again for truncation.
        in.close();
        auto reading = Quarantine::ReadManifest(bytes);
        ASSERT_TRUE(reading.manifest) << reading.error;
        // The damage step reads the name of the saved copy from here, so an action without one has
        // to end the test first.
        ASSERT_TRUE(reading.manifest->entries[0].actions[0].saved);
        if (c.edit) {
            c.edit(*reading.manifest);
            // The stream is a temporary: it is flushed and closed at the end of this statement,
            // before the restore reads the file.
            std::ofstream(manifestFile, std::ios::binary | std::ios::trunc) << Quarantine::WriteManifest(*reading.manifest);
        }
        if (c.damageCopy) {
            // Adds a single byte to the copy while the manifest keeps describing the copy as it
            // was saved.
            std::ofstream(folder / reading.manifest->entries[0].actions[0].saved->file, std::ios::binary | std::ios::app) << " ";
        }
        const Quarantine::RestoreReport report = Quarantine::RestoreRun(scope.Get().Id(), {}, false);
        EXPECT_FALSE(report.ok);
        EXPECT_FALSE(std::filesystem::exists(temp_.Path() / L"planted.txt"));
        EXPECT_FALSE(RawRegistry::GetValue(HKEY_LOCAL_MACHINE, run, kClsid, View::Default32));
        // The altered part stays in the quarantine; the other quarantine's part comes back.
        const auto values = Values();
        // With the user's quarantine altered, the user's value must stay missing and the machine's
        // must be back; with the machine's altered it is the other way round.
        EXPECT_EQ(values[2].has_value(), c.place != Quarantine::Place::user);
        EXPECT_EQ(values[0].has_value(), c.place != Quarantine::Place::machine);
        Quarantine::PurgeRun(scope.Get().Id());
    }
}

// A quarantine that cannot keep what goes stops the removal before the first value goes.
TEST_F(QuarantineRunTest, AQuarantineThatCannotBeWrittenStopsTheRemoval) {
    struct Case {
        const char* what;
        std::function<void(Quarantine::RunHooks&, const TempFolder&)> hooks;
    } cases[] = {
        {"a file where the user's quarantine folder goes",
         [](Quarantine::RunHooks& hooks, const TempFolder& temp) {
             // A plain file takes the name of the folder, so the folder cannot be created there.
             temp.Write(L"user\\Quillmere\\Quarantine", "not a folder");
             hooks.userBase = temp.Str() + L"\\user";
         }},
        {"a save that fails",
         [](Quarantine::RunHooks& hooks, const TempFolder&) {
             // A text that is not empty makes the save fail with that reason; an empty one lets it
             // go on. Only the user's actions fail here, yet the machine's values must stay as
             // well, so the removal may not delete one place before all are saved.
             hooks.failSave = [](const PlanAction& action) {
                 return action.root == PlanRoot::user ? std::wstring(L"the disk is full") : std::wstring();
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the hooks and so destroyed after them: the hooks no longer point into
        // this folder when it goes.
        TempFolder place;
        const HooksFor hooks([&](Quarantine::RunHooks& h) { c.hooks(h, place); });
        auto entry = Toolbar();
        ASSERT_TRUE(entry);
        const auto before = Values();
        Quarantine::RunScope run;
        entry->Remove();
        // The failure has to reach the caller through the entry, as an error code together with a
        // reason that can be shown.
        EXPECT_NE(entry->RemovalError(), 0u);
        EXPECT_FALSE(entry->RemovalReason().empty());
        EXPECT_TRUE(Same(Values(), before)) << "nothing may be deleted";
        Quarantine::PurgeRun(run.Get().Id());
    }
}

TEST_F(QuarantineRunTest, AMachineFolderMadeBeforehandByAnotherIsRefused) {
    // Where the system keeps no folder security, a refusal would say nothing about who made the
    // folder.
    if (!QuarantineTestRoots::SystemKeepsFolderSecurity(temp_.Str() + L"\\probe")) {
        GTEST_SKIP() << "this system keeps no owner or access list of a folder: every machine folder is refused here";
    }
    // Made with the rights of whoever made it, not for Administrators alone.
    temp_.Write(L"machine\\Quillmere\\Quarantine\\placed", "x");
    const HooksFor hooks([&](Quarantine::RunHooks& h) {
        h.machineBase = temp_.Str() + L"\\machine";
        // Clears any acceptance set for the whole test program, so that this folder is not let
        // through by a hook.
        h.acceptMachineFolder = nullptr;
    });
    auto entry = Toolbar();
    ASSERT_TRUE(entry);
    const auto before = Values();
    entry->Remove();
    EXPECT_NE(entry->RemovalError(), 0u);
    // The reason must speak of the quarantine, so that an unrelated failure does not pass for the
    // refusal.
    EXPECT_NE(entry->RemovalReason().find(L"quarantine"), std::wstring::npos) << XString::ToUtf8(entry->RemovalReason());
    EXPECT_TRUE(Same(Values(), before));
}

}  // namespace
