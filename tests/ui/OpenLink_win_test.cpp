// Links open with the user's rights or not at all. Each way of opening is
// driven here with an address of a scheme of the test's own, whose handler
// (registered for the length of the test) records its command line and the
// process that started it: never this one. This process is elevated (every
// Wine process is); what it started itself would run with its rights.
//
// Wine's ShellExecute reads the handlers of HKEY_CLASSES_ROOT from the
// machine's classes alone (HKEY_CURRENT_USER's are not merged in): there the
// test's handler is registered in the machine's classes too. The same click
// with an "https" handler planted in HKEY_CURRENT_USER's classes, the one
// that would run as administrator, runs only where HKEY_CLASSES_ROOT shows
// it: elsewhere that click would start the machine's real browser.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildProcess_win.h"
#include "support/LogCapture.h"
#include "support/ShellStandIn_win.h"
#include "support/TempFolder_win.h"
#include "system/UserRights_win.h"
#include "system/XString.h"
#include "ui/OpenLink_win.h"

namespace fs = std::filesystem;

namespace {

const std::wstring kTestScheme = L"quillmere-link-test";

std::vector<std::string> Lines(const std::wstring& file) {
    std::ifstream in{fs::path(file)};
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool Logged(const LogCapture& log, const std::wstring& part) {
    for (const std::wstring& line : log.lines) {
        if (line.find(part) != std::wstring::npos) return true;
    }
    return false;
}

std::string Joined(const LogCapture& log) {
    std::string text;
    for (const std::wstring& line : log.lines) text += XString::ToUtf8(line) + "\n";
    return text;
}

std::optional<std::wstring> DefaultValue(HKEY root, const std::wstring& path) {
    wchar_t buffer[2048] = {};
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    if (RegGetValueW(root, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(buffer);
}

// A URL scheme's handler, registered under a root's classes only where that
// scheme has none; what it made goes at the end, nothing else.
class PlantedScheme {
public:
    PlantedScheme(HKEY root, const std::wstring& scheme, const std::wstring& command) : root_(root) {
        key_ = L"Software\\Classes\\" + scheme;
        HKEY raw = nullptr;
        if (RegOpenKeyExW(root, key_.c_str(), 0, KEY_READ, &raw) == ERROR_SUCCESS) {
            RegCloseKey(raw);
            return;
        }
        DWORD disposition = 0;
        if (RegCreateKeyExW(root, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, &disposition) !=
            ERROR_SUCCESS) {
            return;
        }
        RegCloseKey(raw);
        if (disposition != REG_CREATED_NEW_KEY) return;
        made_ = true;
        RegSetKeyValueW(root, key_.c_str(), L"URL Protocol", REG_SZ, L"", sizeof(wchar_t));
        RegSetKeyValueW(root, (key_ + L"\\shell\\open\\command").c_str(), nullptr, REG_SZ, command.c_str(),
                        static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    ~PlantedScheme() {
        if (!made_) return;
        RegDeleteTreeW(root_, key_.c_str());
        RegDeleteKeyW(root_, key_.c_str());
    }
    PlantedScheme(const PlantedScheme&) = delete;
    PlantedScheme& operator=(const PlantedScheme&) = delete;

    bool Made() const noexcept { return made_; }

private:
    HKEY root_;
    std::wstring key_;
    bool made_ = false;
};

class OpenLinkRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        record_ = (temp_.Path() / L"handler.txt").wstring();
        command_ = L"\"" + BesideTestProgram(L"recording_uninstaller.exe") + L"\" \"/record:" + record_ + L"\" %1";
        user_.emplace(HKEY_CURRENT_USER, kTestScheme, command_);
        ASSERT_TRUE(user_->Made()) << "this user has a handler of the test's scheme";
        if (!ClassesShowHandler(kTestScheme)) {
            machine_.emplace(HKEY_LOCAL_MACHINE, kTestScheme, command_);
            ASSERT_TRUE(machine_->Made()) << "this machine has a handler of the test's scheme";
        }
        ASSERT_TRUE(ClassesShowHandler(kTestScheme));
        previousHook_ = SetOpenLinkHook({});
    }
    void TearDown() override {
        SetOpenLinkHook(previousHook_);
        // A handler still on its way records before its key goes.
        WaitUntil([&] { return !fs::exists(record_) || Lines(record_).size() >= 3; }, 10000);
    }

    bool ClassesShowHandler(const std::wstring& scheme) const {
        return DefaultValue(HKEY_CLASSES_ROOT, scheme + L"\\shell\\open\\command") == command_;
    }

    // The handler's record once it has one (command line, "parent <id>",
    // "done"), or nothing after the time.
    std::vector<std::string> HandlerRecord(DWORD timeoutMs) const {
        WaitUntil([&] { return fs::exists(record_) && Lines(record_).size() >= 3; }, timeoutMs);
        return fs::exists(record_) ? Lines(record_) : std::vector<std::string>{};
    }

    static void ExpectStartedElsewhere(const std::vector<std::string>& record, const std::wstring& link) {
        ASSERT_GE(record.size(), 2u) << "the handler did not run";
        EXPECT_NE(record[0].find(XString::ToUtf8(link)), std::string::npos) << record[0];
        EXPECT_NE(record[1], "parent " + std::to_string(GetCurrentProcessId())) << "the handler is this process's child";
    }

    TempFolder temp_;
    std::wstring record_, command_;
    std::optional<PlantedScheme> user_, machine_;
    OpenLinkHook previousHook_;
};

bool HasUsersRights() { return UserRights::UserAccess::Now().Token() != UserRights::UserToken::None; }

TEST_F(OpenLinkRoutes, TheDesktopShellStartsTheHandlerInItsOwnProcess) {
    const std::wstring link = kTestScheme + L":desktop-shell";
    LogCapture log;
    if (!OpenLinkThroughDesktopShell(link)) GTEST_SKIP() << "no desktop shell to ask here:\n" << Joined(log);
    ExpectStartedElsewhere(HandlerRecord(30000), link);
}

TEST_F(OpenLinkRoutes, WithoutTheUsersRightsTheHelperStartsNothing) {
    if (GetShellWindow() || HasUsersRights()) GTEST_SKIP() << "this run has the user's rights";
    LogCapture log;
    EXPECT_FALSE(OpenLinkThroughUserProgram(kTestScheme + L":no-rights"));
    EXPECT_TRUE(HandlerRecord(3000).empty()) << "the handler ran";
    EXPECT_TRUE(Logged(log, L"OpenLink: not opened without the user's rights")) << Joined(log);
}

TEST_F(OpenLinkRoutes, WithTheShellsRightsTheHelperHandsTheLinkOn) {
    const std::wstring link = kTestScheme + L":helper";
    ShellStandIn shell;
    ASSERT_TRUE(HasUsersRights());
    LogCapture log;
    ASSERT_TRUE(OpenLinkThroughUserProgram(link)) << Joined(log);
    ExpectStartedElsewhere(HandlerRecord(30000), link);
}

TEST_F(OpenLinkRoutes, ATargetThatIsNoWebOrMailAddressIsNotOpened) {
    LogCapture log;
    for (const std::wstring& target : {kTestScheme + L":refused", L"file:///" + BesideTestProgram(L"probe_window.exe"),
                                       BesideTestProgram(L"probe_window.exe"), L"https://x.invalid/\n" + kTestScheme + L":x"}) {
        OpenLink(nullptr, target);
    }
    EXPECT_TRUE(HandlerRecord(3000).empty()) << "the handler ran";
    EXPECT_EQ(log.lines.size(), 4u) << Joined(log);
    EXPECT_TRUE(Logged(log, L"OpenLink: not a web or mail address, not opened: " + kTestScheme + L":refused"));
}

// The click itself, on an https link, with the user's https handler planted
// where any program the user runs can plant it: never started from here.
TEST_F(OpenLinkRoutes, AClickOnAWebLinkNeverStartsTheUsersHandlerFromHere) {
    PlantedScheme https(HKEY_CURRENT_USER, L"https", command_);
    if (!https.Made()) GTEST_SKIP() << "this user has an https handler of their own";
    if (!ClassesShowHandler(L"https")) {
        GTEST_SKIP() << "this system's ShellExecute does not take HKEY_CURRENT_USER's handlers (Wine): "
                        "the click would start the machine's browser";
    }
    const std::wstring link = L"https://quillmere.invalid/link-test";
    LogCapture log;
    OpenLink(nullptr, link);
    const std::vector<std::string> record = HandlerRecord(15000);
    if (record.empty()) {
        EXPECT_TRUE(Logged(log, L"OpenLink: not opened without the user's rights")) << Joined(log);
    } else {
        ExpectStartedElsewhere(record, link);
    }
}

}  // namespace
