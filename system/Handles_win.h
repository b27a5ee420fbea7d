#pragma once
// Owners for the OS handle kinds the program uses, all built on UniqueResource.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "system/UniqueResource.h"

namespace handle_traits {

struct RegistryKey {
    using Handle = HKEY;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { RegCloseKey(h); }
};

// Kernel objects whose "none" value is NULL (processes, threads, mutexes, events).
struct KernelObject {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};

// File and snapshot handles, whose "none" value is INVALID_HANDLE_VALUE.
struct FileObject {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};

struct Icon {
    using Handle = HICON;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DestroyIcon(h); }
};

struct GdiObject {
    using Handle = HGDIOBJ;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DeleteObject(h); }
};

// Memory device contexts from CreateCompatibleDC.
struct MemoryDc {
    using Handle = HDC;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DeleteDC(h); }
};

// Modules from LoadLibrary and LoadLibraryEx, data-file loads included.
struct Module {
    using Handle = HMODULE;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { FreeLibrary(h); }
};

// Image lists from ImageList_Create (comctl32).
struct ImageList {
    using Handle = HIMAGELIST;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { ImageList_Destroy(h); }
};

}  // namespace handle_traits

using UniqueHKey = UniqueResource<handle_traits::RegistryKey>;
using UniqueHandle = UniqueResource<handle_traits::KernelObject>;
using UniqueFileHandle = UniqueResource<handle_traits::FileObject>;
using UniqueHIcon = UniqueResource<handle_traits::Icon>;
using UniqueGdiObj = UniqueResource<handle_traits::GdiObject>;
using UniqueMemoryDc = UniqueResource<handle_traits::MemoryDc>;
using UniqueHModule = UniqueResource<handle_traits::Module>;
using UniqueImageList = UniqueResource<handle_traits::ImageList>;

// COM on this thread for the owner's lifetime (single-threaded apartment); a
// thread that has COM already keeps it as it is.
class ComScope {
public:
    ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (initialised_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool initialised_;
};
