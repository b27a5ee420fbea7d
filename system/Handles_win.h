#pragma once
// Owners for the OS handle kinds the program uses, all built on UniqueResource,
// and the scopes that pair a Win32 call with its undoing (COM, painting, a
// device context, an object selected into one, a batch update).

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

// GDI objects, typed: a bitmap, font, region or brush owner hands out its own
// handle type, so no use site casts.
template <typename Object>
struct GdiObjectOf {
    using Handle = Object;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DeleteObject(h); }
};
using GdiObject = GdiObjectOf<HGDIOBJ>;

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
using UniqueBitmap = UniqueResource<handle_traits::GdiObjectOf<HBITMAP>>;
using UniqueFont = UniqueResource<handle_traits::GdiObjectOf<HFONT>>;
using UniqueRegion = UniqueResource<handle_traits::GdiObjectOf<HRGN>>;
using UniqueBrush = UniqueResource<handle_traits::GdiObjectOf<HBRUSH>>;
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

// BeginPaint and EndPaint as one scope.
class PaintScope {
public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
    ~PaintScope() { EndPaint(hwnd_, &ps_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC Dc() const noexcept { return dc_; }
    const RECT& Area() const noexcept { return ps_.rcPaint; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};

// GetDC and ReleaseDC as one scope: the window's client area, or the whole
// screen when no window is named. Null when the system has no context to give.
class ScreenDc {
public:
    explicit ScreenDc(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
    ~ScreenDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// SelectObject for the length of a scope. A selection the system refused is
// not undone, and Valid() says so.
class SelectScope {
public:
    SelectScope(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
    ~SelectScope() {
        if (Valid()) SelectObject(dc_, old_);
    }
    SelectScope(const SelectScope&) = delete;
    SelectScope& operator=(const SelectScope&) = delete;
    bool Valid() const noexcept { return old_ && old_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// BeginUpdate and EndUpdate of anything that has them (a control that stops
// repainting in between), ended also when an error passes.
template <typename Updated>
class UpdateScope {
public:
    explicit UpdateScope(Updated& updated) : updated_(updated) { updated_.BeginUpdate(); }
    ~UpdateScope() { updated_.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    Updated& updated_;
};
