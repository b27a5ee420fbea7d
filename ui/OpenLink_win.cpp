/*
 * Passes a web or mail address to a process that runs with the user's rights. OpenLink lets an
 * installed hook take the call whole, before even the address check; otherwise it checks the
 * target, tries the desktop shell, and turns to rundll32 when that reports failure. The shell
 * route is a chain of COM objects, each obtained from the one before, so the first failed or empty
 * step ends it with a log entry. Both routes answer whether the target was handed on, and that
 * answer alone decides if the second one runs.
 */
#include "ui/OpenLink_win.h"

#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <memory>
#include <utility>

#include "system/Handles_win.h"
#include "system/ComPtr_win.h"
#include "system/Logger.h"
#include "system/SystemLibrary_win.h"
#include "system/UserProcess_win.h"
#include "system/UserRights_win.h"
#include "ui/LinkTarget.h"

namespace {

// A static inside the function is built at the first call, so the hook is usable even while other
// files' globals are being constructed. The reference lets SetOpenLinkHook replace it in place.
OpenLinkHook& CurrentHook() {
    static OpenLinkHook hook;
    return hook;
}

struct BstrFreer {
    void operator()(BSTR text) const noexcept { SysFreeString(text); }
};

// True means failure, so a call site can chain Failed(...) || Missing(...) and the pointer is
// looked at only after the call that fills it has succeeded. The code buffer needs nine
// characters: E_FAIL gives 80004005 and the terminator.
bool Failed(HRESULT result, const wchar_t* step) {
    if (SUCCEEDED(result)) return false;
    wchar_t code[16];
    wsprintfW(code, L"%08lx", static_cast<unsigned long>(result));
    Logger::Log(std::wstring(L"OpenLink: desktop shell: ") + step + L" failed: 0x" + code);
    return true;
}

// A success code does not prove that an object came back, since S_FALSE also passes SUCCEEDED.
// Each pointer is therefore tested before the next step calls through it.
bool Missing(const void* object, const wchar_t* step) {
    if (object) return false;
    Logger::Log(std::wstring(L"OpenLink: desktop shell: ") + step + L" gave nothing");
    return true;
}

}  // namespace

bool OpenLinkThroughDesktopShell(const std::wstring& target) {
    // Declared before the COM pointers, so it is destroyed after them: the interfaces are released
    // while the scope still stands.
    const ComScope com;
    // The desktop window of the shell that runs in this session, as the
    // shell's own windows list knows it.
    ComPtr<IShellWindows> windows;
    if (Failed(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                reinterpret_cast<void**>(windows.Put())),
               L"ShellWindows")) {
        return false;
    }
    VARIANT desktop;
    VariantInit(&desktop);
    desktop.vt = VT_I4;
    desktop.lVal = CSIDL_DESKTOP;
    // Stays VT_EMPTY to the end: here it is the unused second location, and in the final
    // ShellExecute it stands for the omitted arguments and working directory.
    VARIANT empty;
    VariantInit(&empty);
    LONG window = 0;
    ComPtr<IDispatch> found;
    // SWFO_NEEDDISPATCH asks for the window's IDispatch, from which the rest of the chain starts.
    // The handle in window is a required output that nothing here reads.
    if (Failed(windows.Get()->FindWindowSW(&desktop, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, found.Put()),
               L"FindWindowSW") ||
        Missing(found.Get(), L"FindWindowSW")) {
        return false;
    }
    // Its shell view, and from the view's background the Shell object of
    // that process: what it starts runs there, with the shell's rights.
    ComPtr<IServiceProvider> services = QueryInterfaceOf<IServiceProvider>(found.Get(), IID_IServiceProvider);
    if (Missing(services.Get(), L"IServiceProvider")) return false;
    ComPtr<IShellBrowser> browser;
    if (Failed(services.Get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser,
                                            reinterpret_cast<void**>(browser.Put())),
               L"QueryService") ||
        Missing(browser.Get(), L"QueryService")) {
        return false;
    }
    ComPtr<IShellView> view;
    if (Failed(browser.Get()->QueryActiveShellView(view.Put()), L"QueryActiveShellView") ||
        Missing(view.Get(), L"QueryActiveShellView")) {
        return false;
    }
    ComPtr<IDispatch> background;
    if (Failed(view.Get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(background.Put())),
               L"GetItemObject") ||
        Missing(background.Get(), L"GetItemObject")) {
        return false;
    }
    ComPtr<IShellFolderViewDual> folderView =
        QueryInterfaceOf<IShellFolderViewDual>(background.Get(), IID_IShellFolderViewDual);
    if (Missing(folderView.Get(), L"IShellFolderViewDual")) return false;
    ComPtr<IDispatch> application;
    if (Failed(folderView.Get()->get_Application(application.Put()), L"get_Application") ||
        Missing(application.Get(), L"get_Application")) {
        return false;
    }
    ComPtr<IShellDispatch2> shell = QueryInterfaceOf<IShellDispatch2>(application.Get(), IID_IShellDispatch2);
    if (Missing(shell.Get(), L"IShellDispatch2")) return false;

    std::unique_ptr<OLECHAR, BstrFreer> file(SysAllocString(target.c_str()));
    std::unique_ptr<OLECHAR, BstrFreer> verb(SysAllocString(L"open"));
    if (Missing(file.get(), L"SysAllocString") || Missing(verb.get(), L"SysAllocString")) return false;
    VARIANT operation;
    VariantInit(&operation);
    operation.vt = VT_BSTR;
    // The variant only borrows the string that verb owns. Calling VariantClear on it would free
    // the same BSTR twice.
    operation.bstrVal = verb.get();
    VARIANT show;
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    return !Failed(shell.Get()->ShellExecute(file.get(), empty, empty, operation, show), L"ShellExecute");
}

bool OpenLinkThroughUserProgram(const std::wstring& target) {
    const std::wstring system = SystemFolder();
    if (system.empty()) {
        Logger::Log(L"OpenLink: no system folder");
        return false;
    }
    // By its full path, started in the system folder: no copy beside the
    // program or in the current folder is ever the one that runs.
    const std::wstring program = system + L"\\rundll32.exe";
    // The program path is quoted because a folder name may hold spaces. The target follows
    // unquoted, since rundll32 passes everything after the entry point's name on as one string.
    const UserProcessStart start = StartWithUserRights(
        UserRights::UserAccess::Now(), program, L"\"" + program + L"\" url.dll,FileProtocolHandler " + target, system);
    if (!start.started) {
        Logger::Log(L"OpenLink: not opened without the user's rights (" + std::to_wstring(start.error) + L"): " +
                    target);
    }
    return start.started;
}

void OpenLink(HWND parent, const std::wstring& target) {
    if (const OpenLinkHook& hook = CurrentHook()) {
        hook(parent, target);
        return;
    }
    // Either route would start whatever the shell can open, a program's path included, so this
    // test has to stand before both.
    if (!IsOpenableLink(target)) {
        Logger::Log(L"OpenLink: not a web or mail address, not opened: " + target);
        return;
    }
    if (OpenLinkThroughDesktopShell(target)) return;
    // The result is dropped because the function has already logged its own failure and no further
    // route is left.
    OpenLinkThroughUserProgram(target);
}

OpenLinkHook SetOpenLinkHook(OpenLinkHook hook) { return std::exchange(CurrentHook(), std::move(hook)); }
