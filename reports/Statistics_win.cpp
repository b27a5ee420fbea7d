#include "reports/Statistics_win.h"

#include <windows.h>

#include "reports/HttpGet_win.h"
#include "reports/Statistics.h"
#include "reports/WinInet_win.h"
#include "system/Logger.h"
#include "system/XRegistry_win.h"

#ifndef QUILLMERE_DEFAULT_REPORT_URL
#define QUILLMERE_DEFAULT_REPORT_URL L"http://stats.tessaline.com"
#endif

bool IsInternetConnected() {
    const WinInetApi* net = WinInet();
    DWORD kinds = 0;
    return net && net->InternetGetConnectedState(&kinds, 0) != FALSE;
}

std::wstring ReportServiceUrl() {
    wchar_t buffer[512];
    DWORD chars = GetEnvironmentVariableW(L"QUILLMERE_REPORT_URL", buffer, static_cast<DWORD>(std::size(buffer)));
    if (chars > 0 && chars < std::size(buffer)) return std::wstring(buffer, chars);
    return QUILLMERE_DEFAULT_REPORT_URL;
}

void SendInstallStat(bool Install, std::uint8_t ProgramType) {
    if (!WinInet()) {
        Logger::Log(L"SendInstallStat: no WinINet, the report is not sent");
        return;
    }
    if (!IsInternetConnected()) return;
    const std::wstring flag = Statistics::FlagName(Install);
    const std::wstring key(Statistics::kFlagKey);
    try {
        if (XRegistry::ReadBool(HKEY_CURRENT_USER, key, flag, false)) return;
    } catch (const RegistryReadError&) {
        // A flag that is not a DWORD was not written by us: the report counts
        // as not sent, and a delivered one replaces the value.
    }

    const std::wstring endpoint = Statistics::Endpoint(Install, ProgramType);
    try {
        auto service = Statistics::ParseServiceAddress(ReportServiceUrl());
        if (!service) return;
        auto status = HttpGetStatus(*service, Statistics::RequestPath(endpoint));
        if (status && Statistics::IsDelivered(*status)) XRegistry::WriteBool(HKEY_CURRENT_USER, key, flag, true);
    } catch (...) {
        // A report that fails is tried again at its next occasion.
        Logger::LogCaught(L"Statistics: " + endpoint + L": ");
    }
}
