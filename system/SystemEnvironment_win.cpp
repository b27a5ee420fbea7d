/*
 * Reaches three userenv.dll functions at run time and uses them to build an environment block or
 * expand a text, passing no user token. Loaded is the single way to the functions: its first call
 * loads the library and later calls share the outcome. When loading failed, MachineBlock and
 * Expand both return empty values.
 */
#include "system/SystemEnvironment_win.h"

#include <optional>
#include <vector>

#include "system/Logger.h"
#include "system/SystemLibrary_win.h"

namespace SystemEnvironment {

namespace {

struct Api {
    using CreateFn = BOOL(WINAPI*)(LPVOID*, HANDLE, BOOL);
    using DestroyFn = BOOL(WINAPI*)(LPVOID);
    using ExpandFn = BOOL(WINAPI*)(HANDLE, LPCWSTR, LPWSTR, DWORD);
    CreateFn CreateEnvironmentBlock = nullptr;
    DestroyFn DestroyEnvironmentBlock = nullptr;
    ExpandFn ExpandEnvironmentStringsForUserW = nullptr;
};

std::optional<Api> Load() {
    UniqueHModule module = LoadSystemLibrary(L"userenv.dll");
    if (!module) {
        Logger::Log(L"SystemEnvironment: userenv.dll could not be loaded from the system folder");
        return std::nullopt;
    }
    Api api;
    const HMODULE m = module.Get();
    const wchar_t* library = L"SystemEnvironment: userenv.dll";
    // The results are gathered with the call before "&& complete", so a missing entry does not
    // keep the later ones from being looked up.
    bool complete = ResolveEntry(m, library, "CreateEnvironmentBlock", api.CreateEnvironmentBlock);
    complete = ResolveEntry(m, library, "DestroyEnvironmentBlock", api.DestroyEnvironmentBlock) && complete;
    complete = ResolveEntry(m, library, "ExpandEnvironmentStringsForUserW", api.ExpandEnvironmentStringsForUserW) &&
               complete;
    if (!complete) return std::nullopt;
    // Kept to the end of the run: blocks made by it are freed by it.
    (void)module.Release();
    return api;
}

const Api* Loaded() {
    // Set up once, even with several threads calling; a failed load is remembered too and not
    // tried again.
    static const std::optional<Api> api = Load();
    return api ? &*api : nullptr;
}

}  // namespace

void BlockFreer::operator()(void* block) const noexcept {
    // unique_ptr calls this for non-null blocks only.
    if (const Api* api = Loaded()) api->DestroyEnvironmentBlock(block);
}

Block MachineBlock() {
    const Api* api = Loaded();
    if (!api) return {};
    void* block = nullptr;
    if (!api->CreateEnvironmentBlock(&block, nullptr, FALSE) || !block) {
        Logger::Log(L"SystemEnvironment: no environment block of the system's: " + std::to_wstring(GetLastError()));
        return {};
    }
    return Block(block);
}

std::wstring Expand(const std::wstring& text) {
    const Api* api = Loaded();
    if (!api) return {};
    // An expanded variable is at most 32767 characters; so is the whole text.
    for (DWORD size = 512; size <= 32768; size *= 2) {
        // The buffer doubles from 512 to 32768 characters, seven sizes at most, starting afresh
        // each time.
        std::vector<wchar_t> out(size);
        if (api->ExpandEnvironmentStringsForUserW(nullptr, text.c_str(), out.data(), size)) {
            out.back() = L'\0';
            return std::wstring(out.data());
        }
        // Only a buffer that was too small is worth another try; any other error would come back
        // at each size.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    }
    return {};
}

}  // namespace SystemEnvironment
