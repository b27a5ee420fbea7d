/*
 * Starts a program under whichever rights ForChange allows for the user's places and reports the
 * outcome in a UserProcessStart. The two starting branches fill the same PROCESS_INFORMATION and
 * meet again in the shared failure check and the handle hand-over at the end. The branches that
 * find no usable rights return early with ERROR_NO_TOKEN and a reason to show, while a start that
 * the system turns down carries only its error code.
 */
#include "system/UserProcess_win.h"

#include <memory>
#include <vector>

#include "system/Handles_win.h"
#include "system/Logger.h"
#include "system/SystemLibrary_win.h"

namespace {

using CreateProcessWithTokenWFn = BOOL(WINAPI*)(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                                                LPSTARTUPINFOW, LPPROCESS_INFORMATION);

struct EnvironmentFreer {
    void operator()(wchar_t* block) const noexcept { FreeEnvironmentStringsW(block); }
};

}  // namespace

UserProcessStart StartWithUserRights(const UserRights::UserAccess& access, const std::wstring& application,
                                     const std::wstring& commandLine, const std::wstring& folder,
                                     DWORD creationFlags) {
    UserProcessStart start;
    // CreateProcessW may write into the command line it is given, so it gets a writable copy with
    // its own terminator instead of commandLine.c_str().
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // Null and an empty string mean different things to these calls: a null directory stands for
    // this process's current one, and a null program makes the system take the program from the
    // command line.
    const wchar_t* directory = folder.empty() ? nullptr : folder.c_str();
    const wchar_t* program = application.empty() ? nullptr : application.c_str();

    switch (access.ForChange(UserRights::Place::User)) {
        case UserRights::Acting::Program:
            start.started = CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, creationFlags, nullptr,
                                           directory, &startup, &info) != FALSE;
            break;
        case UserRights::Acting::Impersonated: {
            // CreateProcessWithTokenW exists from Windows Server 2003 and Vista on.
            static const auto createWithToken = ProcAddressOf<CreateProcessWithTokenWFn>(
                GetModuleHandleW(L"advapi32.dll"), "CreateProcessWithTokenW");
            if (!createWithToken) {
                // Set by hand, since no process creation has been tried whose last error could be
                // read.
                start.error = ERROR_NO_TOKEN;
                start.reason = std::wstring(UserRights::kStartFromDesktop);
                Logger::Log(L"StartWithUserRights: no CreateProcessWithTokenW: " + commandLine);
                return start;
            }
            // Without a block of its own the new process would get the
            // environment of the user's profile; it gets ours, as with our rights.
            std::unique_ptr<wchar_t, EnvironmentFreer> environment(GetEnvironmentStringsW());
            start.started = createWithToken(access.ShellToken(), 0, program, line.data(),
                                            creationFlags | CREATE_UNICODE_ENVIRONMENT, environment.get(), directory,
                                            &startup, &info) != FALSE;
            break;
        }
        case UserRights::Acting::Refused:
            Logger::Log(L"StartWithUserRights: no user's rights to start: " + commandLine);
            start.error = ERROR_NO_TOKEN;
            start.reason = access.Reason();
            return start;
    }
    if (!start.started) {
        start.error = GetLastError();
        Logger::Log(L"StartWithUserRights: start fail: " + std::to_wstring(start.error) + L" " + commandLine);
        return start;
    }
    // A successful start hands over two handles that must both be closed. The process handle goes
    // to the caller; the thread handle is closed on return, which does not stop the thread.
    start.process = UniqueHandle(info.hProcess);
    UniqueHandle thread(info.hThread);
    return start;
}
