// Drives the real quillmere.exe: the report-only run, the single-instance
// hand-over and the interactive run.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/ChildProcess_win.h"
#include "support/InstanceGuardProbe_win.h"
#include "support/RawRegistry_win.h"
#include "support/TestHttpServer_win.h"

using InstanceGuardProbe::GuardExists;
using RawRegistry::View;

namespace {

const std::wstring kTitle = L"Quillmere";
const std::wstring kFlags = L"SOFTWARE\\Quillmere";
const std::string kInstallLine = "GET /rpc/sendspminstall?partner=Quillmere&build=2.2 HTTP/1.1";
const std::string kUninstallLine = "GET /rpc/sendspmuninstall?partner=Quillmere&build=2.2 HTTP/1.1";
constexpr DWORD kStartTimeoutMs = 20000;

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class ProgramEntryTest : public ::testing::Test {
protected:
    // The per-user flags as they were before the test come back after it.
    RawRegistry::KeyBackup flags_{HKEY_CURRENT_USER, kFlags, View::View64};

    void SetUp() override {
        RawRegistry::DeleteTree(HKEY_CURRENT_USER, kFlags, View::View64);
        SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", server_.Url().c_str());
        ASSERT_FALSE(GuardExists()) << "another instance is running";
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", nullptr);
    }

    std::wstring Program() const { return BesideTestProgram(L"quillmere.exe"); }

    TestHttpServer server_{200};
};

TEST_F(ProgramEntryTest, UninstallSwitchSendsTheReportWithoutWindowOrGuard) {
    server_.HoldAnswers(true);
    ChildProcess run(Program(), L"/uninstall");
    ASSERT_TRUE(server_.WaitForRequests(1, kStartTimeoutMs));
    // While its request is pending the process has neither a window nor the guard.
    EXPECT_FALSE(run.OwnsTopLevelWindow());
    EXPECT_FALSE(GuardExists());
    server_.HoldAnswers(false);

    EXPECT_EQ(run.WaitForExit(kStartTimeoutMs), std::optional<DWORD>(0));
    EXPECT_EQ(server_.RequestLines(), std::vector<std::string>{kUninstallLine});
    auto flag = RawRegistry::GetValue(HKEY_CURRENT_USER, kFlags, L"UnInstallStat", View::View64);
    ASSERT_TRUE(flag);
    EXPECT_EQ(flag->data, (std::vector<BYTE>{1, 0, 0, 0}));

    ChildProcess again(Program(), L"/uninstall");
    EXPECT_EQ(again.WaitForExit(kStartTimeoutMs), std::optional<DWORD>(0));
    EXPECT_EQ(server_.RequestLines().size(), 1u);
}

TEST_F(ProgramEntryTest, UninstallSwitchWorksWhileAnInstanceRuns) {
    ChildProcess first(Program(), L"");
    HWND window = first.WaitForWindow(kTitle, kStartTimeoutMs);
    ASSERT_TRUE(window);

    ChildProcess report(Program(), L"/uninstall");
    EXPECT_EQ(report.WaitForExit(kStartTimeoutMs), std::optional<DWORD>(0));
    EXPECT_EQ(Count(server_.RequestLines(), kUninstallLine), 1u);
    EXPECT_TRUE(first.Running());
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsIconic(window));
}

TEST_F(ProgramEntryTest, InteractiveRunShowsTheMainWindowAndSendsTheInstallReport) {
    ChildProcess run(Program(), L"");
    HWND window = run.WaitForWindow(kTitle, kStartTimeoutMs);
    ASSERT_TRUE(window);
    EXPECT_TRUE(GuardExists());
    EXPECT_EQ(server_.RequestLines(), std::vector<std::string>{kInstallLine});

    RECT bounds{};
    GetWindowRect(window, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, 639);
    EXPECT_EQ(bounds.bottom - bounds.top, 659);
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 639);
    EXPECT_EQ(client.bottom, 659);
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_NEAR(bounds.left, (screenWidth - 639) / 2, 1);
    EXPECT_NEAR(bounds.top, (screenHeight - 659) / 2, 1);
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_FALSE(style & WS_CAPTION);
    EXPECT_FALSE(style & WS_THICKFRAME);

    // The report is sent once per user: a second interactive run sends nothing.
    run.Stop();
    ChildProcess second(Program(), L"");
    ASSERT_TRUE(second.WaitForWindow(kTitle, kStartTimeoutMs));
    EXPECT_EQ(server_.RequestLines().size(), 1u);
}

