#include "system/SystemLibrary_win.h"

#include <vector>

namespace {

// The loader's LOAD_LIBRARY_SEARCH_* flags came with AddDllDirectory; where
// it is missing, LoadLibraryEx refuses them as invalid.
bool LoaderHasSearchFlags() {
    static const bool has = ProcAddressOf<FARPROC>(GetModuleHandleW(L"kernel32.dll"), "AddDllDirectory") != nullptr;
    return has;
}

}  // namespace

std::wstring SystemFolder() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    UINT chars = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (chars >= buffer.size()) {
        buffer.resize(chars + 1);
        chars = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    }
    if (chars == 0 || chars >= buffer.size()) return {};
    return std::wstring(buffer.data(), chars);
}

UniqueHModule LoadSystemLibrary(const std::wstring& name) {
    if (LoaderHasSearchFlags()) {
        return UniqueHModule(LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    }
    // A full path loads that very file; the altered search path makes the
    // libraries it imports be looked for beside it, in the system folder,
    // before the program's folder.
    const std::wstring folder = SystemFolder();
    if (folder.empty()) return {};
    const std::wstring path = folder + L"\\" + name;
    return UniqueHModule(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

bool RestrictDllSearchToSystemFolder() {
    using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
    // Looked up rather than imported, so that Windows XP still starts the programs.
    auto setDefault = ProcAddressOf<SetDefaultDllDirectoriesFn>(GetModuleHandleW(L"kernel32.dll"),
                                                                "SetDefaultDllDirectories");
    return setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
}
