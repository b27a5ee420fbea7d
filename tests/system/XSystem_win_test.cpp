#include "system/XSystem_win.h"

#include <gtest/gtest.h>

#include <shlobj.h>
#include <tlhelp32.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <vector>

#include "support/ChildProcess_win.h"
#include "support/LogCapture.h"
#include "support/TempFolder_win.h"
#include "system/Logger.h"

namespace {

WORD MachineOf(const std::wstring& file) {
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    char dos[64] = {};
    in.read(dos, sizeof(dos));
    if (!in) return 0;
    std::int32_t peOffset = 0;
    std::memcpy(&peOffset, dos + 0x3C, 4);
    in.seekg(peOffset + 4);
    WORD machine = 0;
    in.read(reinterpret_cast<char*>(&machine), 2);
    return machine;
}

TEST(XSystem, Wow64AnswerMatchesTheProcess) {
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    EXPECT_EQ(XSystem::IsWow64(), wow64 != FALSE);
    EXPECT_EQ(XSystem::IsWow64(), XSystem::IsWow64());
}

TEST(XSystem, RedirectionPairReachesTheNativeSystemFolder) {
    LogCapture log;
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring kernel = std::wstring(windows) + L"\\system32\\kernel32.dll";
    PVOID cookie = nullptr;
    if (!XSystem::IsWow64()) {
        // Not WOW64 (a 64-bit or a 32-bit system's process): nothing to switch, nothing logged.
        EXPECT_FALSE(XSystem::Wow64DisableWow64FsRedirection(cookie));
        EXPECT_FALSE(XSystem::Wow64RevertWow64FsRedirection(cookie));
        EXPECT_TRUE(log.lines.empty());
        return;
    }
    EXPECT_EQ(MachineOf(kernel), IMAGE_FILE_MACHINE_I386);  // redirected to the 32-bit folder
    ASSERT_TRUE(XSystem::Wow64DisableWow64FsRedirection(cookie));
    EXPECT_EQ(MachineOf(kernel), IMAGE_FILE_MACHINE_AMD64);
    EXPECT_TRUE(XSystem::Wow64RevertWow64FsRedirection(cookie));
    EXPECT_EQ(MachineOf(kernel), IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(log.lines.empty());
}

// Copies of the probe program under the names the tests need.
class XSystemProcessTest : public ::testing::Test {
protected:
    std::wstring ProbeAs(const std::wstring& name) {
        std::wstring copy = (folder_.Path() / name).wstring();
        if (!CopyFileW(BesideTestProgram(L"probe_window.exe").c_str(), copy.c_str(), FALSE)) {
            throw std::runtime_error("cannot copy the probe");
        }
        return copy;
    }
    static void WaitReady(ChildProcess& probe, const wchar_t* mode) {
        if (std::wstring(mode) == L"visible" || std::wstring(mode) == L"minimised") {
            ASSERT_TRUE(probe.WaitForWindow(L"QuillmereProbe", 20000));
        } else {
            // Give the probe time to start and make (or not make) its window.
            ASSERT_TRUE(WaitUntil([&] { return probe.Running(); }, 20000));
            Sleep(1500);
        }
    }
    // Whether the call paused (about a second) before it answered.
    static bool Answer(const std::wstring& name, bool& paused) {
        ULONGLONG start = GetTickCount64();
        bool visible = XSystem::IsProcessWindowVisible(name);
        paused = GetTickCount64() - start >= 900;
        return visible;
    }

    TempFolder folder_;
};

TEST_F(XSystemProcessTest, OneProcessByItsWindows) {
    struct Case {
        const wchar_t* mode;
        const wchar_t* stored;
        const wchar_t* asked;
        bool visible;
    } cases[] = {
        {L"visible", L"qmprobe-visible.exe", L"QMProbe-Visible.EXE", true},
        {L"minimised", L"QMProbe-Minimised.exe", L"qmprobe-minimised.exe", true},
        {L"hidden", L"qmprobe-hidden.exe", L"qmprobe-hidden.exe", false},
        {L"none", L"qmprobe-none.exe", L"qmprobe-none.exe", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored, c.stored + wcslen(c.stored)));
        ChildProcess probe(ProbeAs(c.stored), c.mode);
        WaitReady(probe, c.mode);
        bool paused = false;
        EXPECT_EQ(Answer(c.asked, paused), c.visible);
        EXPECT_EQ(paused, !c.visible);  // only a process without a visible window costs the pause
        EXPECT_EQ(XSystem::HasVisibleWindow(probe.Id()), c.visible);
    }
}

TEST_F(XSystemProcessTest, NoSuchProcessAnswersAtOnce) {
    bool paused = true;
    EXPECT_FALSE(Answer(L"qmprobe-nobody-runs-this.exe", paused));
    EXPECT_FALSE(paused);
}

TEST_F(XSystemProcessTest, OnlyTheFirstProcessOfANameCounts) {
    ChildProcess hidden(ProbeAs(L"qmprobe-two.exe"), L"hidden");
    WaitReady(hidden, L"hidden");
    ChildProcess visible((folder_.Path() / L"qmprobe-two.exe").wstring(), L"visible");
    WaitReady(visible, L"visible");

    // Which of the two comes first in a process snapshot decides.
    DWORD first = 0;
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, L"qmprobe-two.exe") == 0) {
            first = entry.th32ProcessID;
            break;
        }
    }
    ASSERT_TRUE(first == hidden.Id() || first == visible.Id());
    bool paused = false;
    const bool expected = first == visible.Id();
    EXPECT_EQ(Answer(L"qmprobe-two.exe", paused), expected);
    EXPECT_EQ(paused, !expected);
}

TEST(XSystem, ApplicationDataFoldersInLowerCaseWithBackslash) {
    struct Case {
        int csidl;
        std::wstring (*get)();
    } cases[] = {{CSIDL_APPDATA, &XSystem::GetAppDataFolder}, {CSIDL_LOCAL_APPDATA, &XSystem::GetLocalAppDataFolder}};
    for (const auto& c : cases) {
        wchar_t expected[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, expected), S_OK);
        std::wstring lower = expected;
        CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
        const std::wstring folder = c.get();
        EXPECT_EQ(folder, lower + L"\\");
        EXPECT_EQ(c.get(), folder);
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(folder)));
        EXPECT_EQ(XSystem::GetSpecialFolder(c.csidl), expected);
    }
}

TEST(XSystem, NewGuidStringInRegistryForm) {
    const std::wstring a = XSystem::NewGuidString();
    const std::wstring b = XSystem::NewGuidString();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 38u);
    EXPECT_EQ(a.front(), L'{');
    EXPECT_EQ(a.back(), L'}');
    for (size_t i = 1; i < 37; ++i) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            EXPECT_EQ(a[i], L'-') << i;
        } else {
            EXPECT_TRUE((a[i] >= L'0' && a[i] <= L'9') || (a[i] >= L'A' && a[i] <= L'F')) << i;
        }
    }
}

}  // namespace
