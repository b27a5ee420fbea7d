#include "reports/HttpGet_win.h"

#include <windows.h>
#include <wininet.h>

#include "system/UniqueResource.h"

namespace {

struct InternetHandleTraits {
    using Handle = HINTERNET;
    static Handle Invalid() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { InternetCloseHandle(h); }
};
using UniqueHInternet = UniqueResource<InternetHandleTraits>;

constexpr DWORD kTimeoutMs = 10000;
constexpr DWORD kMaxBodyBytes = 1 << 20;  // the body is read and thrown away

void SetTimeouts(HINTERNET handle) {
    DWORD timeout = kTimeoutMs;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        InternetSetOptionW(handle, option, &timeout, sizeof(timeout));
    }
    DWORD retries = 1;
    InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof(retries));
}

}  // namespace

std::optional<int> HttpGetStatus(const Statistics::ServiceAddress& service, const std::wstring& path) {
    UniqueHInternet session(InternetOpenW(L"Quillmere/2.2", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return std::nullopt;
    SetTimeouts(session.Get());

    UniqueHInternet connection(InternetConnectW(session.Get(), service.host.c_str(), service.port, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return std::nullopt;

    DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                  INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI |
                  INTERNET_FLAG_NO_AUTH;
    if (service.secure) flags |= INTERNET_FLAG_SECURE;
    UniqueHInternet request(
        HttpOpenRequestW(connection.Get(), L"GET", path.c_str(), nullptr, nullptr, nullptr, flags, 0));
    if (!request) return std::nullopt;
    SetTimeouts(request.Get());
    if (!HttpSendRequestW(request.Get(), nullptr, 0, nullptr, 0)) return std::nullopt;

    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        return std::nullopt;
    }

    char buffer[4096];
    DWORD total = 0;
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request.Get(), buffer, sizeof(buffer), &got)) return std::nullopt;
        if (got == 0) break;
        total += got;
        if (total >= kMaxBodyBytes) break;
    }
    return static_cast<int>(status);
}
