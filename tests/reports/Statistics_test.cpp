/*
 * Checks the rules behind the install and uninstall reports without touching network or registry:
 * which path a report goes to, how the request is completed, which flag remembers it, which HTTP
 * status counts as delivered and which service addresses are accepted. Most tests run a table of
 * inputs through one function and name the failing row in the message.
 */
#include "reports/Statistics.h"

#include <gtest/gtest.h>

using namespace Statistics;

// Types 0 and 2 share the "spm" paths; only type 1 has its own pair.
TEST(Statistics, EndpointByProgramTypeAndKind) {
    struct Case {
        std::uint8_t type;
        bool install;
        const wchar_t* path;
    } cases[] = {
        {0, true, L"/rpc/sendspminstall"}, {0, false, L"/rpc/sendspmuninstall"},
        {2, true, L"/rpc/sendspminstall"}, {2, false, L"/rpc/sendspmuninstall"},
        {1, true, L"/rpc/sendinstall"},    {1, false, L"/rpc/senduninstall"},
    };
    for (const auto& c : cases) EXPECT_EQ(Endpoint(c.install, c.type), c.path) << int(c.type) << c.install;
}

TEST(Statistics, ProgramTypeOutsideZeroToTwoIsAnError) {
    for (std::uint8_t type : {3, 4, 127, 255}) {
        for (bool install : {true, false}) {
            try {
                Endpoint(install, type);
                // Reached only if Endpoint returns normally. An exception of another type is not
                // caught here and fails the test as well.
                ADD_FAILURE() << "no error for " << int(type);
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "SendInstallStat: ProgramType invalid");
            }
        }
    }
}

TEST(Statistics, RequestPathAndFlags) {
    EXPECT_EQ(RequestPath(L"/rpc/sendspminstall"), L"/rpc/sendspminstall?partner=Quillmere&build=2.2");
    EXPECT_EQ(RequestPath(L"/rpc/senduninstall"), L"/rpc/senduninstall?partner=Quillmere&build=2.2");
    EXPECT_EQ(FlagName(true), L"InstallStat");
    EXPECT_EQ(FlagName(false), L"UnInstallStat");
    EXPECT_EQ(kFlagKey, L"SOFTWARE\\Quillmere");
}

// The edges matter: 199 and 300 fail while 200 and 299 pass, so a redirect is not a delivery.
TEST(Statistics, OnlyTwoHundredsAreDelivered) {
    for (int status : {200, 201, 204, 299}) EXPECT_TRUE(IsDelivered(status)) << status;
    for (int status : {0, 100, 199, 300, 301, 302, 304, 404, 500, 503}) EXPECT_FALSE(IsDelivered(status)) << status;
}

// Without a port, http means 80 and https 443; a given port must lie in 1 to 65535. The host keeps
// its letter case, and a lone closing slash is accepted but a longer path is not. Rejected rows
// leave the last fields zeroed.
TEST(Statistics, ServiceAddress) {
    struct Case {
        const wchar_t* url;
        bool ok;
        bool secure;
        const wchar_t* host;
        std::uint16_t port;
    } cases[] = {
        {L"http://127.0.0.1:8123", true, false, L"127.0.0.1", 8123},
        {L"http://stats.example.com", true, false, L"stats.example.com", 80},
        {L"HTTP://Stats.Example.com/", true, false, L"Stats.Example.com", 80},
        {L"https://stats.example.com", true, true, L"stats.example.com", 443},
        {L"https://localhost:65535/", true, true, L"localhost", 65535},
        {L"", false},
        {L"stats.example.com", false},
        {L"ftp://stats.example.com", false},
        {L"http://", false},
        {L"http://:80", false},
        {L"http://host:", false},
        {L"http://host:0", false},
        {L"http://host:65536", false},
        {L"http://host:123456", false},
        {L"http://host:8o", false},
        {L"http://host/path", false},
        {L"http://user@host", false},
        {L"http://host?x=1", false},
        {L"http://ho st", false},
    };
    for (const auto& c : cases) {
        auto address = ParseServiceAddress(c.url);
        ASSERT_EQ(address.has_value(), c.ok) << c.url;
        // A rejected address has no parts to compare; the check above has already confirmed that
        // rejection was expected.
        if (!address) continue;
        EXPECT_EQ(address->secure, c.secure) << c.url;
        EXPECT_EQ(address->host, c.host) << c.url;
        EXPECT_EQ(address->port, c.port) << c.url;
    }
}
