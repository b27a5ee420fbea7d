// Program entry: the report-only run, the second start that hands over to the
// running instance, and the interactive run.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/Entry.h"
#include "app/ErrorReport_win.h"
#include "app/InstanceGuard_win.h"
#include "app/ProgramDialogs_win.h"
#include "app/SharedDialogs_win.h"
#include "app/Unit1_win.h"
#include "catalogue/FirefoxZip_win.h"
#include "reports/Statistics_win.h"
#include "system/Handles_win.h"
#include "system/SystemLibrary_win.h"
#include "ui/Application_win.h"

namespace {

std::vector<std::wstring> CommandLineArguments() {
    std::vector<std::wstring> arguments;
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return arguments;
    for (int i = 1; i < count; ++i) arguments.emplace_back(argv[i]);
    LocalFree(argv);
    return arguments;
}

// Asks the running instance to come to the front. It may take the foreground
// only if this process, which the user just started, allows it to.
void SignalRunningInstance() {
    UINT message = RegisterWindowMessageW(std::wstring(Entry::kRestoreMessageName).c_str());
    HWND window = FindWindowW(nullptr, std::wstring(Entry::kApplicationTitle).c_str());
    if (!window) return;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner) AllowSetForegroundWindow(owner);
    PostMessageW(window, message, Entry::kRestoreCode, 0);
    Sleep(Entry::kPauseAfterSignalMs);
}

int RunInteractive() {
    ComScope com;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    TApplication& application = TApplication::Instance();
    application.SetTitle(std::wstring(Entry::kApplicationTitle));
    TForm1 form(ProgramDialogHooks());
    // The information and confirmation windows, shared by every caller while
    // the program runs.
    TSharedDialogs dialogs(form.Language(), form.Handle());
    application.SetOnMessage([&form](MSG& message, bool& handled) { form.MessageEvent(message, handled); });
    form.Show();
    return application.Run();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before any library is loaded: none may come from the program's folder.
    RestrictDllSearchToSystemFolder();
    InstallErrorReport();
    // Every start, in every mode, before anything else.
    RegisterZipFolderHandler();

    if (Entry::IsReportOnly(CommandLineArguments())) {
        try {
            SendInstallStat(false, 2);
        } catch (...) {
            // The report is silent whatever happens.
        }
        return 0;
    }

    const InstanceGuard guard;
    if (guard.HeldElsewhere()) {
        SignalRunningInstance();
        return 0;
    }

    try {
        return RunInteractive();
    } catch (...) {
        TApplication::Instance().HandleException(std::current_exception());
        return 1;
    }
}
