// A program named without a folder in a machine's uninstall command comes from
// the system folder alone: a msiexec.exe planted beside quillmere-cli.exe, in
// the folder the CLI is started from, never runs.

#include <gtest/gtest.h>

#include <shlobj.h>

#include <filesystem>

#include "support/ChildProcess_win.h"
#include "support/MachineSeed_win.h"
#include "support/RecordTarget_win.h"
#include "support/TempFolder_win.h"
#include "support/TestFiles_win.h"
#include "system/Handles_win.h"

using RawRegistry::View;
namespace fs = std::filesystem;

namespace {

const std::wstring kSubkey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QMTest Planted MSI Toolbar";
const std::wstring kCommand = L"MsiExec.exe /X{5C000000-0000-0000-0000-0000000000AB}";

// This process's current folder for the length of the scope.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder) {
        wchar_t previous[MAX_PATH + 1] = {};
        GetCurrentDirectoryW(MAX_PATH + 1, previous);
        previous_ = previous;
        SetCurrentDirectoryW(folder.c_str());
    }
    ~CurrentFolder() { SetCurrentDirectoryW(previous_.c_str()); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::wstring previous_;
};

TEST(PlantedProgram, AMsiExecBesideTheCliAndInItsCurrentFolderNeverRuns) {
    TempFolder temp;
    MachineSeed seed;
    // Outside the user's profile folder, where only an administrator could
    // have put the CLI: a program there is started with our rights.
    wchar_t programFiles[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, programFiles), S_OK);
    TestFiles::CreatedFolders made;
    const fs::path downloads = made.Make((fs::path(programFiles) / L"QMTest Planted Downloads").wstring());
    const std::wstring cli = (downloads / L"quillmere-cli.exe").wstring();
    ASSERT_TRUE(CopyFileW(BesideTestProgram(L"quillmere-cli.exe").c_str(), cli.c_str(), TRUE));
    ASSERT_TRUE(CopyFileW(BesideTestProgram(L"recording_uninstaller.exe").c_str(), (downloads / L"msiexec.exe").c_str(),
                          TRUE));
    // Started with our environment or the system's, the plant would say so here.
    const std::wstring record = (temp.Path() / L"record.txt").wstring();
    RecordInto(seed, record);
    seed.Key(HKEY_LOCAL_MACHINE, kSubkey, View::Default32,
             {{L"DisplayName", L"Planted MSI Toolbar"}, {L"UninstallString", kCommand}});

    CurrentFolder here(downloads.wstring());
    {
        // The plant works: the command as written, started plainly from that
        // folder, runs it.
        std::wstring line = kCommand;
        STARTUPINFOW startup{sizeof(startup)};
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
        UniqueHandle process(info.hProcess), thread(info.hThread);
        const DWORD waited = WaitForSingleObject(process.Get(), 30000);
        if (waited != WAIT_OBJECT_0) {
            TerminateProcess(process.Get(), 1);
            WaitForSingleObject(process.Get(), 5000);
        }
        ASSERT_EQ(waited, static_cast<DWORD>(WAIT_OBJECT_0));
        ASSERT_TRUE(fs::exists(record)) << "the planted program did not run when started plainly";
        fs::remove(record);
    }

    const CapturedRun run = RunCaptured(cli, L"remove \"HKEY_LOCAL_MACHINE\\" + kSubkey + L"\"");
    SetEnvironmentVariableW(L"QUILLMERE_RECORD_FILE", nullptr);
    EXPECT_TRUE(run.exitCode.has_value()) << run.out << run.err;
    // The entry was found and its uninstaller started: the system's msiexec,
    // which knows no such product.
    EXPECT_NE(run.out.find("uninstaller: Planted MSI Toolbar"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(run.out.find("from your desktop"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("system folder"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(record)) << "the planted msiexec.exe ran: " << run.out;
}

}  // namespace
