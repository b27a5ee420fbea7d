#pragma once
// The one-time install and uninstall reports.

#include <cstdint>
#include <string>

// True when the system says there is an Internet connection.
bool IsInternetConnected();

// Sends the install (Install = true) or uninstall report once per user: nothing
// is sent while offline or once the report's flag under HKEY_CURRENT_USER
// "SOFTWARE\Quillmere" is set, and the flag is set only after a 2xx answer.
// Every failure is silent; a ProgramType outside 0 to 2 raises
// std::invalid_argument ("SendInstallStat: ProgramType invalid").
void SendInstallStat(bool Install, std::uint8_t ProgramType);

// The report service's address: QUILLMERE_REPORT_URL when set, else the
// address the build was configured with.
std::wstring ReportServiceUrl();
