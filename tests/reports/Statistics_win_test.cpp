/*
 * Runs SendInstallStat against a local HTTP server and checks both sides of its contract: the
 * request line that arrives and the per-user flag left in the registry. A delivered report sets
 * its flag, and a set flag suppresses later reports of the same kind; a failed one leaves it unset
 * so that the next call tries again. The server's address reaches the code through an environment
 * variable, so each test must set that variable before the call.
 */
#include "reports/Statistics_win.h"

#include <gtest/gtest.h>

#include "support/RawRegistry_win.h"
#include "support/TestHttpServer_win.h"

using RawRegistry::View;

namespace {

const std::wstring kFlags = L"SOFTWARE\\Quillmere";
const std::string kInstallLine = "GET /rpc/sendspminstall?partner=Quillmere&build=2.2 HTTP/1.1";
const std::string kUninstallLine = "GET /rpc/sendspmuninstall?partner=Quillmere&build=2.2 HTTP/1.1";

// Each test starts without report flags and points the reports at its own server.
class SendInstallStatTest : public ::testing::Test {
protected:
    // The per-user flags as they were before the test come back after it.
    RawRegistry::KeyBackup flags_{HKEY_CURRENT_USER, kFlags, View::View64};

    // The backup member is constructed before SetUp runs, so the flags are on record by the time
    // they are deleted here.
    void SetUp() override {
        RawRegistry::DeleteTree(HKEY_CURRENT_USER, kFlags, View::View64);
        wchar_t saved[512];
        DWORD chars = GetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", saved, 512);
        // The call returns 0 for a missing variable and, if the buffer is too small, the size it
        // would need, which is 512 or more here. Only a count in between is the length of a text
        // actually stored in the buffer.
        if (chars > 0 && chars < 512) savedUrl_ = std::wstring(saved, chars);
    }
    void TearDown() override {
        // A null pointer removes the variable, which restores the state of a machine where it was
        // not set.
        SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", savedUrl_ ? savedUrl_->c_str() : nullptr);
    }
    void PointAt(const std::wstring& url) { SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", url.c_str()); }
    // Gives an empty optional for an absent value, so tests can tell "never written" from "written
    // with another type".
    static std::optional<RawRegistry::Value> Flag(const wchar_t* name) {
        return RawRegistry::GetValue(HKEY_CURRENT_USER, kFlags, name, View::View64);
    }
    static bool FlagSet(const wchar_t* name) {
        auto value = Flag(name);
        // The bytes 1, 0, 0, 0 are the DWORD 1 as stored, low byte first; the type check keeps a
        // text or binary value from passing.
        return value && value->type == REG_DWORD && value->data == std::vector<BYTE>{1, 0, 0, 0};
    }

    std::optional<std::wstring> savedUrl_;
};

TEST_F(SendInstallStatTest, FirstReportIsSentOnceAndRemembered) {
    TestHttpServer server(200);
    PointAt(server.Url());
    SendInstallStat(true, 2);
    EXPECT_EQ(server.RequestLines(), std::vector<std::string>{kInstallLine});
    EXPECT_TRUE(FlagSet(L"InstallStat"));
    EXPECT_FALSE(Flag(L"UnInstallStat"));

    // The flag from the first call makes this one a no-op, so the count stays at 1.
    SendInstallStat(true, 2);
    EXPECT_EQ(server.RequestLines().size(), 1u);
}

TEST_F(SendInstallStatTest, FailuresLeaveTheFlagUnsetAndALaterCallRetries) {
    struct Case {
        const char* what;
        int status;
        std::string headers;
    } cases[] = {
        {"server error", 500, ""},
        {"not found", 404, ""},
        {"redirect, not followed", 302, "Location: /elsewhere\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case ended with a successful retry that set the flag; left in place, it
        // would suppress this case's first request.
        RawRegistry::DeleteTree(HKEY_CURRENT_USER, kFlags, View::View64);
        TestHttpServer server(c.status);
        server.SetExtraHeaders(c.headers);
        PointAt(server.Url());
        SendInstallStat(true, 2);
        // Exactly one line is expected, so a followed redirect would show as a second request, for
        // /elsewhere.
        EXPECT_EQ(server.RequestLines(), std::vector<std::string>{kInstallLine});
        EXPECT_FALSE(Flag(L"InstallStat"));

        server.SetStatus(200);
        server.SetExtraHeaders("");
        SendInstallStat(true, 2);
        // One failed attempt plus one retry: each case has its own server, so the count starts
        // from zero.
        EXPECT_EQ(server.RequestLines().size(), 2u);
        EXPECT_TRUE(FlagSet(L"InstallStat"));
    }
}

// With nothing listening there is no HTTP status at all. The call must still return normally, and
// the report goes out once a server is reachable.
TEST_F(SendInstallStatTest, UnreachableServiceLeavesTheFlagUnset) {
    PointAt(L"http://127.0.0.1:" + std::to_wstring(TestHttpServer::ClosedPort()));
    SendInstallStat(true, 2);
    EXPECT_FALSE(Flag(L"InstallStat"));

    TestHttpServer server(200);
    PointAt(server.Url());
    SendInstallStat(true, 2);
    EXPECT_EQ(server.RequestLines(), std::vector<std::string>{kInstallLine});
    EXPECT_TRUE(FlagSet(L"InstallStat"));
}

TEST_F(SendInstallStatTest, InstallAndUninstallFlagsAreIndependent) {
    TestHttpServer server(200);
    PointAt(server.Url());
    // The flag is written by hand, so the silence that follows comes from the registry value and
    // not from anything remembered in the process.
    RawRegistry::SetDword(HKEY_CURRENT_USER, kFlags, L"InstallStat", 1, View::View64);
    SendInstallStat(true, 2);
    EXPECT_TRUE(server.RequestLines().empty());

    SendInstallStat(false, 2);
    EXPECT_EQ(server.RequestLines(), std::vector<std::string>{kUninstallLine});
    EXPECT_TRUE(FlagSet(L"UnInstallStat"));
    SendInstallStat(false, 2);
    EXPECT_EQ(server.RequestLines().size(), 1u);

    // Now the other way round: a set uninstall flag must not hold back an install report.
    RawRegistry::DeleteTree(HKEY_CURRENT_USER, kFlags, View::View64);
    RawRegistry::SetDword(HKEY_CURRENT_USER, kFlags, L"UnInstallStat", 1, View::View64);
    SendInstallStat(true, 2);
    // Only the last line is compared because the list still holds the uninstall request from
    // above.
    EXPECT_EQ(server.RequestLines().back(), kInstallLine);
    EXPECT_TRUE(FlagSet(L"InstallStat"));
}

TEST_F(SendInstallStatTest, EndpointsOfTheOtherProgramTypes) {
    TestHttpServer server(200);
    PointAt(server.Url());
    SendInstallStat(true, 1);
    RawRegistry::DeleteTree(HKEY_CURRENT_USER, kFlags, View::View64);
    SendInstallStat(false, 0);
    EXPECT_EQ(server.RequestLines(),
              (std::vector<std::string>{"GET /rpc/sendinstall?partner=Quillmere&build=2.2 HTTP/1.1", kUninstallLine}));
}

// A bad program type is the one failure here that reaches the caller as an exception. It must be
// raised before any request is made and without leaving a flag.
TEST_F(SendInstallStatTest, InvalidProgramTypeRaisesAndSendsNothing) {
    TestHttpServer server(200);
    PointAt(server.Url());
    for (std::uint8_t type : {3, 255}) {
        try {
            SendInstallStat(true, type);
            ADD_FAILURE() << "no error for program type " << int(type);
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "SendInstallStat: ProgramType invalid");
        }
    }
    EXPECT_TRUE(server.RequestLines().empty());
    EXPECT_FALSE(Flag(L"InstallStat"));
}

// The text "1" is not the DWORD 1, so the report is sent again, and the value must afterwards be a
// DWORD. Reading the odd type must not throw.
TEST_F(SendInstallStatTest, AFlagOfTheWrongTypeCountsAsNotSentAndIsReplaced) {
    TestHttpServer server(200);
    PointAt(server.Url());
    RawRegistry::SetString(HKEY_CURRENT_USER, kFlags, L"InstallStat", L"1", View::View64);
    EXPECT_NO_THROW(SendInstallStat(true, 2));
    EXPECT_EQ(server.RequestLines(), std::vector<std::string>{kInstallLine});
    EXPECT_TRUE(FlagSet(L"InstallStat"));
}

// Covers a wrong scheme, an address with a path and plain text. Each is passed over quietly: no
// exception and no flag, so a later call with a usable address can still report.
TEST_F(SendInstallStatTest, AnAddressThatIsNoServiceAddressSendsNothing) {
    for (const wchar_t* url : {L"ftp://127.0.0.1:21", L"http://127.0.0.1:8123/path", L"not a url"}) {
        PointAt(url);
        EXPECT_NO_THROW(SendInstallStat(true, 2));
        EXPECT_FALSE(Flag(L"InstallStat"));
    }
}

TEST(SendInstallStatAddress, EnvironmentOverridesTheBuiltInAddress) {
    // Cleared first so that a value inherited from the surrounding environment is not taken for
    // the built-in address.
    SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", nullptr);
    const std::wstring builtIn = ReportServiceUrl();
    EXPECT_FALSE(builtIn.empty());
    SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", L"http://127.0.0.1:8123");
    EXPECT_EQ(ReportServiceUrl(), L"http://127.0.0.1:8123");
    SetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", nullptr);
    // The built-in address returns once the variable is gone, so the override is looked up at each
    // call and not kept.
    EXPECT_EQ(ReportServiceUrl(), builtIn);
}

}  // namespace
