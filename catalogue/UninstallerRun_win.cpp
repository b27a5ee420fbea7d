#include "catalogue/UninstallerRun_win.h"

#include <vector>

#include "catalogue/UninstallRules.h"
#include "system/Handles_win.h"
#include "system/Logger.h"
#include "system/SystemEnvironment_win.h"
#include "system/SystemLibrary_win.h"
#include "system/UserProcess_win.h"
#include "system/UserRights_win.h"
#include "system/XFile_win.h"

namespace {

constexpr DWORD kCreationFlags = HIGH_PRIORITY_CLASS | DETACHED_PROCESS;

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
    if (usersProgram) {
        // The user's own program runs with the user's rights, or not at all:
        // starting a command the user could have written with ours is what
        // must not happen.
        UserProcessStart user = StartWithUserRights(access, start.application, commandLine, L"", kCreationFlags);
        if (!user.started) {  // logged where it was refused
            run.error = user.error;
            run.reason = user.reason;
            return run;
        }
        run.started = true;
        run.ended = WaitForSingleObject(user.process.Get(), waitMilliseconds) == WAIT_OBJECT_0;
        return run;
    }
    // A machine's uninstaller runs with the program's rights and gets the
    // machine's environment and folder, not ours: old uninstallers copy
    // themselves into TEMP and load libraries from there and from their
    // current folder, and ours are the user's.
    const SystemEnvironment::Block environment = SystemEnvironment::MachineBlock();
    if (!environment) {
        Logger::Log(L"TUninstallerExtension.Remove: not started without the system's environment: " + commandLine);
        run.error = ERROR_ENVVAR_NOT_FOUND;
        run.reason = L"the system's environment could not be read";
        return run;
    }
    run.started = CreateProcessW(OrNull(start.application), line.data(), nullptr, nullptr, FALSE,
                                 kCreationFlags | CREATE_UNICODE_ENVIRONMENT, environment.get(), OrNull(systemFolder),
                                 &startup, &info) != FALSE;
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
