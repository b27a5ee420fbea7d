/*
 * Wraps the Windows calls for WOW64 redirection, window search, paths, shell folders and GUIDs.
 * The redirection functions are looked up at run time and used only if IsWow64 says the process
 * needs them. Failures come back as false or empty text, and the redirection pair also logs them.
 * The WOW64 answer, the resolved entry points and the two application data folders are kept in
 * function-local statics.
 */
#include "system/XSystem_win.h"

#include <objbase.h>
#include <shlobj.h>

#include <vector>

#include "system/GuidText.h"
#include "system/Logger.h"
#include "system/XString.h"

namespace {

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
using DisableRedirectionFn = BOOL(WINAPI*)(PVOID*);
using RevertRedirectionFn = BOOL(WINAPI*)(PVOID);

// Gives null if the module has no such export, so callers test the result before calling it. The
// step through void* avoids compiler warnings about casting between function types.
template <typename Fn>
Fn Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// Entry points that may be missing on old systems: resolved on first success.
template <typename Fn>
Fn Kernel32Entry(Fn& cached, const char* name) {
    // A failed lookup leaves cached null, so the next call tries again.
    if (!cached) {
        if (HMODULE kernel = LoadLibraryW(L"kernel32.dll")) cached = Lookup<Fn>(kernel, name);
    }
    return cached;
}

// Carried through EnumWindows as its LPARAM. It can live on the caller's stack because the
// enumeration ends before EnumWindows returns.
struct WindowSearch {
    DWORD processId;
    bool found;
};

BOOL CALLBACK FindVisibleWindow(HWND hwnd, LPARAM param) noexcept {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == search->processId && IsWindowVisible(hwnd)) {
        search->found = true;
        // FALSE stops the enumeration at the first match. EnumWindows then returns FALSE as well,
        // which is why HasVisibleWindow reads found and not that return value.
        return FALSE;
    }
    return TRUE;
}

// A folder that can't be found stays empty, since AddBackslash adds nothing to empty text; the
// cache is then still empty and the next call asks the system again.
std::wstring CachedFolder(std::wstring& cache, int csidl) {
    if (cache.empty()) {
        std::wstring folder = XSystem::LowerCase(XSystem::GetSpecialFolder(csidl));
        XString::AddBackslash(folder);
        cache = folder;
    }
    return cache;
}

}  // namespace

bool XSystem::IsWow64() {
    static const bool wow64 = [] {
        bool answer = false;
        if (HMODULE kernel = LoadLibraryW(L"kernel32.dll")) {
            if (auto isWow64Process = Lookup<IsWow64ProcessFn>(kernel, "IsWow64Process")) {
                BOOL flag = FALSE;
                // Needs both a successful call and a set flag; a system without the function
                // counts as not WOW64.
                answer = isWow64Process(GetCurrentProcess(), &flag) && flag;
            }
            FreeLibrary(kernel);
        }
        return answer;
    }();
    return wow64;
}

bool XSystem::Wow64DisableWow64FsRedirection(PVOID& cookie) {
    if (!IsWow64()) return false;
    static DisableRedirectionFn disable = nullptr;
    bool ok = false;
    if (auto fn = Kernel32Entry(disable, "Wow64DisableWow64FsRedirection")) ok = fn(&cookie) != FALSE;
    if (!ok) Logger::Log(L"XSystem.Wow64DisableWow64FsRedirection: Wow64DisableWow64FsRedirection fail");
    return ok;
}

// Expects the cookie that the disabling call filled in, on the same thread, because redirection is
// a per-thread setting.
bool XSystem::Wow64RevertWow64FsRedirection(PVOID cookie) {
    if (!IsWow64()) return false;
    static RevertRedirectionFn revert = nullptr;
    bool ok = false;
    if (auto fn = Kernel32Entry(revert, "Wow64RevertWow64FsRedirection")) ok = fn(cookie) != FALSE;
    if (!ok) Logger::Log(L"XSystem.Wow64RevertWow64FsRedirection: Wow64RevertWow64FsRedirection fail");
    return ok;
}

bool XSystem::HasVisibleWindow(DWORD processId) {
    WindowSearch search{processId, false};
    EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring XSystem::LowerCase(std::wstring_view text) {
    std::wstring out(text);
    if (!out.empty()) CharLowerBuffW(out.data(), static_cast<DWORD>(out.size()));
    return out;
}

std::wstring XSystem::RunningProgramPath() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD chars = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (chars == 0) return {};
        // A path that filled the buffer may have been cut: try a larger one.
        if (chars < buffer.size() - 1) return std::wstring(buffer.data(), chars);
        // The buffer doubles from 261 characters; 33408 is the last size tried, and a path that
        // doesn't fit there gives empty text.
        if (buffer.size() > 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring XSystem::GetSpecialFolder(int csidl) {
    wchar_t path[MAX_PATH + 1] = {};
    // Never created: the user's shell folders may point anywhere, and an
    // elevated process would make the folder wherever that is.
    if (SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
    path[MAX_PATH] = L'\0';
    return path;
}

std::wstring XSystem::GetAppDataFolder() {
    static std::wstring cache;
    return CachedFolder(cache, CSIDL_APPDATA);
}

std::wstring XSystem::GetLocalAppDataFolder() {
    static std::wstring cache;
    return CachedFolder(cache, CSIDL_LOCAL_APPDATA);
}

std::wstring XSystem::NewGuidString() {
    GUID guid{};
    CoCreateGuid(&guid);
    return GuidText(guid.Data1, guid.Data2, guid.Data3, guid.Data4);
}
