/*
 * Runs a one-thread HTTP server on the loopback address. The constructor binds and listens, then
 * starts a thread that accepts one client at a time, records its request line and sends a short
 * fixed answer before taking the next. Test threads change the status, extra headers and hold flag
 * under the same mutex the server thread uses, and a condition variable announces both new
 * requests and released answers. The destructor sets the stop flag, joins the thread and only then
 * closes the listener.
 */
#include "support/TestHttpServer_win.h"

#include <ws2tcpip.h>

#include <chrono>
#include <stdexcept>

namespace {

struct WinsockUser {
    WinsockUser() {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    }
    ~WinsockUser() { WSACleanup(); }
};

struct SocketCloser {
    SOCKET socket;
    ~SocketCloser() {
        if (socket != INVALID_SOCKET) closesocket(socket);
    }
};

// Binding to port 0 lets the system choose a free port, which getsockname reads back. The socket
// is bound but not yet listening, and the caller must close it.
SOCKET ListenOnLoopback(std::uint16_t& port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(s);
        throw std::runtime_error("bind failed");
    }
    port = ntohs(address.sin_port);
    return s;
}

const char* Reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

}  // namespace

TestHttpServer::TestHttpServer(int status) : status_(status) {
    static WinsockUser winsock;
    listener_ = ListenOnLoopback(port_);
    if (listen(listener_, 8) != 0) {
        closesocket(listener_);
        throw std::runtime_error("listen failed");
    }
    // Started last, because Serve uses the listener and members declared after thread_, such as
    // the mutex.
    thread_ = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // The wait here is short when idle, as Serve looks at the flag between selects; an answer
    // being held is released by the notification.
    thread_.join();
    closesocket(listener_);
}

std::wstring TestHttpServer::Url() const { return L"http://127.0.0.1:" + std::to_wstring(port_); }

void TestHttpServer::SetStatus(int status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void TestHttpServer::SetExtraHeaders(std::string headers) {
    std::lock_guard lock(mutex_);
    extraHeaders_ = std::move(headers);
}

void TestHttpServer::HoldAnswers(bool hold) {
    {
        std::lock_guard lock(mutex_);
        hold_ = hold;
    }
    changed_.notify_all();
}

std::vector<std::string> TestHttpServer::RequestLines() const {
    std::lock_guard lock(mutex_);
    return requestLines_;
}

bool TestHttpServer::WaitForRequests(size_t count, unsigned timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return requestLines_.size() >= count; });
}

std::uint16_t TestHttpServer::ClosedPort() {
    static WinsockUser winsock;
    std::uint16_t port = 0;
    SOCKET s = ListenOnLoopback(port);
    closesocket(s);
    return port;
}

void TestHttpServer::Serve() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener_, &readable);
        // 100 * 1000 microseconds is 100 ms. The condition variable cannot wake select, so this
        // limit lets the loop see stopping_.
        timeval wait{0, 100 * 1000};
        if (select(0, &readable, nullptr, nullptr, &wait) <= 0) continue;
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) continue;
        Answer(client);
    }
}

void TestHttpServer::Answer(SOCKET client) {
    SocketCloser closer{client};
    DWORD timeout = 5000;
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof(timeout));
    std::string request;
    char buffer[2048];
    // The size is tested before each read, so a request can reach 65535 + 2048 = 67583 bytes.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        int got = recv(client, buffer, sizeof(buffer), 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
    }
    if (request.empty()) return;

    std::unique_lock lock(mutex_);
    // Recorded before the hold, so WaitForRequests can return while this client still waits.
    requestLines_.push_back(request.substr(0, request.find("\r\n")));
    changed_.notify_all();
    // Waiting releases the mutex, so setters still work; status and headers are read afterwards
    // and include changes made during the hold.
    changed_.wait(lock, [&] { return !hold_ || stopping_; });
    const int status = status_;
    const std::string extra = extraHeaders_;
    lock.unlock();

    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n" + extra +
                         "Content-Type: text/plain\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    send(client, answer.data(), static_cast<int>(answer.size()), 0);
    shutdown(client, SD_SEND);
}
