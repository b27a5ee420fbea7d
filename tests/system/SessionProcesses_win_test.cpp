// A program's processes in the user's session, played by copies of the probe
// program under the names a test needs: whether they run and show a window,
// and ending exactly them.

#include "system/SessionProcesses_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "support/ChildProcess_win.h"
#include "support/TempFolder_win.h"
#include "system/XString.h"
#include "system/XSystem_win.h"

namespace fs = std::filesystem;

namespace {

class SessionProcessesTest : public ::testing::Test {
protected:
    // The probe under that name in a folder of its own, started in that mode
    // and up: its window shown, made hidden, or none made.
    std::unique_ptr<ChildProcess> Start(const std::wstring& name, const std::wstring& mode) {
        const fs::path folder = folder_.Path() / std::to_wstring(copies_++);
        fs::create_directories(folder);
        const std::wstring copy = (folder / name).wstring();
        if (!CopyFileW(BesideTestProgram(L"probe_window.exe").c_str(), copy.c_str(), TRUE)) {
            throw std::runtime_error("cannot copy the probe");
        }
        auto probe = std::make_unique<ChildProcess>(copy, mode);
        if (mode == L"visible" || mode == L"minimised") {
            EXPECT_TRUE(probe->WaitForWindow(L"QuillmereProbe", 20000)) << XString::ToUtf8(name);
        } else if (mode == L"hidden") {
            EXPECT_TRUE(WaitUntil([&] { return probe->OwnsTopLevelWindow(); }, 20000)) << XString::ToUtf8(name);
        }
        EXPECT_TRUE(probe->Running()) << XString::ToUtf8(name);
        return probe;
    }

    TempFolder folder_;
    int copies_ = 0;
};

TEST_F(SessionProcessesTest, OneProcessByItsWindows) {
    struct Case {
        const wchar_t* mode;
        const wchar_t* stored;
        const wchar_t* asked;
        ProcessPresence presence;
    } cases[] = {
        {L"visible", L"qmsession-visible.exe", L"QMSession-Visible.EXE", ProcessPresence::shown},
        {L"minimised", L"QMSession-Minimised.exe", L"qmsession-minimised.exe", ProcessPresence::shown},
        {L"hidden", L"qmsession-hidden.exe", L"qmsession-hidden.exe", ProcessPresence::background},
        {L"none", L"qmsession-none.exe", L"QMSESSION-NONE.exe", ProcessPresence::background},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(XString::ToUtf8(c.stored));
        const auto probe = Start(c.stored, c.mode);
        EXPECT_EQ(SessionProcesses::Presence(c.asked), c.presence);
        EXPECT_EQ(XSystem::HasVisibleWindow(probe->Id()), c.presence == ProcessPresence::shown);
    }
    EXPECT_EQ(SessionProcesses::Presence(L"qmsession-nobody-runs-this.exe"), ProcessPresence::none);
}

// Whichever of them the system lists first: one window among its processes
// makes the program shown; without it, it runs in the background.
TEST_F(SessionProcessesTest, AnyProcessWithAWindowCounts) {
    auto windowless = Start(L"qmsession-two.exe", L"none");
    auto visible = Start(L"qmsession-two.exe", L"visible");
    EXPECT_EQ(SessionProcesses::Presence(L"qmsession-two.exe"), ProcessPresence::shown);
    visible->Stop();
    EXPECT_EQ(SessionProcesses::Presence(L"qmsession-two.exe"), ProcessPresence::background);
    windowless->Stop();
    EXPECT_EQ(SessionProcesses::Presence(L"qmsession-two.exe"), ProcessPresence::none);
}

// A windowless process that ends by itself within the time given, as a
// browser does once its last window closed, is not taken for one in the
// background.
TEST_F(SessionProcessesTest, AProcessThatEndsWhileSettlingIsGone) {
    auto probe = Start(L"qmsession-settle.exe", L"none");
    EXPECT_EQ(SessionProcesses::Presence(L"qmsession-settle.exe"), ProcessPresence::background);
    std::thread ending([&] {
        Sleep(300);
        probe->Stop();
    });
    const ProcessPresence presence = SessionProcesses::Presence(L"qmsession-settle.exe", 20000);
    ending.join();
    EXPECT_EQ(presence, ProcessPresence::none);
}

TEST_F(SessionProcessesTest, EndingEndsEveryProcessOfTheNameAndNoOther) {
    auto windowless = Start(L"qmsession-end.exe", L"none");
    auto hidden = Start(L"qmsession-end.exe", L"hidden");
    auto otherName = Start(L"qmsession-end2.exe", L"none");
    auto longerName = Start(L"qmsession-end.exe.exe", L"none");

    EXPECT_TRUE(SessionProcesses::EndAll(L"QMSession-End.exe"));
    // Ended by the call (exit code 1), not by the test's own stop (255).
    EXPECT_EQ(windowless->WaitForExit(0), std::optional<DWORD>(1));
    EXPECT_EQ(hidden->WaitForExit(0), std::optional<DWORD>(1));
    EXPECT_TRUE(otherName->Running());
    EXPECT_TRUE(longerName->Running());
    EXPECT_EQ(SessionProcesses::Presence(L"qmsession-end.exe"), ProcessPresence::none);

    // Nothing of the name runs: nothing to end, and that is success.
    EXPECT_TRUE(SessionProcesses::EndAll(L"qmsession-end.exe"));
    EXPECT_TRUE(otherName->Running());
}

}  // namespace