TEST_F(ProgramEntryTest, OtherCommandLinesStartAnInteractiveRun) {
    for (const wchar_t* arguments : {L"/UNINSTALL", L"/Uninstall", L"-uninstall", L"first /uninstall"}) {
        SCOPED_TRACE(std::string(arguments, arguments + wcslen(arguments)));
        ChildProcess run(Program(), arguments);
        EXPECT_TRUE(run.WaitForWindow(kTitle, kStartTimeoutMs));
        EXPECT_TRUE(GuardExists());
        EXPECT_EQ(Count(server_.RequestLines(), kUninstallLine), 0u);
        run.Stop();
        WaitUntil([] { return !GuardExists(); }, 5000);
    }
}

TEST_F(ProgramEntryTest, SecondStartRestoresAMinimisedInstanceAndEnds) {
    ChildProcess first(Program(), L"");
    HWND window = first.WaitForWindow(kTitle, kStartTimeoutMs);
    ASSERT_TRUE(window);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }, 5000));

    const ULONGLONG started = GetTickCount64();
    ChildProcess second(Program(), L"");
    EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), std::optional<DWORD>(0));
    // It found the window, posted and paused before ending.
    EXPECT_GE(GetTickCount64() - started, 450u);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) == FALSE; }, 5000));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(first.Running());
}

// Any program of the user can create "Quillmere" in the session. Where the
// guard is in the Administrators' private namespace that mutex is another
// object and the program starts, and a second start still hands over to it;
// where it is not (Windows XP, Wine, a start without administrator rights) the
// squatter still keeps the program from starting, which is what the fallback
// is known to allow.
TEST_F(ProgramEntryTest, APlainQuillmereMutexOfAnotherProgram) {
    UniqueHandle squatter(CreateMutexW(nullptr, FALSE, L"Quillmere"));
    ASSERT_TRUE(squatter.Valid());
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    ChildProcess run(Program(), L"");
    if (InstanceGuardProbe::PrivateHere()) {
        RecordProperty("guard", "private namespace");
        HWND window = run.WaitForWindow(kTitle, kStartTimeoutMs);
        ASSERT_TRUE(window) << "the plain mutex kept the program from starting";
        EXPECT_TRUE(GuardExists());
        ShowWindow(window, SW_MINIMIZE);
        ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }, 5000));
        ChildProcess second(Program(), L"");
        EXPECT_EQ(second.WaitForExit(kStartTimeoutMs), std::optional<DWORD>(0));
        EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) == FALSE; }, 5000));
        EXPECT_TRUE(run.Running());
    } else {
        RecordProperty("guard", "session name");
        // It took the squatter for a running instance, found no window to
        // restore and ended without showing one.
        EXPECT_EQ(run.WaitForExit(kStartTimeoutMs), std::optional<DWORD>(0));
        EXPECT_EQ(Count(server_.RequestLines(), kInstallLine), 0u);
    }
}

TEST_F(ProgramEntryTest, RestoreMessageWithAnotherCodeChangesNothing) {
    ChildProcess first(Program(), L"");
    HWND window = first.WaitForWindow(kTitle, kStartTimeoutMs);
    ASSERT_TRUE(window);
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) != FALSE; }, 5000));

    const UINT restore = RegisterWindowMessageW(L"QuillmereRestore");
    for (WPARAM code : {WPARAM{0}, WPARAM{1124}, WPARAM{1126}}) PostMessageW(window, restore, code, 1125);
    // Once a later message has been handled, so have the foreign ones.
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, nullptr);
    Sleep(300);
    EXPECT_TRUE(IsIconic(window));

    PostMessageW(window, restore, 1125, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsIconic(window) == FALSE; }, 5000));
    EXPECT_TRUE(first.Running());
}

}  // namespace
