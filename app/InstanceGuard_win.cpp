/*
 * Tells whether another instance runs by looking for a named mutex, and creates that mutex when it
 * finds none. The constructor first tries to get a private namespace through functions looked up
 * in kernel32, and whether that worked decides the mutex's name. A failure on that path is logged
 * and falls back to the plain name, so it never stops the start-up.
 */
#include "app/InstanceGuard_win.h"

#include <string>

#include "app/Entry.h"
#include "system/Logger.h"
#include "system/SystemLibrary_win.h"

namespace {

// Windows Vista and later; looked up so that the program still starts on XP.
struct NamespaceFunctions {
    using CreateBoundaryDescriptorFn = HANDLE(WINAPI*)(LPCWSTR, ULONG);
    using AddSidFn = BOOL(WINAPI*)(HANDLE*, PSID);
    using DeleteBoundaryDescriptorFn = VOID(WINAPI*)(HANDLE);
    using CreateNamespaceFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR);
    using OpenNamespaceFn = HANDLE(WINAPI*)(LPVOID, LPCWSTR);
    using CloseNamespaceFn = BOOLEAN(WINAPI*)(HANDLE, ULONG);

    CreateBoundaryDescriptorFn createBoundary = nullptr;
    AddSidFn addSid = nullptr;
    DeleteBoundaryDescriptorFn deleteBoundary = nullptr;
    CreateNamespaceFn createNamespace = nullptr;
    OpenNamespaceFn openNamespace = nullptr;
    CloseNamespaceFn closeNamespace = nullptr;

    // The lookup runs once, at the first call; the constructor's path and the destructor then
    // share the same table.
    static const NamespaceFunctions& Get() {
        static const NamespaceFunctions functions = [] {
            NamespaceFunctions f;
            HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
            f.createBoundary = ProcAddressOf<CreateBoundaryDescriptorFn>(kernel, "CreateBoundaryDescriptorW");
            f.addSid = ProcAddressOf<AddSidFn>(kernel, "AddSIDToBoundaryDescriptor");
            f.deleteBoundary = ProcAddressOf<DeleteBoundaryDescriptorFn>(kernel, "DeleteBoundaryDescriptor");
            f.createNamespace = ProcAddressOf<CreateNamespaceFn>(kernel, "CreatePrivateNamespaceW");
            f.openNamespace = ProcAddressOf<OpenNamespaceFn>(kernel, "OpenPrivateNamespaceW");
            f.closeNamespace = ProcAddressOf<CloseNamespaceFn>(kernel, "ClosePrivateNamespace");
            return f;
        }();
        return functions;
    }

    // All six or none: with a partial set a boundary could be made that cannot be deleted, or a
    // namespace that cannot be closed.
    bool Complete() const {
        return createBoundary && addSid && deleteBoundary && createNamespace && openNamespace && closeNamespace;
    }
};

// The namespace bounded by the Administrators group, created or, when a
// running instance made it, opened; null when the system offers none or this
// process may not have it.
HANDLE OpenGuardNamespace() {
    const NamespaceFunctions& f = NamespaceFunctions::Get();
    if (!f.Complete()) {
        Logger::Log(L"no private namespaces on this system: the single-instance guard is the session's name");
        return nullptr;
    }
    const std::wstring name(Entry::kGuardNamespace);
    HANDLE boundary = f.createBoundary(name.c_str(), 0);
    if (!boundary) {
        Logger::Log(L"no boundary descriptor (error " + std::to_wstring(GetLastError()) +
                    L"): the single-instance guard is the session's name");
        return nullptr;
    }
    // SECURITY_MAX_SID_SIZE holds a SID of any length, so no first call is needed to ask for the
    // size.
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(administrators);
    HANDLE opened = nullptr;
    // addSid takes the handle by address and may change it, so the delete below must use this same
    // variable.
    if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize) &&
        f.addSid(&boundary, administrators)) {
        opened = f.createNamespace(nullptr, boundary, name.c_str());
        // A running instance already made the namespace, so it is opened by the same boundary and
        // name. After any other error `opened` stays null.
        if (!opened && GetLastError() == ERROR_ALREADY_EXISTS) opened = f.openNamespace(boundary, name.c_str());
    }
    // Saved before deleteBoundary, which may overwrite the thread's last error; the value is used
    // only when `opened` is null.
    const DWORD error = GetLastError();
    f.deleteBoundary(boundary);
    if (!opened) {
        Logger::Log(L"no private namespace (error " + std::to_wstring(error) +
                    L"): the single-instance guard is the session's name");
    }
    return opened;
}

}  // namespace

InstanceGuard::InstanceGuard() : namespace_(OpenGuardNamespace()) {
    // The part before the backslash must be the name the namespace was created or opened with, as
    // that is how the mutex name resolves inside it.
    const std::wstring name = namespace_
                                  ? std::wstring(Entry::kGuardNamespace) + L"\\" + std::wstring(Entry::kGuardName)
                                  : std::wstring(Entry::kGuardName);
    // Only the mutex's existence matters, so this handle is not kept, and `mutex_` stays empty in
    // an instance that hands over.
    if (UniqueHandle running{OpenMutexW(SYNCHRONIZE, FALSE, name.c_str())}) {
        heldElsewhere_ = true;
        return;
    }
    // Held until the process ends; its existence is the guard.
    mutex_ = UniqueHandle{CreateMutexW(nullptr, FALSE, name.c_str())};
}

InstanceGuard::~InstanceGuard() {
    // Reset by hand because members are destroyed only after this body, which would close the
    // mutex after its namespace.
    mutex_.Reset();
    // Flag 0 closes this process's handle without destroying the namespace, which another instance
    // may still be using.
    if (namespace_) NamespaceFunctions::Get().closeNamespace(namespace_, 0);
}
