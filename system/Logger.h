#pragma once
// The diagnostic log. Helpers hand it their failure texts and carry on; the
// program records nothing. A diagnostic build or a test may install a sink to
// see the texts.

#include <exception>
#include <functional>
#include <string>

class Logger {
public:
    using Sink = std::function<void(const std::wstring&)>;

    static void Log(const std::wstring& text) noexcept;

    // Inside a catch block: logs `where` followed by what was caught (its
    // what() text, or "unknown error"), so that no catch-all is silent.
    static void LogCaught(const std::wstring& where) noexcept;

    // What an exception says: its what() text, or nothing for one that is
    // no std::exception or says nothing. The one way an exception becomes text.
    static std::wstring ExceptionText(std::exception_ptr error);

    // Installs a sink (an empty one records nothing again); returns the previous one.
    static Sink SetSink(Sink sink);
};
