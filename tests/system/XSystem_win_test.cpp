/*
 * Checks the system helpers against what Windows itself reports, so the expected values follow the
 * machine and the kind of process the tests run in. The redirection test judges by effect: it
 * reads the machine type out of kernel32.dll before, during and after the switch. The folder and
 * GUID tests compare exact text, including case and the closing backslash.
 */
#include "system/XSystem_win.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <vector>

#include "support/LogCapture.h"
#include "system/Logger.h"

namespace {

// Reads the machine field of a PE file: the 64-byte DOS header holds the offset of the PE
// signature at 0x3C, and the field follows the four signature bytes. Returns 0 when the file
// cannot be opened or is shorter than that header.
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
    // The cookie filled here is what the revert takes to restore the old state. Windows switches
    // redirection for the calling thread only, so the read in between has to happen on this
    // thread.
    ASSERT_TRUE(XSystem::Wow64DisableWow64FsRedirection(cookie));
    EXPECT_EQ(MachineOf(kernel), IMAGE_FILE_MACHINE_AMD64);
    EXPECT_TRUE(XSystem::Wow64RevertWow64FsRedirection(cookie));
    EXPECT_EQ(MachineOf(kernel), IMAGE_FILE_MACHINE_I386);
    EXPECT_TRUE(log.lines.empty());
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
        // The two named getters return lower case with a closing backslash, while GetSpecialFolder
        // below returns the path just as the shell gives it.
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
    // 32 digits, four hyphens and two braces make 38. The check is fatal because the loop indexes
    // up to 36.
    ASSERT_EQ(a.size(), 38u);
    EXPECT_EQ(a.front(), L'{');
    EXPECT_EQ(a.back(), L'}');
    for (size_t i = 1; i < 37; ++i) {
        // The opening brace is at 0 and eight digits fill 1 to 8, so the first hyphen is at 9;
        // groups of four put the others at 14, 19 and 24. Lower-case digits fail.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            EXPECT_EQ(a[i], L'-') << i;
        } else {
            EXPECT_TRUE((a[i] >= L'0' && a[i] <= L'9') || (a[i] >= L'A' && a[i] <= L'F')) << i;
        }
    }
}

}  // namespace
