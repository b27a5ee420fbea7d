#pragma once
// One blocking HTTP GET over WinINet. Redirects are not followed and nothing is
// cached; connecting, sending and receiving each give up after about ten
// seconds.

#include <optional>
#include <string>

#include "reports/Statistics.h"

// The answer's status code once the whole answer was read; nothing when the
// request failed on the way (no connection, a time-out, a broken answer).
std::optional<int> HttpGetStatus(const Statistics::ServiceAddress& service, const std::wstring& path);
