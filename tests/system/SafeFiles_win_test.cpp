#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/Links_win.h"
#include "support/TempFolder_win.h"
#include "system/OpenedFolder_win.h"
#include "system/XFile_win.h"
#include "system/XString.h"

namespace fs = std::filesystem;
using FileRules::DeleteRefusal;

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string Read(const std::wstring& file) {
    std::ifstream in(fs::path(file), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a deletion left, for failure messages.
std::string Left(const XFile::DeleteResult& result) {
    std::string text = "left:";
    for (const auto& path : result.notDeleted) text += " " + XString::ToUtf8(path);
    return text;
}

// A scratch folder with an allowed root in it and, beside the root, a victim
// folder that no deletion inside the root may touch.
class XFileDeleteInside : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = (temp_.Path() / L"root").wstring();
        victim_ = (temp_.Path() / L"victim").wstring();
        temp_.Write(L"victim\\precious.txt", "precious bytes");
        temp_.Write(L"victim\\deeper\\more.dat", std::string("\0\1\2binary", 9));
        fs::create_directories(root_);
        before_ = TestLinks::Snapshot(victim_);
        ASSERT_EQ(before_.size(), 3u);
    }
    void ExpectVictimWhole() { EXPECT_EQ(TestLinks::Snapshot(victim_), before_) << "the victim folder changed"; }

    // Makes a link and makes sure it is one before any test relies on it.
    void Link(const std::wstring& link, const std::wstring& target, bool relative = false) {
        ASSERT_TRUE(links_.Make(link, target, relative)) << "could not make the link " << XString::ToUtf8(link);
    }

    TempFolder temp_;
    TestLinks::Made links_;  // gone before the folders
    std::wstring root_, victim_;
    std::map<std::wstring, std::string> before_;
};

TEST_F(XFileDeleteInside, DeletesATreeWithReadOnlyEntries) {
    temp_.Write(L"root\\tree\\a.txt");
    temp_.Write(L"root\\tree\\sub\\deeper\\b.dat", "data");
    const std::wstring readOnly = temp_.Write(L"root\\tree\\sub\\locked.txt");
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    const std::wstring readOnlyFolder = root_ + L"\\tree\\sub\\deeper";
    SetFileAttributesW(readOnlyFolder.c_str(), FILE_ATTRIBUTE_READONLY);
    fs::create_directories(root_ + L"\\tree\\empty");
    temp_.Write(L"root\\other\\keep.txt");

    const XFile::DeleteResult result = XFile::DeleteFolderInside(root_ + L"\\tree\\", root_ + L"\\");
    EXPECT_TRUE(result.deleted) << Left(result);
    EXPECT_EQ(result.refusal, DeleteRefusal::None);
    EXPECT_TRUE(result.notDeleted.empty());
    EXPECT_FALSE(Exists(root_ + L"\\tree"));
    EXPECT_TRUE(Exists(root_ + L"\\other\\keep.txt"));
    ExpectVictimWhole();
}

