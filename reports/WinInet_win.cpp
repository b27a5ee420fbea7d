/*
 * Loads WinINet once and hands out a table of its entry points. WinInet runs Load on its first
 * call and keeps the outcome, so callers share one table or all get null. A table is handed out
 * only when every entry was found.
 */
#include "reports/WinInet_win.h"

#include <optional>

#include "system/Logger.h"
#include "system/SystemLibrary_win.h"

namespace {

std::optional<WinInetApi> Load() {
    UniqueHModule module = LoadSystemLibrary(L"wininet.dll");
    if (!module) {
        Logger::Log(L"WinInet: wininet.dll could not be loaded from the system folder; no report is sent");
        return std::nullopt;
    }
    WinInetApi api{};
    const HMODULE m = module.Get();
    auto resolve = [m](const char* name, auto& entry) { return ResolveEntry(m, L"WinInet: wininet.dll", name, entry); };
    bool complete = resolve("InternetGetConnectedState", api.InternetGetConnectedState);
    // Resolve stands before "&& complete" so that it still runs after an earlier miss; the other
    // order would skip the remaining entries.
    complete = resolve("InternetOpenW", api.InternetOpenW) && complete;
    complete = resolve("InternetConnectW", api.InternetConnectW) && complete;
    complete = resolve("HttpOpenRequestW", api.HttpOpenRequestW) && complete;
    complete = resolve("HttpSendRequestW", api.HttpSendRequestW) && complete;
    complete = resolve("HttpQueryInfoW", api.HttpQueryInfoW) && complete;
    complete = resolve("InternetReadFile", api.InternetReadFile) && complete;
    complete = resolve("InternetSetOptionW", api.InternetSetOptionW) && complete;
    complete = resolve("InternetCloseHandle", api.InternetCloseHandle) && complete;
    if (!complete) {
        Logger::Log(L"WinInet: wininet.dll is incomplete; no report is sent");
        return std::nullopt;
    }
    // WinINet's own threads may outlive every call of ours: never unloaded.
    (void)module.Release();
    return api;
}

}  // namespace

const WinInetApi* WinInet() {
    // A failed load is kept as well and not tried again in this run.
    static const std::optional<WinInetApi> api = Load();
    return api ? &*api : nullptr;
}
