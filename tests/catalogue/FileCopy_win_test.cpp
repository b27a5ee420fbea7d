/*
 * Saves real files and folders with FileCopies::Save, changes or deletes them, and checks what
 * FileCopies::Restore brings back. Three temporary folders take part: the source, the run folder
 * that receives the stored copies, and an outside folder for links to point at. Furnish builds the
 * usual tree, and snapshots taken before and after are compared by content. Save yields the list
 * that Restore needs along with the same run folder, so the tests keep both together.
 */
#include "catalogue/FileCopy_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Links_win.h"
#include "support/TempFolder_win.h"
#include "system/Sha256.h"

namespace {

// The marks compared after a restore. Others, such as the archive mark, are left out of the
// comparison.
constexpr DWORD kKept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// A missing path gives INVALID_FILE_ATTRIBUTES, all bits set, which masked with kKept looks like
// all three marks at once.
DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

// Whether its folder lists the name (a link that leads nowhere included).
bool Listed(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

std::string HashOf(const std::string& content) {
    return Sha256::Hex({reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
}

// A place to save from, a run folder to save into, and something outside
// for links to lead to. Read-only files are made writable again before the
// temporary folders go.
class FileCopyTest : public ::testing::Test {
protected:
    // Links go before the folders are walked, so neither this walk nor the later removal of the
    // folders meets them.
    void TearDown() override {
        links_.RemoveAll();
        for (const auto* folder : {&source_, &run_, &outside_}) Unprotect(folder->Str());
    }
    // Clears the marks of everything below the folder, but not of the folder itself. A folder that
    // cannot be listed is passed over quietly.
    static void Unprotect(const std::wstring& folder) {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            const std::wstring name = found.cFileName;
            // Entering "." would walk the same folder without end, and ".." would leave the tree.
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            // Uses the attributes from the listing, taken before the marks were cleared. Folders
            // that are reparse points are not entered, since they can lead out of the tree.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                Unprotect(path);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // A tree of what a toolbar leaves: marked files, an empty file and an
    // empty folder, odd names.
    std::wstring Furnish() {
        const std::wstring tree = source_.Str() + L"\\Tool \x4e2d";
        // The explicit length 4 keeps the zero byte, at which the literal would otherwise end. The
        // file is 200004 bytes long.
        source_.Write(L"Tool \x4e2d\\toolbar.dll", std::string("MZ\0\x90", 4) + std::string(200000, 'x'));
        source_.Write(L"Tool \x4e2d\\empty.txt", "");
        source_.Write(L"Tool \x4e2d\\sub\\hidden.ini", "[a]\r\nb=c\r\n");
        source_.Write(L"Tool \x4e2d\\sub\\r\x00e9glages.json", "{}");
        CreateDirectoryW((tree + L"\\sub\\nothing").c_str(), nullptr);
        // Marks are set after all the writing, because a read-only file can no longer be opened
        // for writing.
        SetFileAttributesW((tree + L"\\toolbar.dll").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
        SetFileAttributesW((tree + L"\\sub\\hidden.ini").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        return tree;
    }

    TempFolder source_, run_, outside_;
    TestLinks::Made links_;
};

TEST_F(FileCopyTest, ATreeComesBackWithItsContentAndMarks) {
    const std::wstring tree = Furnish();
    const auto before = TestLinks::Snapshot(tree);
    std::vector<DWORD> marks;
    // The loop after the restore goes through the same three names in the same order, as marks are
    // matched by position.
    for (const wchar_t* name : {L"\\toolbar.dll", L"\\sub\\hidden.ini", L"\\sub"}) {
        marks.push_back(Attributes(tree + name) & kKept);
    }
    const auto saved = FileCopies::Save(tree, run_.Str(), L"1");
    ASSERT_TRUE(saved.copy) << testing::PrintToString(saved.error);
    // Seven items: the tree itself, sub, nothing, and the four files.
    ASSERT_EQ(saved.copy->items.size(), 7u);
    for (const auto& item : saved.copy->items) {
        if (item.kind != SavedItemKind::file) continue;
        const std::string& content = before.at(item.relative);
        EXPECT_EQ(item.size, content.size());
        EXPECT_EQ(item.sha256, HashOf(content)) << testing::PrintToString(item.relative);
    }
    // Through its list, as a restore gets it.
    const std::string list = WriteFileCopy(*saved.copy);
    const auto read = ReadFileCopy({reinterpret_cast<const std::uint8_t*>(list.data()), list.size()});
    ASSERT_TRUE(read.copy) << read.error;

    // Windows refuses to delete a read-only file, so the marks have to go before the tree can.
    Unprotect(tree);
    TestFiles::RemoveTree(tree);
    ASSERT_FALSE(Listed(tree));
    // The last argument is the force flag. Nothing is left in the tree's place, so no force is
    // needed.
    const auto restored = FileCopies::Restore(*read.copy, run_.Str(), false);
    ASSERT_TRUE(restored.restored) << testing::PrintToString(restored.error);
    EXPECT_EQ(TestLinks::Snapshot(tree), before);
    std::size_t i = 0;
    for (const wchar_t* name : {L"\\toolbar.dll", L"\\sub\\hidden.ini", L"\\sub"}) {
        EXPECT_EQ(Attributes(tree + name) & kKept, marks[i++]) << testing::PrintToString(std::wstring(name));
    }
    // If the read-only mark had never been set, the comparison above would only have matched
    // zeros.
    EXPECT_NE(marks[0], 0u) << "this system keeps no read-only mark";
}

TEST_F(FileCopyTest, OneFileComesBack) {
    const std::wstring file = source_.Write(L"settings.json", "{\"a\":1}");
    const auto saved = FileCopies::Save(file, run_.Str(), L"2");
    ASSERT_TRUE(saved.copy);
    ASSERT_EQ(saved.copy->items.size(), 1u);
    // A stored name is the prefix given to Save, a hyphen and a number, here "2" and 1.
    EXPECT_EQ(saved.copy->items[0].stored, L"2-1");
    DeleteFileW(file.c_str());
    ASSERT_TRUE(FileCopies::Restore(*saved.copy, run_.Str(), false).restored);
    EXPECT_EQ(TestLinks::Snapshot(source_.Str()).at(L"settings.json"), "{\"a\":1}");
    // Saved twice into one run folder with the same prefix: the first copy stays whole.
    const auto twice = FileCopies::Save(file, run_.Str(), L"2");
    // The name 2-1 is already taken in the run folder, so the second save fails instead of
    // overwriting it.
    EXPECT_FALSE(twice.copy);
    EXPECT_EQ(TestLinks::Snapshot(run_.Str()).at(L"2-1"), "{\"a\":1}");
}

TEST_F(FileCopyTest, LinksAreRecordedNotFollowedNorMadeAgain) {
    const std::wstring tree = Furnish();
    outside_.Write(L"precious.txt", "not the toolbar's");
    if (!links_.Make(tree + L"\\sub\\outside", outside_.Str())) GTEST_SKIP() << "no links here";
    const auto saved = FileCopies::Save(tree, run_.Str(), L"1");
    ASSERT_TRUE(saved.copy) << testing::PrintToString(saved.error);
    const SavedItem* link = nullptr;
    for (const auto& item : saved.copy->items) {
        EXPECT_EQ(item.relative.find(L"precious"), std::wstring::npos) << "the link was entered";
        if (item.relative == L"sub\\outside") link = &item;
    }
    // The pointer leads into saved.copy's items, so saved has to stay unchanged while it is used.
    ASSERT_TRUE(link);
    EXPECT_EQ(link->kind, SavedItemKind::link);
    // Only the outside folder's own name is looked for, which leaves the spelling of the path
    // before it open.
    EXPECT_NE(link->linkTarget.find(outside_.Path().filename().wstring()), std::wstring::npos);

    links_.RemoveAll();
    Unprotect(tree);
    TestFiles::RemoveTree(tree);
    const auto restored = FileCopies::Restore(*saved.copy, run_.Str(), false);
    EXPECT_TRUE(restored.restored);
    // A link that is not made again does not fail the restore; its full path is reported for the
    // caller to pass on.
    EXPECT_EQ(restored.linksNotMade, (std::vector<std::wstring>{tree + L"\\sub\\outside"}));
    EXPECT_FALSE(Listed(tree + L"\\sub\\outside"));

    // A link now in a saved folder's place: refused, forced or not, and
    // nothing is written where it leads.
    Unprotect(tree);
    TestFiles::RemoveTree(tree + L"\\sub");
    // The link takes the place of sub, so writing sub\hidden.ini by its path would land in the
    // outside folder.
    ASSERT_TRUE(links_.Make(tree + L"\\sub", outside_.Str()));
    const auto before = TestLinks::Snapshot(outside_.Str());
    for (bool force : {false, true}) {
        const auto refused = FileCopies::Restore(*saved.copy, run_.Str(), force);
        EXPECT_FALSE(refused.restored);
        EXPECT_EQ(refused.refused, (std::vector<std::wstring>{tree + L"\\sub"}));
    }
    EXPECT_EQ(TestLinks::Snapshot(outside_.Str()), before);
}

TEST_F(FileCopyTest, WhatChangedSinceIsAConflictUnlessForcedAndADamagedCopyIsRefused) {
    const std::wstring tree = Furnish();
    const auto saved = FileCopies::Save(tree, run_.Str(), L"1");
    ASSERT_TRUE(saved.copy);
    // Also takes the read-only mark off toolbar.dll, which is not among the conflicts below: a
    // changed mark alone is not one.
    Unprotect(tree);
    source_.Write(L"Tool \x4e2d\\sub\\hidden.ini", "changed by the user");
    source_.Write(L"Tool \x4e2d\\added since.txt", "new");
    DeleteFileW((tree + L"\\empty.txt").c_str());

    const auto refused = FileCopies::Restore(*saved.copy, run_.Str(), false);
    EXPECT_FALSE(refused.restored);
    // Only the file with different content is a conflict. The deleted empty.txt and the added file
    // are not, but the one conflict is enough to hold back the whole restore.
    EXPECT_EQ(refused.conflicts, (std::vector<std::wstring>{tree + L"\\sub\\hidden.ini"}));
    EXPECT_FALSE(Listed(tree + L"\\empty.txt")) << "written despite the conflict";

    // A stored copy altered since: nothing is written, forced or not.
    std::wstring stored;
    for (const auto& item : saved.copy->items) {
        // Keeps the last file that has content; which one it is does not matter, as long as
        // overwriting it changes its hash.
        if (item.kind == SavedItemKind::file && item.size > 0) stored = item.stored;
    }
    ASSERT_FALSE(stored.empty());
    const auto storedBefore = TestLinks::Snapshot(run_.Str());
    run_.Write(stored, "tampered");
    // Force overrides changes in the destination, not a stored copy that no longer matches its
    // list. The user's text in hidden.ini shows that nothing was written.
    const auto damaged = FileCopies::Restore(*saved.copy, run_.Str(), true);
    EXPECT_FALSE(damaged.restored);
    EXPECT_NE(damaged.error.find(L"damaged"), std::wstring::npos);
    EXPECT_EQ(TestLinks::Snapshot(tree).at(L"sub\\hidden.ini"), "changed by the user");
    // Puts the stored bytes back, as the forced restore below would otherwise be refused as well.
    run_.Write(stored, storedBefore.at(stored));

    const auto forced = FileCopies::Restore(*saved.copy, run_.Str(), true);
    EXPECT_TRUE(forced.restored) << testing::PrintToString(forced.error);
    const auto after = TestLinks::Snapshot(tree);
    EXPECT_EQ(after.at(L"sub\\hidden.ini"), "[a]\r\nb=c\r\n");
    EXPECT_EQ(after.at(L"empty.txt"), "");
    EXPECT_EQ(after.at(L"added since.txt"), "new") << "a restore deletes nothing";
    // After the forced restore the tree matches the list again, and the added file still does not
    // count as a conflict.
    EXPECT_TRUE(FileCopies::Restore(*saved.copy, run_.Str(), false).conflicts.empty());
}

TEST_F(FileCopyTest, NothingToSaveGivesAReason) {
    const auto saved = FileCopies::Save(source_.Str() + L"\\missing", run_.Str(), L"1");
    EXPECT_FALSE(saved.copy);
    // The word is also the last part of the path, so a reason that quotes the path satisfies this
    // check.
    EXPECT_NE(saved.error.find(L"missing"), std::wstring::npos);
}

}  // namespace
