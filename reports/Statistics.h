#pragma once
// What a usage report asks for: which endpoint, which query, which flag
// remembers that it was delivered, and where the report service lives.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Statistics {

inline constexpr std::wstring_view kPartner = L"Quillmere";
inline constexpr std::wstring_view kBuild = L"2.2";
inline constexpr std::wstring_view kFlagKey = L"SOFTWARE\\Quillmere";

// The endpoint path for a report; raises std::invalid_argument with
// "SendInstallStat: ProgramType invalid" for a program type outside 0 to 2.
std::wstring Endpoint(bool install, std::uint8_t programType);

// Endpoint + "?partner=Quillmere&build=2.2", joined without any encoding.
std::wstring RequestPath(std::wstring_view endpoint);

// "InstallStat" or "UnInstallStat".
std::wstring FlagName(bool install);

// Only a 2xx answer counts as delivered.
constexpr bool IsDelivered(int status) { return status >= 200 && status <= 299; }

// Where the report service is: scheme, host and an optional port, nothing more
// ("http://127.0.0.1:8123", "http://stats.example.com/"). Anything else, a path,
// user information or a query included, is not a service address.
struct ServiceAddress {
    bool secure = false;
    std::wstring host;
    std::uint16_t port = 80;
};
std::optional<ServiceAddress> ParseServiceAddress(std::wstring_view url);

}  // namespace Statistics
