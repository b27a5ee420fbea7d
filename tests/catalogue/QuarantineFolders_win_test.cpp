/*
 * Makes and checks quarantine folders on the real file system, inside temporary folders.
 * MakeMachine and CheckUser take the folder above Quillmere, while CheckMachine takes the full
 * path of the quarantine folder; each answers with a path and a refusal, and Usable tells whether
 * the folder may be used. The helpers make folders with a chosen owner and access list and read
 * them back as SDDL text to compare. Some systems do not keep that security, so KeepsFileSecurity
 * decides how much can be expected.
 */
#include "catalogue/QuarantineFolders_win.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "catalogue/QuarantineFolderRules.h"
#include "support/Links_win.h"
#include "support/TempFolder_win.h"

namespace {

// The owner and access list of a folder, as SDDL.
std::wstring Sddl(const std::wstring& path) {
    // One allocation made by the system, to be released with LocalFree, as is the text below.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr);
    // The text stays null when the conversion fails, and the result is then empty, as for a folder
    // that can't be read.
    std::wstring out = text ? text : L"";
    LocalFree(text);
    LocalFree(descriptor);
    return out;
}

// Makes one folder that has the given owner and list from the start, with no moment under
// inherited rights. The folder above must exist, and a folder already there gives false.
bool MakeWith(const std::wstring& path, const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr)) return false;
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    const bool made = CreateDirectoryW(path.c_str(), &attributes);
    LocalFree(descriptor);
    return made;
}

// Whether this system keeps the owner and access list a folder is made
// with. Wine (without its staging patches) keeps none: it shows every file
// as the user's, derived from the Unix mode.
bool KeepsFileSecurity() {
    // Making the folder may succeed although its list is dropped, so the probe also reads the list
    // back and looks for D:P, the mark of a protected one.
    TempFolder probe;
    const std::wstring path = probe.Str() + L"\\probe";
    return MakeWith(path, L"O:BAD:P(A;;FA;;;BA)") && Sddl(path).find(L"D:P") != std::wstring::npos;
}

class QuarantineFoldersTest : public ::testing::Test {
protected:
    TempFolder common_, outside_;
    // Declared last and so destroyed first, before the temporary folders the links lie in or lead
    // to.
    TestLinks::Made links_;
};

TEST_F(QuarantineFoldersTest, TheMachineFolderIsMadeForAdministratorsAlone) {
    const auto folder = QuarantineFolders::MakeMachine(common_.Str());
    EXPECT_EQ(folder.path, common_.Str() + L"\\Quillmere\\Quarantine");
    EXPECT_TRUE(TestLinks::detail::Present(folder.path));
    if (!KeepsFileSecurity()) {
        // Nothing shows who may use the folder: it is refused.
        EXPECT_FALSE(folder.Usable());
        GTEST_SKIP() << "this system keeps no owner or access list of a file: " << testing::PrintToString(Sddl(folder.path));
    }
    EXPECT_TRUE(folder.Usable()) << testing::PrintToString(folder.refusal);
    // Both levels are checked, since whoever may change the upper folder could put another one in
    // place of the lower.
    for (const std::wstring& level : {common_.Str() + L"\\Quillmere", folder.path}) {
        const std::wstring sddl = Sddl(level);
        // In SDDL, O:BA is the owner Administrators and D:P a list that takes nothing from above.
        // An entry ends with its account, so ";;;SY)" finds SYSTEM; BA is Administrators, BU is
        // Users and WD is everyone.
        EXPECT_NE(sddl.find(L"O:BA"), std::wstring::npos) << testing::PrintToString(sddl);
        EXPECT_NE(sddl.find(L"D:P"), std::wstring::npos) << testing::PrintToString(sddl);
        EXPECT_NE(sddl.find(L";;;SY)"), std::wstring::npos) << testing::PrintToString(sddl);
        EXPECT_NE(sddl.find(L";;;BA)"), std::wstring::npos) << testing::PrintToString(sddl);
        EXPECT_EQ(sddl.find(L";;;BU)"), std::wstring::npos) << testing::PrintToString(sddl);
        EXPECT_EQ(sddl.find(L";;;WD)"), std::wstring::npos) << testing::PrintToString(sddl);
    }
    // Made again, it is the same folder, still usable.
    EXPECT_TRUE(QuarantineFolders::MakeMachine(common_.Str()).Usable());
    // Checking alone must agree with making, given the path that making returned.
    EXPECT_TRUE(QuarantineFolders::CheckMachine(folder.path).Usable());
}

