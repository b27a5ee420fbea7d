#include "catalogue/UninstallerRun_win.h"

#include <memory>
#include <vector>

#include "catalogue/UninstallRules.h"
#include "system/Handles_win.h"
#include "system/Logger.h"
#include "system/SystemEnvironment_win.h"
#include "system/SystemLibrary_win.h"
#include "system/UserRights_win.h"
#include "system/XFile_win.h"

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

struct EnvironmentFreer {
    void operator()(wchar_t* block) const noexcept { FreeEnvironmentStringsW(block); }
};

bool IsExistingFile(std::wstring_view path) { return XFile::FileExists(std::wstring(path)); }

const wchar_t* OrNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

UninstallRules::ProgramStart UninstallerStart(const std::wstring& commandLine) {
    return UninstallRules::StartOf(commandLine, SystemFolder(), &IsExistingFile);
}

UninstallerRun RunUninstaller(const UninstallRules::ProgramStart& start, bool usersProgram, DWORD waitMilliseconds) {
    UninstallerRun run;
    const std::wstring& commandLine = start.commandLine;
    if (!start.refusal.empty()) {
        Logger::Log(L"TUninstallerExtension.Remove: not started: " + start.refusal + L": " + commandLine);
        run.error = ERROR_BAD_PATHNAME;
        run.reason = start.refusal;
        return run;
    }
    const std::wstring systemFolder = SystemFolder();
    std::vector<wchar_t> line(start.commandLine.begin(), start.commandLine.end());
    line.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};

    const UserRights::UserAccess access = UserRights::UserAccess::Now();
    const UserRights::Place place = usersProgram ? UserRights::Place::User : UserRights::Place::Machine;
    switch (access.ForChange(place)) {
        case UserRights::Acting::Program: {
            if (usersProgram) {
                run.started = CreateProcessW(OrNull(start.application), line.data(), nullptr, nullptr, FALSE,
                                             kCreationFlags, nullptr, nullptr, &startup, &info) != FALSE;
                break;
            }
            // A machine's uninstaller gets the machine's environment and folder,
            // not ours: old uninstallers copy themselves into TEMP and load
            // libraries from there and from their current folder, and ours are
            // the user's.
            const SystemEnvironment::Block environment = SystemEnvironment::MachineBlock();
            if (!environment) {
                Logger::Log(L"TUninstallerExtension.Remove: not started without the system's environment: " +
                            commandLine);
                run.error = ERROR_ENVVAR_NOT_FOUND;
                run.reason = L"the system's environment could not be read";
                return run;
            }
            run.started = CreateProcessW(OrNull(start.application), line.data(), nullptr, nullptr, FALSE,
                                         kCreationFlags | CREATE_UNICODE_ENVIRONMENT, environment.get(),
                                         OrNull(systemFolder), &startup, &info) != FALSE;
            break;
        }
        case UserRights::Acting::Impersonated: {
            // Without a block of its own the new process would get the
            // environment of the user's profile; it gets ours, as with our rights.
            std::unique_ptr<wchar_t, EnvironmentFreer> environment(GetEnvironmentStringsW());
            const auto createWithToken = CreateWithTokenFunction();
            if (!createWithToken) {
                run.error = ERROR_NO_TOKEN;
                run.reason = std::wstring(UserRights::kStartFromDesktop);
                return run;
            }
            run.started = createWithToken(access.ShellToken(), 0, OrNull(start.application), line.data(),
                                          kCreationFlags | CREATE_UNICODE_ENVIRONMENT, environment.get(), nullptr,
                                          &startup, &info) != FALSE;
            break;
        }
        case UserRights::Acting::Refused:
            // Starting a command the user could have written with our rights is
            // what must not happen; the removal fails instead.
            Logger::Log(L"TUninstallerExtension.Remove: no unelevated rights for a per-user uninstaller: " +
                        commandLine);
            run.error = ERROR_NO_TOKEN;
            run.reason = access.Reason();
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
