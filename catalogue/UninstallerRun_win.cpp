#include "catalogue/UninstallerRun_win.h"

#include <memory>
#include <vector>

#include "catalogue/UninstallRules.h"
#include "system/Handles_win.h"
#include "system/Logger.h"

namespace {

constexpr DWORD kCreationFlags = HIGH_PRIORITY_CLASS | DETACHED_PROCESS;

using CreateProcessWithTokenWFn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                                LPSTARTUPINFOW, LPPROCESS_INFORMATION);

// CreateProcessWithTokenW exists from Windows Server 2003 and Vista on.
CreateProcessWithTokenWFn CreateWithTokenFunction() {
    static const auto fn = reinterpret_cast<CreateProcessWithTokenWFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "CreateProcessWithTokenW")));
    return fn;
}

// A primary token of the shell's process: the rights the signed-in user has
// without elevation. None without a shell or where it cannot be opened.
UniqueHandle ShellToken() {
    if (!CreateWithTokenFunction()) return {};
    HWND shell = GetShellWindow();
    if (!shell) return {};
    DWORD processId = 0;
    GetWindowThreadProcessId(shell, &processId);
    if (processId == 0) return {};
    UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
    if (!process) return {};
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process.Get(), TOKEN_DUPLICATE, &raw)) return {};
    UniqueHandle token(raw);
    HANDLE primary = nullptr;
    constexpr DWORD kAccess =
        TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT | TOKEN_ADJUST_SESSIONID;
    if (!DuplicateTokenEx(token.Get(), kAccess, nullptr, SecurityImpersonation, TokenPrimary, &primary)) return {};
    return UniqueHandle(primary);
}

struct EnvironmentFreer {
    void operator()(wchar_t* block) const noexcept { FreeEnvironmentStringsW(block); }
};

}  // namespace

bool IsProcessElevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // Windows XP knows no elevation and refuses the question.
    if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size)) return false;
    return elevation.TokenIsElevated != 0;
}

UninstallerRun RunUninstaller(const std::wstring& commandLine, bool perUserEntry, DWORD waitMilliseconds) {
    UninstallerRun run;
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};

    const bool elevated = IsProcessElevated();
    UniqueHandle userToken;
    if (elevated && perUserEntry) userToken = ShellToken();
    switch (UninstallRules::UninstallerRights(elevated, perUserEntry, userToken.Valid())) {
        case UninstallRules::StartRights::Own:
            run.started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, kCreationFlags, nullptr,
                                         nullptr, &startup, &info) != FALSE;
            break;
        case UninstallRules::StartRights::Shell: {
            // Without a block of its own the new process would get the
            // environment of the user's profile; it gets ours, as with our rights.
            std::unique_ptr<wchar_t, EnvironmentFreer> environment(GetEnvironmentStringsW());
            run.started = CreateWithTokenFunction()(userToken.Get(), 0, nullptr, line.data(),
                                                    kCreationFlags | CREATE_UNICODE_ENVIRONMENT, environment.get(),
                                                    nullptr, &startup, &info) != FALSE;
            break;
        }
        case UninstallRules::StartRights::Refused:
            // Starting a command the user could have written with our rights is
            // what must not happen; the removal fails instead.
            Logger::Log(L"TUninstallerExtension.Remove: no unelevated rights for a per-user uninstaller: " +
                        commandLine);
            run.error = ERROR_NO_TOKEN;
            return run;
    }
    if (!run.started) {
        run.error = GetLastError();
        Logger::Log(L"TUninstallerExtension.Remove: start fail: " + std::to_wstring(run.error) + L" " + commandLine);
        return run;
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    run.ended = WaitForSingleObject(process.Get(), waitMilliseconds) == WAIT_OBJECT_0;
    return run;
}
