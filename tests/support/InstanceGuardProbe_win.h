#pragma once
// Where quillmere.exe keeps its single-instance guard on this system, found out
// the way the program does but written apart from it: in the private namespace
// "Quillmere" bounded by the Administrators group where this process may have
// that namespace, else the session's "Quillmere". The tests start the program
// with their own rights, so the answer holds for it too.

#include <windows.h>

#include <string>

#include "system/Handles_win.h"

namespace InstanceGuardProbe {

// An open handle of the namespace, null where the system or the process's
// rights give none (Wine 8 exports no CreatePrivateNamespaceW).
class Namespace {
public:
    Namespace() {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        auto entry = [kernel](const char* name) { return reinterpret_cast<void*>(GetProcAddress(kernel, name)); };
        auto createBoundary = reinterpret_cast<HANDLE(WINAPI*)(LPCWSTR, ULONG)>(entry("CreateBoundaryDescriptorW"));
        auto addSid = reinterpret_cast<BOOL(WINAPI*)(HANDLE*, PSID)>(entry("AddSIDToBoundaryDescriptor"));
        auto deleteBoundary = reinterpret_cast<VOID(WINAPI*)(HANDLE)>(entry("DeleteBoundaryDescriptor"));
        auto create = reinterpret_cast<HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCWSTR)>(
            entry("CreatePrivateNamespaceW"));
        auto open = reinterpret_cast<HANDLE(WINAPI*)(LPVOID, LPCWSTR)>(entry("OpenPrivateNamespaceW"));
        close_ = reinterpret_cast<BOOLEAN(WINAPI*)(HANDLE, ULONG)>(entry("ClosePrivateNamespace"));
        if (!createBoundary || !addSid || !deleteBoundary || !create || !open || !close_) return;
        HANDLE boundary = createBoundary(L"Quillmere", 0);
        if (!boundary) return;
        BYTE administrators[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof(administrators);
        if (CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
            addSid(&boundary, administrators)) {
            handle_ = open(boundary, L"Quillmere");
            if (!handle_) handle_ = create(nullptr, boundary, L"Quillmere");
        }
        deleteBoundary(boundary);
    }
    ~Namespace() {
        if (handle_) close_(handle_, 0);
    }
    Namespace(const Namespace&) = delete;
    Namespace& operator=(const Namespace&) = delete;

    bool Open() const { return handle_ != nullptr; }

private:
    HANDLE handle_ = nullptr;
    BOOLEAN(WINAPI* close_)(HANDLE, ULONG) = nullptr;
};

// True where the program's guard is in the private namespace.
inline bool PrivateHere() { return Namespace().Open(); }

// True while a running quillmere.exe holds its guard.
inline bool GuardExists() {
    Namespace space;
    const wchar_t* name = space.Open() ? L"Quillmere\\Quillmere" : L"Quillmere";
    UniqueHandle guard(OpenMutexW(SYNCHRONIZE, FALSE, name));
    return guard.Valid();
}

}  // namespace InstanceGuardProbe
