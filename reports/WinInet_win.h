#pragma once
// WinINet, loaded by name from the system folder on first use rather than
// imported: wininet.dll is no KnownDLL, and an import would be looked for in
// the program's folder first. Once loaded it stays for the rest of the run, as
// an imported library would.

#include <windows.h>
#include <wininet.h>

#include "system/UniqueResource.h"

struct WinInetApi {
    decltype(&::InternetGetConnectedState) InternetGetConnectedState;
    decltype(&::InternetOpenW) InternetOpenW;
    decltype(&::InternetConnectW) InternetConnectW;
    decltype(&::HttpOpenRequestW) HttpOpenRequestW;
    decltype(&::HttpSendRequestW) HttpSendRequestW;
    decltype(&::HttpQueryInfoW) HttpQueryInfoW;
    decltype(&::InternetReadFile) InternetReadFile;
    decltype(&::InternetSetOptionW) InternetSetOptionW;
    decltype(&::InternetCloseHandle) InternetCloseHandle;
};

// The entry points, or null when the library or one of them is missing; the
// first call that finds it so writes that to the log.
const WinInetApi* WinInet();

namespace handle_traits {
struct Internet {
    using Handle = HINTERNET;
    static Handle Invalid() noexcept { return nullptr; }
    // A handle can only have come from a loaded WinINet.
    static void Close(Handle h) noexcept { WinInet()->InternetCloseHandle(h); }
};
}  // namespace handle_traits

using UniqueHInternet = UniqueResource<handle_traits::Internet>;
