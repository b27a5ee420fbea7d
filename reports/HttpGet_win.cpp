/*
 * Performs one blocking GET and reduces the answer to its status code. Session, connection and
 * request are opened in that order, each from the one before, and their owners close them in
 * reverse on every return. A step that fails ends the call with no status, so a caller can tell a
 * failed exchange from an answer such as 404.
 */
#include "reports/HttpGet_win.h"

#include "reports/WinInet_win.h"

namespace {

constexpr DWORD kTimeoutMs = 10000;
constexpr DWORD kMaxBodyBytes = 1 << 20;  // the body is read and thrown away

// The options are set on the session before the connection is made from it, and once more on the
// request before it is sent.
void SetTimeouts(const WinInetApi& net, HINTERNET handle) {
    DWORD timeout = kTimeoutMs;
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                         INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        net.InternetSetOptionW(handle, option, &timeout, sizeof(timeout));
    }
    DWORD retries = 1;
    net.InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_RETRIES, &retries, sizeof(retries));
}

}  // namespace

std::optional<int> HttpGetStatus(const Statistics::ServiceAddress& service, const std::wstring& path) {
    const WinInetApi* api = WinInet();
    if (!api) return std::nullopt;
    const WinInetApi& net = *api;
    UniqueHInternet session(net.InternetOpenW(L"Quillmere/2.2", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return std::nullopt;
    SetTimeouts(net, session.Get());

    UniqueHInternet connection(net.InternetConnectW(session.Get(), service.host.c_str(), service.port, nullptr, nullptr,
                                                INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection) return std::nullopt;

    // Without automatic redirects a 302 comes back as 302, not as the status of the page it points
    // to.
    DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                  INTERNET_FLAG_PRAGMA_NOCACHE | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI |
                  INTERNET_FLAG_NO_AUTH;
    if (service.secure) flags |= INTERNET_FLAG_SECURE;
    UniqueHInternet request(
        net.HttpOpenRequestW(connection.Get(), L"GET", path.c_str(), nullptr, nullptr, nullptr, flags, 0));
    if (!request) return std::nullopt;
    SetTimeouts(net, request.Get());
    if (!net.HttpSendRequestW(request.Get(), nullptr, 0, nullptr, 0)) return std::nullopt;

    DWORD status = 0;
    DWORD size = sizeof(status);
    // The number flag makes WinINet write a DWORD into status instead of text.
    if (!net.HttpQueryInfoW(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        return std::nullopt;
    }

    char buffer[4096];
    DWORD total = 0;
    for (;;) {
        DWORD got = 0;
        if (!net.InternetReadFile(request.Get(), buffer, sizeof(buffer), &got)) return std::nullopt;
        // A successful read of zero bytes marks the end of the body.
        if (got == 0) break;
        total += got;
        // A body that reaches 1,048,576 bytes ends the loop too, and its status still counts.
        if (total >= kMaxBodyBytes) break;
    }
    return static_cast<int>(status);
}
