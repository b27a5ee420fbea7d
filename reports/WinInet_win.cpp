#include "reports/WinInet_win.h"

#include <cstring>
#include <optional>

#include "system/Logger.h"
#include "system/SystemLibrary_win.h"

namespace {

template <typename Fn>
bool Resolve(HMODULE module, const char* name, Fn& entry) {
    entry = ProcAddressOf<Fn>(module, name);
    if (!entry) Logger::Log(L"WinInet: wininet.dll has no " + std::wstring(name, name + strlen(name)));
    return entry != nullptr;
}

std::optional<WinInetApi> Load() {
    UniqueHModule module = LoadSystemLibrary(L"wininet.dll");
    if (!module) {
        Logger::Log(L"WinInet: wininet.dll could not be loaded from the system folder; no report is sent");
        return std::nullopt;
    }
    WinInetApi api{};
    const HMODULE m = module.Get();
    bool complete = Resolve(m, "InternetGetConnectedState", api.InternetGetConnectedState);
    complete = Resolve(m, "InternetOpenW", api.InternetOpenW) && complete;
    complete = Resolve(m, "InternetConnectW", api.InternetConnectW) && complete;
    complete = Resolve(m, "HttpOpenRequestW", api.HttpOpenRequestW) && complete;
    complete = Resolve(m, "HttpSendRequestW", api.HttpSendRequestW) && complete;
    complete = Resolve(m, "HttpQueryInfoW", api.HttpQueryInfoW) && complete;
    complete = Resolve(m, "InternetReadFile", api.InternetReadFile) && complete;
    complete = Resolve(m, "InternetSetOptionW", api.InternetSetOptionW) && complete;
    complete = Resolve(m, "InternetCloseHandle", api.InternetCloseHandle) && complete;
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
    static const std::optional<WinInetApi> api = Load();
    return api ? &*api : nullptr;
}
