/*
 * Builds the parts of a report request and checks the service address, without touching network or
 * registry. An endpoint chosen by report kind and program type goes through RequestPath to gain
 * its query, while ParseServiceAddress splits a URL into scheme, host and port or rejects it
 * whole.
 */
#include "reports/Statistics.h"

#include <cwctype>

namespace Statistics {

std::wstring Endpoint(bool install, std::uint8_t programType) {
    switch (programType) {
        case 0:
        case 2:
            return install ? L"/rpc/sendspminstall" : L"/rpc/sendspmuninstall";
        case 1:
            return install ? L"/rpc/sendinstall" : L"/rpc/senduninstall";
        default:
            throw std::invalid_argument("SendInstallStat: ProgramType invalid");
    }
}

std::wstring RequestPath(std::wstring_view endpoint) {
    std::wstring path(endpoint);
    path += L"?partner=";
    path += kPartner;
    path += L"&build=";
    path += kBuild;
    return path;
}

std::wstring FlagName(bool install) { return install ? L"InstallStat" : L"UnInstallStat"; }

namespace {
// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (static_cast<wchar_t>(std::towlower(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool IsHostChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
           c == L'.';
}
}  // namespace

std::optional<ServiceAddress> ParseServiceAddress(std::wstring_view url) {
    ServiceAddress address;
    if (StartsWithNoCase(url, L"http://")) {
        url.remove_prefix(7);
    } else if (StartsWithNoCase(url, L"https://")) {
        url.remove_prefix(8);
        address.secure = true;
        address.port = 443;
    } else {
        return std::nullopt;
    }
    // Just one trailing slash is dropped; a second one stays and fails the host or port check.
    if (!url.empty() && url.back() == L'/') url.remove_suffix(1);

    std::wstring_view host = url;
    size_t colon = url.find(L':');
    if (colon != std::wstring_view::npos) {
        host = url.substr(0, colon);
        std::wstring_view digits = url.substr(colon + 1);
        // Five digits at most keep the sum at 99999 or less, so it cannot overflow before the
        // range check.
        if (digits.empty() || digits.size() > 5) return std::nullopt;
        unsigned long port = 0;
        for (wchar_t c : digits) {
            if (c < L'0' || c > L'9') return std::nullopt;
            port = port * 10 + static_cast<unsigned long>(c - L'0');
        }
        if (port == 0 || port > 65535) return std::nullopt;
        address.port = static_cast<std::uint16_t>(port);
    }
    if (host.empty()) return std::nullopt;
    // This check also turns away paths, queries and user information, since '/', '?' and '@' are
    // not host characters.
    for (wchar_t c : host) {
        if (!IsHostChar(c)) return std::nullopt;
    }
    address.host.assign(host);
    return address;
}

}  // namespace Statistics