TEST_F(QuarantineFoldersTest, AMachineFolderMadeBeforehandByOthersIsRefused) {
    struct Case {
        const char* label;
        const wchar_t* sddl;  // null: made with what the folder above hands down
        const wchar_t* reason;
    };
    // The lists use the short names BU and WD, while the refusal names the same accounts by SID:
    // S-1-5-32-545 and S-1-1-0.
    const Case cases[] = {
        {"users granted", L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)", L"grants access to S-1-5-32-545"},
        {"everyone granted", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)", L"grants access to S-1-1-0"},
        {"inherited", nullptr, L""},
    };
    const bool kept = KeepsFileSecurity();
    for (const auto& c : cases) {
        // A new folder for each case, so that none finds the Quillmere folder of the case before.
        TempFolder common;
        const std::wstring parent = common.Str() + L"\\Quillmere";
        ASSERT_TRUE(c.sddl ? MakeWith(parent, c.sddl) : CreateDirectoryW(parent.c_str(), nullptr)) << c.label;
        const std::wstring before = Sddl(parent);
        const auto folder = QuarantineFolders::MakeMachine(common.Str());
        EXPECT_FALSE(folder.Usable()) << c.label << ": " << testing::PrintToString(Sddl(parent));
        if (kept) {
            // Looked at only where security is kept, because elsewhere the list asked for is not
            // what the check sees. The inherited case has an empty reason, which find meets in any
            // text, so for it the refusal alone counts.
            EXPECT_NE(folder.refusal.find(c.reason), std::wstring::npos)
                << c.label << ": " << testing::PrintToString(folder.refusal);
        }
        // Refusing must leave the folder alone: its owner and list are compared with those read
        // before the call.
        EXPECT_EQ(Sddl(parent), before) << c.label << ": a folder there already is changed";
    }
}

TEST_F(QuarantineFoldersTest, ALinkInPlaceOfAQuarantineFolderIsRefused) {
    // The machine's: a link where "Quarantine" goes, to a folder made just as
    // a real one would be.
    ASSERT_TRUE(MakeWith(common_.Str() + L"\\Quillmere", QuarantineFolders::kMachineFolderSddl.data()));
    // The target has the same security as a real quarantine folder, so the list gives no ground
    // for refusing and the link itself has to be noticed.
    ASSERT_TRUE(MakeWith(outside_.Str() + L"\\elsewhere", QuarantineFolders::kMachineFolderSddl.data()));
    if (!links_.Make(common_.Str() + L"\\Quillmere\\Quarantine", outside_.Str() + L"\\elsewhere")) {
        GTEST_SKIP() << "no links here";
    }
    const auto machine = QuarantineFolders::CheckMachine(common_.Str() + L"\\Quillmere\\Quarantine");
    EXPECT_FALSE(machine.Usable());
    // Seen as a link, or (Wine, which opens what a Unix link leads to even
    // when asked for the link itself) by its real place elsewhere.
    EXPECT_TRUE(machine.refusal.find(L"link") != std::wstring::npos ||
                machine.refusal.find(L"leads elsewhere") != std::wstring::npos)
        << testing::PrintToString(machine.refusal);
    // Making must not accept the link as a folder that is already there.
    EXPECT_FALSE(QuarantineFolders::MakeMachine(common_.Str()).Usable());

    // The user's: a link anywhere along its path.
    TempFolder local;
    // With a real Quarantine folder behind the link, the user's path leads to something that
    // exists, so the refusal can't be for a missing folder.
    CreateDirectoryW((outside_.Str() + L"\\Quarantine").c_str(), nullptr);
    ASSERT_TRUE(links_.Make(local.Str() + L"\\Quillmere", outside_.Str()));
    const auto user = QuarantineFolders::CheckUser(local.Str());
    EXPECT_FALSE(user.Usable());
    EXPECT_NE(user.refusal.find(L"link"), std::wstring::npos) << testing::PrintToString(user.refusal);
}

TEST_F(QuarantineFoldersTest, TheUsersFolderIsUsedWhenItIsPlainAndThere) {
    // Has to come before the file is written below, while nothing is there yet.
    const auto missing = QuarantineFolders::CheckUser(common_.Str());
    EXPECT_FALSE(missing.Usable());
    EXPECT_NE(missing.refusal.find(L"missing"), std::wstring::npos);
    common_.Write(L"Quillmere\\Quarantine", "a file, not a folder");
    EXPECT_FALSE(QuarantineFolders::CheckUser(common_.Str()).Usable());
    // The name is now taken by a file in the first folder, so the good case needs a fresh one.
    TempFolder local;
    ASSERT_TRUE(CreateDirectoryW((local.Str() + L"\\Quillmere").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((local.Str() + L"\\Quillmere\\Quarantine").c_str(), nullptr));
    const auto user = QuarantineFolders::CheckUser(local.Str());
    EXPECT_TRUE(user.Usable()) << testing::PrintToString(user.refusal);
    EXPECT_EQ(user.path, local.Str() + L"\\Quillmere\\Quarantine");
}

}  // namespace