TEST_F(XFileDeleteInside, RefusesWhatIsNotStrictlyInsideTheRoot) {
    temp_.Write(L"root\\sub\\file.txt");
    const std::wstring file = temp_.Write(L"root\\plain.txt");
    struct Case {
        std::wstring folder;
        std::wstring root;
        DeleteRefusal refusal;
    } cases[] = {
        {victim_, root_, DeleteRefusal::OutsideRoot},
        {root_ + L"\\..\\victim", root_, DeleteRefusal::OutsideRoot},
        {root_ + L"\\sub\\..\\..\\victim", root_, DeleteRefusal::OutsideRoot},
        {root_, root_, DeleteRefusal::OutsideRoot},
        {root_ + L"\\sub\\..", root_, DeleteRefusal::OutsideRoot},
        {temp_.Str(), root_, DeleteRefusal::OutsideRoot},
        {L"victim", root_, DeleteRefusal::OutsideRoot},  // relative: taken from the current folder
        {root_ + L"\\missing", root_, DeleteRefusal::Missing},
        {file, root_, DeleteRefusal::Missing},
        {L"", root_, DeleteRefusal::BadPath},
        {victim_, L"", DeleteRefusal::NoRoot},
        {root_ + L"\\sub", root_ + L"\\nowhere", DeleteRefusal::OutsideRoot},
        {root_ + L"\\sub\\file.txt\\x", root_ + L"\\sub\\file.txt", DeleteRefusal::NoRoot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(XString::ToUtf8(c.folder) + " in " + XString::ToUtf8(c.root));
        const XFile::DeleteResult result = XFile::DeleteFolderInside(c.folder, c.root);
        EXPECT_FALSE(result.deleted);
        EXPECT_EQ(result.refusal, c.refusal);
    }
    EXPECT_TRUE(Exists(root_ + L"\\sub\\file.txt"));
    EXPECT_TRUE(Exists(file));
    ExpectVictimWhole();
}

// A folder inside the root spelled as a network or device path, which would
// reach the same folder: refused before anything is opened, as is a root so
// spelled, kept or not.
TEST_F(XFileDeleteInside, NetworkAndDevicePathsAreNeverOpened) {
    const std::wstring file = temp_.Write(L"root\\sub\\file.txt", "kept bytes");
    const std::wstring sub = root_ + L"\\sub";
    ASSERT_EQ(sub[1], L':');
    const std::wstring share = std::wstring(1, sub[0]) + L"$" + sub.substr(2);  // "C$\..."
    std::wstring slashed = L"//localhost/" + share;
    std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
    const std::wstring spellings[] = {
        L"\\\\localhost\\" + share,
        L"\\\\?\\UNC\\localhost\\" + share,
        L"\\\\.\\" + sub,
        L"\\\\?\\GLOBALROOT\\??\\" + sub,
        slashed,
    };
    for (const std::wstring& spelling : spellings) {
        SCOPED_TRACE(XString::ToUtf8(spelling));
        EXPECT_EQ(XFile::DeleteFolderInside(spelling, root_).refusal, DeleteRefusal::BadPath);
        EXPECT_EQ(XFile::DeleteFileInside(spelling + L"\\file.txt", root_).refusal, DeleteRefusal::BadPath);
        EXPECT_EQ(XFile::DeleteFolderInside(spelling, XFile::KeepRoot(root_)).refusal, DeleteRefusal::BadPath);
        // The root so spelled: whatever lies in it is refused, kept or not.
        const std::wstring root = spelling.substr(0, spelling.size() - 4);
        EXPECT_EQ(XFile::DeleteFolderInside(sub, root).refusal, DeleteRefusal::NoRoot);
        const XFile::KeptRoot kept = XFile::KeepRoot(root);
        EXPECT_TRUE(kept.real.empty());
        EXPECT_FALSE(XFile::DeleteFolderInside(sub, kept).deleted);
        EXPECT_FALSE(XFile::DeleteFileInside(file, kept).deleted);
    }
    EXPECT_EQ(Read(file), "kept bytes");
    ExpectVictimWhole();
}

TEST_F(XFileDeleteInside, ATopFolderThatIsALinkIsRefused) {
    const std::wstring link = root_ + L"\\top";
    Link(link, victim_);
    ASSERT_TRUE(TestLinks::LooksLikeLink(link));

    const XFile::DeleteResult result = XFile::DeleteFolderInside(link, root_);
    EXPECT_FALSE(result.deleted);
    EXPECT_EQ(result.refusal, DeleteRefusal::IsLink);
    EXPECT_TRUE(TestLinks::LooksLikeLink(link));
    ExpectVictimWhole();
}

TEST_F(XFileDeleteInside, ALinkOnTheWayLeadingOutIsRefused) {
    // root\way -> the scratch folder: root\way\victim is the victim by another name.
    Link(root_ + L"\\way", temp_.Str());
    ASSERT_TRUE(TestLinks::LooksLikeLink(root_ + L"\\way"));
    const XFile::DeleteResult result = XFile::DeleteFolderInside(root_ + L"\\way\\victim", root_);
    EXPECT_FALSE(result.deleted);
    EXPECT_EQ(result.refusal, DeleteRefusal::OutsideRoot);
    ExpectVictimWhole();
}

// What both Windows and Wine show: nothing behind a link changes, every
// entry that is no link goes, and the result names whatever stayed. Windows
// removes the links themselves; Wine cannot tell a link from its target once
// opened, so there the links, and the folders holding them, stay and are
// reported.
TEST_F(XFileDeleteInside, LinksInsideAreNeverEntered) {
    const std::wstring top = root_ + L"\\top";
    temp_.Write(L"root\\top\\1.0_0\\manifest.json", "{}");
    temp_.Write(L"root\\top\\readme.txt", "read me");
    Link(top + L"\\1.0_0\\inner", victim_);
    Link(top + L"\\file-link.txt", victim_ + L"\\precious.txt");
    ASSERT_TRUE(TestLinks::LooksLikeLink(top + L"\\1.0_0\\inner"));
    ASSERT_EQ(Read(top + L"\\file-link.txt"), "precious bytes") << "the file link does not lead to the victim";

    const XFile::DeleteResult result = XFile::DeleteFolderInside(top, root_);
    ExpectVictimWhole();
    EXPECT_EQ(result.refusal, DeleteRefusal::None);
    EXPECT_FALSE(Exists(top + L"\\1.0_0\\manifest.json"));
    EXPECT_FALSE(Exists(top + L"\\readme.txt"));
    EXPECT_EQ(result.deleted, !Exists(top));
    if (!TestLinks::UnderWine()) {
        EXPECT_TRUE(result.deleted);
    } else if (!result.deleted) {
        for (const std::wstring& left : {top + L"\\1.0_0\\inner", top + L"\\file-link.txt"}) {
            if (Exists(left)) {
                EXPECT_NE(std::find(result.notDeleted.begin(), result.notDeleted.end(), left), result.notDeleted.end())
                    << XString::ToUtf8(left) << " stayed and is not reported";
            }
        }
    }
}

TEST_F(XFileDeleteInside, LinksToTheirOwnFolderEndTheWalk) {
    const std::wstring top = root_ + L"\\addon";
    temp_.Write(L"root\\addon\\install.rdf", "<RDF/>");
    for (const wchar_t* name : {L"l1", L"l2", L"l3"}) Link(top + L"\\" + name, L".", true);
    Link(top + L"\\up", L"..", true);
    ASSERT_TRUE(TestLinks::LooksLikeLink(top + L"\\l1"));

    const XFile::DeleteResult result = XFile::DeleteFolderInside(top, root_);
    EXPECT_FALSE(Exists(top + L"\\install.rdf"));
    EXPECT_EQ(result.deleted, !Exists(top));
    EXPECT_TRUE(Exists(root_)) << "a link to the folder above took the root with it";
    ExpectVictimWhole();
}

TEST_F(XFileDeleteInside, OneFile) {
    const std::wstring file = temp_.Write(L"root\\addon.xpi", "zip");
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(XFile::DeleteFileInside(file, root_).deleted);
    EXPECT_FALSE(Exists(file));

    const std::wstring outside = victim_ + L"\\precious.txt";
    EXPECT_EQ(XFile::DeleteFileInside(outside, root_).refusal, DeleteRefusal::OutsideRoot);
    EXPECT_EQ(XFile::DeleteFileInside(root_ + L"\\..\\victim\\precious.txt", root_).refusal,
              DeleteRefusal::OutsideRoot);
    EXPECT_EQ(XFile::DeleteFileInside(root_ + L"\\missing.xpi", root_).refusal, DeleteRefusal::Missing);
    fs::create_directories(root_ + L"\\folder.xpi");
    EXPECT_EQ(XFile::DeleteFileInside(root_ + L"\\folder.xpi", root_).refusal, DeleteRefusal::Missing);
    EXPECT_TRUE(Exists(root_ + L"\\folder.xpi"));

    // A packed add-on that is a link to a file elsewhere: the link may go, never its target.
    const std::wstring link = root_ + L"\\linked.xpi";
    Link(link, outside);
    ASSERT_EQ(Read(link), "precious bytes");
    const XFile::DeleteResult linked = XFile::DeleteFileInside(link, root_);
    EXPECT_FALSE(linked.deleted && Exists(link));
    ExpectVictimWhole();
}

TEST_F(XFileDeleteInside, PathsLongerThanMaxPath) {
    fs::path deep = fs::path(root_) / L"tree";
    while (deep.wstring().size() < 300) deep /= std::wstring(40, L'd');
    std::error_code error;
    fs::create_directories(deep, error);
    if (error) GTEST_SKIP() << "this system cannot make a path of " << deep.wstring().size() << " characters";
    std::ofstream(deep / L"f.txt") << "x";
    const XFile::DeleteResult result = XFile::DeleteFolderInside(root_ + L"\\tree", root_);
    EXPECT_EQ(result.deleted, !fs::exists(fs::path(root_) / L"tree"));
    EXPECT_TRUE(fs::exists(root_));
    // Wine tells the real place of an opened folder only up to MAX_PATH
    // characters: deeper folders stay there, and are reported.
    if (!TestLinks::UnderWine()) EXPECT_TRUE(result.deleted) << Left(result);
    if (!result.deleted) EXPECT_FALSE(result.notDeleted.empty());
}

// --- Putting new content in a file's place ----------------------------------

TEST(XFileReplaceFileContent, WritesANewFileAndNeverThroughAPlantedOne) {
    TempFolder temp;
    const std::wstring file = temp.Write(L"profile\\Preferences", "old text");
    const std::wstring victim = temp.Write(L"victim.txt", "victim text");
    const std::wstring planted = (temp.Path() / L"profile" / L"Preferences.quillmere-new").wstring();
    TestLinks::Made links;
    ASSERT_TRUE(links.Make(planted, victim));
    ASSERT_EQ(Read(planted), "victim text");

    const std::string text = "new text";
    EXPECT_EQ(XFile::ReplaceFileContent(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
              XFile::ReplaceOutcome::Replaced);
    EXPECT_EQ(Read(file), "new text");
    EXPECT_EQ(Read(victim), "victim text");
    EXPECT_EQ(Read(planted), "victim text");
    const auto left = TestLinks::Snapshot((temp.Path() / L"profile").wstring());
    EXPECT_EQ(left.size(), 2u) << "a new file stayed beside the replaced one";
}

TEST(XFileReplaceFileContent, AFailedReplacementLeavesEverythingAsItWas) {
    TempFolder temp;
    temp.Write(L"profile\\Preferences\\inside.txt", "a folder is in the way");
    const std::wstring folder = (temp.Path() / L"profile").wstring();
    const auto before = TestLinks::Snapshot(folder);
    const std::string text = "new text";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());

    EXPECT_EQ(XFile::ReplaceFileContent(folder + L"\\Preferences", bytes), XFile::ReplaceOutcome::CannotReplace);
    EXPECT_EQ(TestLinks::Snapshot(folder), before) << "the new file was not deleted";
    EXPECT_EQ(XFile::ReplaceFileContent(folder + L"\\missing\\Preferences", bytes),
              XFile::ReplaceOutcome::CannotWrite);
    EXPECT_EQ(XFile::ReplaceFileContent(L"", bytes), XFile::ReplaceOutcome::CannotWrite);
    EXPECT_EQ(TestLinks::Snapshot(folder), before);
}

// --- Reading and replacing below an opened folder ---------------------------

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(XFileOpenedFolder, ReadsAndReplacesOnlyItsOwnFiles) {
    TempFolder temp;
    temp.Write(L"profile\\Preferences", "old text");
    temp.Write(L"victim.txt", "victim text");
    const std::wstring profile = (temp.Path() / L"profile").wstring();
    const OpenedFolder folder(XFile::KeepRoot(profile));
    ASSERT_TRUE(folder.IsOpen());
    const auto read = folder.Read(L"Preferences", 1024);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->begin(), read->end()), "old text");
    EXPECT_FALSE(folder.Read(L"Preferences", 3)) << "a file above the limit was read";
    EXPECT_FALSE(folder.Read(L"missing", 1024));
    EXPECT_TRUE(folder.CanWrite(L"Preferences"));

    // Only a name of the folder's own: nothing above it or beside it.
    for (const wchar_t* name : {L"..\\victim.txt", L"../victim.txt", L"..", L".", L"", L"C:victim.txt"}) {
        SCOPED_TRACE(XString::ToUtf8(name));
        EXPECT_FALSE(folder.Read(name, 1024));
        EXPECT_EQ(folder.Replace(name, Bytes("new")), XFile::ReplaceOutcome::CannotWrite);
    }
    EXPECT_EQ(folder.Replace(L"Preferences", Bytes("new text")), XFile::ReplaceOutcome::Replaced);
    EXPECT_EQ(Read(profile + L"\\Preferences"), "new text");
    EXPECT_EQ(Read((temp.Path() / L"victim.txt").wstring()), "victim text");
    EXPECT_EQ(TestLinks::Snapshot(profile).size(), 1u) << "a new file stayed beside the replaced one";

    // A folder kept at another place than it has now is not opened.
    const OpenedFolder elsewhere(XFile::KeptRoot{profile, temp.Str() + L"\\"});
    EXPECT_FALSE(elsewhere.IsOpen());
}

