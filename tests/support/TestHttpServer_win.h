#pragma once
// A small HTTP server on 127.0.0.1 for the tests: it records the request line
// of every request and answers each with a fixed status. Answers can be held
// back so that a test can look at the client while its request is pending.

#include <winsock2.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestHttpServer {
public:
    explicit TestHttpServer(int status = 200);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::uint16_t Port() const noexcept { return port_; }
    std::wstring Url() const;

    void SetStatus(int status);
    void SetExtraHeaders(std::string headers);  // each ending in "\r\n"
    void HoldAnswers(bool hold);

    std::vector<std::string> RequestLines() const;
    bool WaitForRequests(size_t count, unsigned timeoutMs) const;

    // A port on 127.0.0.1 on which nothing listens.
    static std::uint16_t ClosedPort();

private:
    void Serve();
    void Answer(SOCKET client);

    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
    bool hold_ = false;
    int status_;
    std::string extraHeaders_;
    std::vector<std::string> requestLines_;
};