// Opened and kept in one step: the same folder opened, and the same root
// kept, as KeepRoot followed by opening the root gives, for a folder, a link
// to one (refused on Windows, followed by Wine: the same either way), a
// file and nothing.
TEST(XFileOpenedFolder, OpenedAndKeptInOneStepAsInTwo) {
    TempFolder temp;
    temp.Write(L"profile\\Preferences", "text");
    temp.Write(L"victim\\Preferences", "victim text");
    temp.Write(L"file.txt", "text");
    TestLinks::Made links;
    const std::wstring linked = (temp.Path() / L"linked").wstring();
    ASSERT_TRUE(links.Make(linked, (temp.Path() / L"victim").wstring()));

    const std::wstring profile = (temp.Path() / L"profile").wstring();
    for (const std::wstring& path : {profile, linked, (temp.Path() / L"file.txt").wstring(),
                                     (temp.Path() / L"gone").wstring()}) {
        SCOPED_TRACE(XString::ToUtf8(path));
        XFile::KeptRoot kept{L"junk", L"junk"};
        const OpenedFolder folder = OpenedFolder::OpenKeeping(path, kept);
        const XFile::KeptRoot twoSteps = XFile::KeepRoot(path);
        const bool openedInTwo = OpenedFolder(twoSteps).IsOpen();
        EXPECT_EQ(folder.IsOpen(), openedInTwo);
        EXPECT_EQ(kept.path, path);
        EXPECT_EQ(kept.real, openedInTwo ? twoSteps.real : std::wstring());
        if (folder.IsOpen()) {
            EXPECT_TRUE(folder.Read(L"Preferences", 1024));
            EXPECT_TRUE(OpenedFolder(kept).IsOpen()) << "the root kept does not open again";
        }
    }
    XFile::KeptRoot kept;
    EXPECT_TRUE(OpenedFolder::OpenKeeping(profile, kept).IsOpen());
}

// The folder is swapped for a link to another folder after the read: the
// file of the same name there stays byte for byte, and so does the rest.
TEST(XFileOpenedFolder, AFolderSwappedAfterTheReadIsNotWrittenThrough) {
    TempFolder temp;
    temp.Write(L"profile\\Preferences", "old text");
    temp.Write(L"victim\\Preferences", "victim text");
    const std::wstring profile = (temp.Path() / L"profile").wstring();
    const std::wstring moved = (temp.Path() / L"profile.moved").wstring();
    const std::wstring victim = (temp.Path() / L"victim").wstring();
    const auto victimBefore = TestLinks::Snapshot(victim);
    TestLinks::Made links;

    const OpenedFolder folder(XFile::KeepRoot(profile));
    ASSERT_TRUE(folder.IsOpen());
    ASSERT_TRUE(folder.Read(L"Preferences", 1024));
    if (!TestLinks::MoveAside(profile, moved)) {
        // Windows keeps a folder that is held open in place; Wine lets a
        // Linux process move it.
        ASSERT_FALSE(TestLinks::UnderWine());
        GTEST_SKIP() << "the opened folder cannot be moved here";
    }
    ASSERT_TRUE(links.Make(profile, victim));
    EXPECT_EQ(folder.Replace(L"Preferences", Bytes("new text")), XFile::ReplaceOutcome::CannotWrite);
    EXPECT_EQ(TestLinks::Snapshot(victim), victimBefore);
    EXPECT_EQ(Read(moved + L"\\Preferences"), "old text");
}

}  // namespace
